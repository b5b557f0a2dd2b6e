/*
 * Shows modal boxes and turns the button pressed into an Answer. ShowMessage and ShowMessageOf
 * each prepare an English and a translated text and hand both to Show. If a hook is set, it gets
 * the English one and its answer is returned; otherwise a QMessageBox shows the translated one.
 */
#include "widgets/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace ui {
namespace {
AnswerHook g_hook;

Answer Show(QWidget* owner, const std::string& text, const QString& shown, const std::string& caption, Icon icon,
            Buttons buttons) {
    // The hook answers before a box is built, so no window opens and nothing waits in exec.
    if (g_hook) return g_hook(text, caption);
    QMessageBox box(owner);
    box.setText(shown);
    // The caption is translated here, so callers pass it in English, the form the hook sees.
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
        // Ok lands here too. A result that is none of the buttons above counts as No in a YesNo
        // box and as Ok in the others.
        default: return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
}
}  // namespace

void SetAnswerHook(AnswerHook hook) { g_hook = std::move(hook); }

// The template is read once from left to right and inserted text is not read again: "%1 of %2"
// with "a%2" and "b" gives "a%2 of b".
QString FillArgs(const QString& textTemplate, const std::vector<std::string>& args) {
    QString out;
    for (qsizetype i = 0; i < textTemplate.size(); ++i) {
        const QChar c = textTemplate[i];
        if (c == u'%' && i + 1 < textTemplate.size() && textTemplate[i + 1].isDigit()) {
            const size_t n = static_cast<size_t>(textTemplate[i + 1].digitValue());
            // One digit is read, so "%12" is argument 1 followed by a 2. "%0", or a number beyond
            // the arguments, stays in the text as written.
            if (n >= 1 && n <= args.size()) {
                out += QString::fromStdString(args[n - 1]);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

Answer ShowMessage(QWidget* owner, const std::string& text, const std::string& caption, Icon icon,
                   Buttons buttons) {
    // The hook (the unattended run, tests) sees the English texts; a person the language
    // of the windows. The senders mark their texts with QT_TRANSLATE_NOOP("MessageBox", ...).
    return Show(owner, text, QCoreApplication::translate("MessageBox", text.c_str()), caption, icon, buttons);
}

Answer ShowMessageOf(QWidget* owner, const char* textTemplate, const std::vector<std::string>& args,
                     const std::string& caption, Icon icon, Buttons buttons) {
    const std::string english = FillArgs(QString::fromUtf8(textTemplate), args).toStdString();
    // The template is the translation key, so it is translated before the arguments go in; a
    // filled text would not match its entry.
    return Show(owner, english, FillArgs(QCoreApplication::translate("MessageBox", textTemplate), args), caption,
                icon, buttons);
}

}  // namespace ui
