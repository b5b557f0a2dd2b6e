#include "widgets/CRichViewInform.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/DailyLog.h"

namespace {
const QColor kPlain(20, 20, 20);

// Courier New where installed; a fixed-pitch face in its place elsewhere.
QFont DefaultFont() {
    QFont f("Courier New");
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(10);
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    return f;
}
// The bytes a stretch of the view's text takes in the program log: the view's plain text
// (as QTextDocument::toPlainText gives it) with CR LF line ends, in UTF-8.
std::string LogFileBytes(QString plain) {
    for (QChar& ch : plain) {
        switch (ch.unicode()) {
            case 0xfdd0:  // frame start and end marks
            case 0xfdd1:
            case QChar::ParagraphSeparator:
            case QChar::LineSeparator: ch = u'\n'; break;
            case QChar::Nbsp: ch = u' '; break;
            default: break;
        }
    }
    plain.replace("\n", "\r\n");
    const QByteArray bytes = plain.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The day's program log as the operator finds it in the workspace.
std::string LogFileName() {
    std::string path = dailylog::ProgramLogPath();
    if (path.rfind("./", 0) == 0) path.erase(0, 2);
    return path;
}

std::string NotWritten(int error, const char* consequence) {
    return "ERR > Log file " + LogFileName() + " not written (" + std::strerror(error ? error : EIO) + "); " +
           consequence + "\r\n";
}
}  // namespace

CRichViewInform::CRichViewInform() : color_(kPlain) {}

void CRichViewInform::Attach(QTextEdit* box) {
    box_ = box;
    box_->setReadOnly(true);
    box_->setUndoRedoEnabled(false);
    box_->setLineWrapMode(QTextEdit::WidgetWidth);
    box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ResetFormat();
}

QColor CRichViewInform::KindColor(LogKind kind) {
    switch (kind) {
        case 1: return QColor(170, 0, 0);
        case 2: return QColor(200, 200, 0);
        case 4: return QColor(200, 0, 100);
        case 5: return QColor(200, 100, 0);
        case 6: return QColor(0, 100, 0);
        default: return kPlain;  // 0, 3 and any other kind
    }
}

void CRichViewInform::ResetFormat() {
    underline_ = false;
    color_ = kPlain;
    size_ = 10;
    // Setting the document's font lays out and redraws the whole text again, which grows
    // with the lines shown (milliseconds near the line limit), so it is set only when it
    // differs: an append then costs the new text alone.
    if (!box_) return;
    const QFont font = DefaultFont();
    if (box_->document()->defaultFont() != font) box_->document()->setDefaultFont(font);
}

int CRichViewInform::LineCount() const { return box_ ? box_->document()->blockCount() : 0; }

void CRichViewInform::AppendText(std::string text, LogKind kind) {
    if (!box_) return;
    if (LineCount() > kLineLimit) {
        const int saved = SaveToDailyLog();
        ClearText();
        if (!saved) {
            // The operator learns that the lines just cleared are not in the file.
            notes_.clear();
            notes_.push_back({NotWritten(lastError_, "lines shown before this one are missing from it."), LOG_ERROR});
        }
    }
    ResetFormat();
    underline_ = kind == 1;
    color_ = KindColor(kind);

    // The view holds paragraphs; CR LF pairs and lone LFs both end one.
    QString qt = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    qt.replace("\r\n", "\n");
    qt.remove('\r');

    QTextCharFormat fmt;
    fmt.setFont(DefaultFont());
    fmt.setForeground(color_);
    fmt.setFontUnderline(underline_);
    fmt.setFontPointSize(size_);
    QTextCursor c(box_->document());
    c.movePosition(QTextCursor::End);
    const int from = c.position();
    c.insertText(qt, fmt);  // the appended text always shows in its own kind's look
    if (writeThrough_) {
        c.setPosition(from, QTextCursor::KeepAnchor);
        unwritten_ += LogFileBytes(c.selectedText());
        WriteUnwritten();
    }

    // A text that ends lines scrolls the view down so that its last line shows. The lines
    // are as high as the document's font makes them, not the widget's, so the scroll goes
    // by the document's layout rather than by a count of lines.
    if (std::find(text.begin(), text.end(), '\n') != text.end()) {
        QScrollBar* sb = box_->verticalScrollBar();
        sb->setValue(sb->maximum());
    }
    AppendNotes();
}

void CRichViewInform::AppendNotes() {
    if (noting_) return;  // the outer append takes them, in order
    noting_ = true;
    // Bounded: a note comes only when the file's state changes or at the line limit.
    while (!notes_.empty()) {
        const auto [text, kind] = notes_.front();
        notes_.erase(notes_.begin());
        if (noteTap_) noteTap_(text);
        AppendText(text, kind);
    }
    noting_ = false;
}

int CRichViewInform::WriteUnwritten() {
    if (unwritten_.empty()) return 1;
    const long n = dailylog::WriteProgramLog(unwritten_, &lastError_);
    if (n < 0) return 1;  // not opened: kept for the next write
    if (n == 0) {
        // Nothing of it went in: the lines wait whole for the next write. Said once.
        if (!writeFailed_) {
            writeFailed_ = true;
            notes_.push_back({NotWritten(lastError_, "its lines wait here until it can be."), LOG_ERROR});
        }
        return 0;
    }
    unwritten_.clear();
    if (writeFailed_) {
        writeFailed_ = false;
        notes_.push_back({"LOG > Log file " + LogFileName() + " written again.\r\n", LOG_PLAIN});
    }
    return 1;
}

void CRichViewInform::ClearText() {
    if (box_) box_->clear();
    unwritten_.clear();  // what a failed write kept goes with the text, as after a failed save
}

int CRichViewInform::SaveToDailyLog() {
    if (!box_) return 1;
    if (writeThrough_) return WriteUnwritten();
    // The file holds the text as the view shows it, with CR LF line ends.
    return dailylog::AppendProgramLog(LogFileBytes(box_->toPlainText()), &lastError_);
}
