#pragma once
// The log view: a read-only rich text box that receives short texts, each with a kind
// (LogKind) that chooses its colour and underline. It keeps about a thousand lines;
// before it overflows its whole text goes to the day's program log and it is emptied.
// It is attached to a text box that already exists in a form. UI thread only.
#include <QColor>
#include <string>

#include "common/Types.h"

class QTextEdit;

class CRichViewInform {
public:
    CRichViewInform();
    // Takes over the text box (a form's control 1806, a dialog's log box).
    void Attach(QTextEdit* box);
    QTextEdit* Box() const { return box_; }

    void AppendText(std::string text, LogKind kind);
    void ClearText();
    // Appends the view's text to today's program log; 0 on a short write, else 1.
    int SaveToDailyLog();
    void ResetFormat();

    // The control's line count: the empty line after a final line break counts.
    int LineCount() const;

    static QColor KindColor(LogKind kind);
    static constexpr int kLineLimit = 999;

private:
    QTextEdit* box_ = nullptr;
    bool underline_ = false;
    QColor color_;
    int size_ = 10;  // points
};
