/*
 * Paints a one-line label in its own colours, working out a smaller font at each paint so that the
 * widget's own font stays untouched.
 */
#include "widgets/CColorStatic.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

CColorStatic::CColorStatic(QWidget* parent) : QLabel(parent) {}

void CColorStatic::SetTextColor(const QColor& color) {
    text_ = color;
    update();
}

void CColorStatic::SetBkColor(const QColor& color) {
    bk_ = color;
    update();
}

void CColorStatic::SetShrinkToFit(bool on) {
    shrinkToFit_ = on;
    update();
}

QFont CColorStatic::PaintFont() const {
    QFont f = font();
    if (!shrinkToFit_ || text().isEmpty()) return f;
    const int room = contentsRect().width() - 2 * margin();
    const int need = QFontMetrics(f).horizontalAdvance(text());
    if (need <= room || room <= 0) return f;
    // A font sized in points has pixelSize() -1, so its height stands in. With 30 px, room 100 and
    // need 150 the result is 20 px; it never goes below 6.
    const int px = f.pixelSize() > 0 ? f.pixelSize() : QFontMetrics(f).height();
    f.setPixelSize(std::max(6, px * room / need));
    return f;
}

void CColorStatic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The fill comes first, since it would cover the frame and text.
    p.fillRect(rect(), bk_);
    drawFrame(&p);
    p.setPen(text_);
    p.setFont(PaintFont());
    const int m = margin();
    p.drawText(contentsRect().adjusted(m, m, -m, -m), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
}
