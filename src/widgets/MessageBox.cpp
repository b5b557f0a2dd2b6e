#include "widgets/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace ui {
namespace {
AnswerHook g_hook;
}

void SetAnswerHook(AnswerHook hook) { g_hook = std::move(hook); }

Answer ShowMessage(QWidget* owner, const std::string& text, const std::string& caption, Icon icon,
                   Buttons buttons) {
    if (g_hook) return g_hook(text, caption);
    QMessageBox box(owner);
    // The hook (the unattended run, tests) sees the English texts; a person the language
    // of the windows. The senders mark their texts with QT_TRANSLATE_NOOP("MessageBox", ...).
    box.setText(QCoreApplication::translate("MessageBox", text.c_str()));
    box.setWindowTitle(QCoreApplication::translate("MessageBox", caption.c_str()));
    switch (icon) {
        case Icon::Stop: box.setIcon(QMessageBox::Critical); break;
        case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::None: break;
    }
    switch (buttons) {
        case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    }
    switch (box.exec()) {
        case QMessageBox::Cancel: return Answer::Cancel;
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
}

}  // namespace ui
