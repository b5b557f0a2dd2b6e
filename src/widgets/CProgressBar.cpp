/*
 * Turns a maximum, position, kind and caption into two coloured rectangles and a text. Each setter
 * stores its value, schedules a repaint and notifies accessibility. ComputeLook works out the
 * whole picture without drawing, and paintEvent draws what it returns. Until SetRange gives a
 * nonzero maximum, nothing is painted.
 */
#include "widgets/CProgressBar.h"

#include <QCoreApplication>
#include <QAccessible>
#include <QPainter>
#include <algorithm>

#include "widgets/Accessible.h"

CProgressBar::CProgressBar(QWidget* parent, Qt::Orientation orientation) : QProgressBar(parent) {
    setOrientation(orientation);
    setTextVisible(false);
    ui::InstallIndicatorAccessibility();
}

void CProgressBar::SetCaption(const QString& caption) {
    caption_ = caption.left(kCaptionChars);
    update();
    NotifyShown();
}

void CProgressBar::SetRange(int16_t, int16_t upper) {
    maximum_ = upper;
    // A lower maximum pulls the position down with it: 80 under a new maximum of 50 becomes 50,
    // and raising the maximum later does not bring the 80 back.
    ClampPosition();
    update();
    NotifyShown();
}

void CProgressBar::SetPos(int32_t position) {
    position_ = position;
    ClampPosition();
    update();
    NotifyShown();
}

void CProgressBar::SetKind(int32_t kind) {
    kind_ = kind;
    update();
    NotifyShown();
}

void CProgressBar::NotifyShown() {
    QAccessibleValueChangeEvent value(this, position_);
    QAccessible::updateAccessibility(&value);
    QAccessibleEvent said(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&said);
}

// The stored position never passes a set maximum, so what is read back is what shows.
void CProgressBar::ClampPosition() {
    // Maximum 0 means no range yet, so a position set before SetRange is kept as it is until then.
    if (maximum_ != 0 && position_ >= maximum_) position_ = maximum_;
}

CProgressBar::Look CProgressBar::ComputeLook(const QSize& client) const {
    Look look;
    if (maximum_ == 0) return look;
    look.painted = true;
    const int32_t pos = position_ >= maximum_ ? maximum_ : position_;
    const int32_t w = client.width(), h = client.height();
    const QPalette& pal = palette();
    if (orientation() == Qt::Horizontal) {
        // With w 200, position 45 and maximum 100, x is 90: 90 pixels filled and 110 empty.
        const int32_t x = std::clamp(w * pos / maximum_, 0, w);  // a negative position fills nothing
        look.filled = QRect(0, 0, x, h);
        look.empty = QRect(x, 0, w - x, h);
        look.background = Qt::white;
        look.fill = pal.color(QPalette::Active, QPalette::Highlight);  // the active caption colour
        if (pos <= 0) look.text = QCoreApplication::translate("CProgressBar", "Ready");
        else if (pos < maximum_) look.text = QStringLiteral("%1... (%2%)").arg(caption_).arg(pos);
        else look.text = QStringLiteral("%1 (100%)").arg(caption_);
        look.textFlags = Qt::AlignCenter | Qt::TextSingleLine;
    } else if (kind_ == 0) {
        // Both rectangles cover the whole bar in one colour and the text stays empty, so
        // paintEvent stops after the fills.
        look.filled = look.empty = QRect(0, 0, w, h);
        look.background = look.fill = pal.color(QPalette::Button);
    } else {
        // y counts from the top, so the fill grows upwards: h 100, position 30 and maximum 120
        // give y 75 and a fill 25 high.
        const int32_t y = h - std::clamp(h * pos / maximum_, 0, h);
        look.filled = QRect(0, y, w, h - y);
        look.empty = QRect(0, 0, w, y);
        look.background = Qt::white;
        const bool full = pos >= maximum_;
        if (kind_ == 3) look.fill = full ? pal.color(QPalette::Shadow) : QColor(100, 175, 0);
        else look.fill = full ? QColor(100, 0, 0) : QColor(200, 30, 30);
        look.text = QString::asprintf("%02d", pos);
        look.textFlags = Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine;
    }
    return look;
}

void CProgressBar::paintEvent(QPaintEvent*) {
    ClampPosition();
    const Look look = ComputeLook(size());
    if (!look.painted) return;
    QPainter p(this);
    p.fillRect(look.filled, look.fill);
    p.fillRect(look.empty, look.background);
    if (look.text.isEmpty()) return;
    const QRect all = rect();
    p.setFont(font());
    // The same text is drawn twice in the same place, each time clipped to one rectangle, so a
    // letter that crosses the fill's edge changes colour exactly there.
    p.setClipRect(look.filled);
    p.setPen(Qt::white);
    p.drawText(all, look.textFlags, look.text);
    p.setClipRect(look.empty);
    p.setPen(Qt::black);
    p.drawText(all, look.textFlags, look.text);
}
