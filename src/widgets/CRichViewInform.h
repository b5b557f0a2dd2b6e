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

    // Writes each text to the day's program log as it is shown (the console's main view),
    // so that a crash or a kill loses nothing shown. The file's bytes are those that
    // SaveToDailyLog would have written; SaveToDailyLog then writes only what could not be
    // written yet, so nothing is written twice.
    void SetWriteThrough(bool on) { writeThrough_ = on; }

    // The control's line count: the empty line after a final line break counts.
    int LineCount() const;

    static QColor KindColor(LogKind kind);
    static constexpr int kLineLimit = 999;

private:
    // Appends the unwritten bytes to the day's file; 0 on a short write, else 1.
    int WriteUnwritten();

    QTextEdit* box_ = nullptr;
    bool writeThrough_ = false;
    std::string unwritten_;  // shown text not yet in the day's file (write-through only)
    bool underline_ = false;
    QColor color_;
    int size_ = 10;  // points
};
