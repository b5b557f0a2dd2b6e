#pragma once
// The message boxes of the records dialogs: texts and captions exactly as given.
#include <QMessageBox>

namespace records::ui {

// Runs a modal box owned by owner (none when null) and returns the button pressed.
QMessageBox::StandardButton ShowMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text,
                                        const QString& caption,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

}  // namespace records::ui
