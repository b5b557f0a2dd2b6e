/*
 * Builds a modal message box on the stack and blocks until it is answered, passing the pressed
 * button back.
 */
#include "records/ui/MessageBox.h"

namespace records::ui {

QMessageBox::StandardButton ShowMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text,
                                        const QString& caption, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, owner);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace records::ui
