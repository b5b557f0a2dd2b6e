#pragma once
// The log view: a read-only rich text box that receives short texts, each with a kind
// (LogKind) that chooses its colour and underline. It keeps about a thousand lines;
// before it overflows its whole text goes to the day's program log and it is emptied.
// It is attached to a text box that already exists in a form. UI thread only.
#include <QColor>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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
    // Appends the view's text to today's program log; 0 when it could not be written
    // (nothing of it is in the file), else 1. A save at the line limit that fails says so
    // in the emptied view.
    int SaveToDailyLog();
    void ResetFormat();

    // Writes each text to the day's program log as it is shown (the console's main view),
    // so that a crash or a kill loses nothing shown. The file's bytes are those that
    // SaveToDailyLog would have written; SaveToDailyLog then writes only what could not be
    // written yet, so nothing is written twice.
    void SetWriteThrough(bool on) { writeThrough_ = on; }
    // Sees each note that the view appends about its day's file (an unattended run shows
    // the log lines in its terminal).
    void SetNoteTap(std::function<void(const std::string&)> tap) { noteTap_ = std::move(tap); }

    // The control's line count: the empty line after a final line break counts.
    int LineCount() const;

    static QColor KindColor(LogKind kind);
    static constexpr int kLineLimit = 999;

private:
    // Appends the unwritten bytes to the day's file; 0 when they could not be written.
    int WriteUnwritten();
    // Appends the notes on the day's file that the last writes left.
    void AppendNotes();

    QTextEdit* box_ = nullptr;
    bool writeThrough_ = false;
    std::string unwritten_;  // shown text not yet in the day's file (write-through only)
    bool writeFailed_ = false;  // the operator has been told that the file is not written
    int lastError_ = 0;         // errno of the last failed write
    std::vector<std::pair<std::string, LogKind>> notes_;  // to append after the current text
    bool noting_ = false;
    std::function<void(const std::string&)> noteTap_;
    bool underline_ = false;
    QColor color_;
    int size_ = 10;  // points
};
