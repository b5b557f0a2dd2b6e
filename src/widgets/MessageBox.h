#pragma once
// Message boxes with the system's exact texts. Every box of the program goes through
// here, so that tests can answer them (SetAnswerHook) instead of a person.
#include <QMessageBox>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace ui {

enum class Icon { None, Stop, Exclamation, Question, Information };
enum class Buttons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };

// Shows a modal box and returns the button pressed.
Answer ShowMessage(QWidget* owner, const std::string& text, const std::string& caption,
                   Icon icon = Icon::None, Buttons buttons = Buttons::Ok);

// A box whose text is a template marked with QT_TRANSLATE_NOOP("MessageBox", ...) and its
// arguments (%1, %2 ... each may stand more than once): the hook sees the English text, a
// person the translated template with the same arguments.
Answer ShowMessageOf(QWidget* owner, const char* textTemplate, const std::vector<std::string>& args,
                     const std::string& caption, Icon icon = Icon::None, Buttons buttons = Buttons::Ok);
// The template with its arguments put in, all at once (an argument's own "%1" stays).
QString FillArgs(const QString& textTemplate, const std::vector<std::string>& args);

// Tests: the hook sees every box (text, caption) and answers it; null restores real boxes.
using AnswerHook = std::function<Answer(const std::string& text, const std::string& caption)>;
void SetAnswerHook(AnswerHook hook);

}  // namespace ui
