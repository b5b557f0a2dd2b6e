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
    c.insertText(qt, fmt);  // the appended text always shows in its own kind's look

    const auto lineFeeds = std::count(text.begin(), text.end(), '\n');
    if (lineFeeds > 0) {
        QScrollBar* sb = box_->verticalScrollBar();
        sb->setValue(sb->value() + static_cast<int>(lineFeeds) * box_->fontMetrics().lineSpacing());
    }
}

void CRichViewInform::ClearText() {
    if (box_) box_->clear();
}

int CRichViewInform::SaveToDailyLog() {
    if (!box_) return 1;
    // The file holds the text as the view shows it, with CR LF line ends.
    QString plain = box_->toPlainText();
    plain.replace("\n", "\r\n");
    const QByteArray bytes = plain.toUtf8();
    return dailylog::AppendProgramLog(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}
