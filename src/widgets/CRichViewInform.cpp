#include "widgets/CRichViewInform.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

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
    if (box_) box_->document()->setDefaultFont(DefaultFont());
}

int CRichViewInform::LineCount() const { return box_ ? box_->document()->blockCount() : 0; }

void CRichViewInform::AppendText(std::string text, LogKind kind) {
    if (!box_) return;
    if (LineCount() > kLineLimit) {
        SaveToDailyLog();
        ClearText();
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
}

int CRichViewInform::WriteUnwritten() {
    if (unwritten_.empty()) return 1;
    const long n = dailylog::WriteProgramLog(unwritten_);
    if (n < 0) return 1;  // not opened: kept for the next write
    unwritten_.erase(0, static_cast<size_t>(n));
    return unwritten_.empty() ? 1 : 0;
}

void CRichViewInform::ClearText() {
    if (box_) box_->clear();
    unwritten_.clear();  // what a failed write kept goes with the text, as after a failed save
}

int CRichViewInform::SaveToDailyLog() {
    if (!box_) return 1;
    if (writeThrough_) return WriteUnwritten();
    // The file holds the text as the view shows it, with CR LF line ends.
    return dailylog::AppendProgramLog(LogFileBytes(box_->toPlainText()));
}
