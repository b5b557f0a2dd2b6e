#include <QPainterPath>
#include <QRadialGradient>

#include "ArtKit.h"
#include "Painters.h"

namespace art {
namespace {

constexpr int kCell = 24;
const QColor kKey(255, 0, 255);
const QColor kBezelEdge(40, 40, 44);

// Lens colours of the four LED colours, lit.
const QColor kLit[4] = {QColor(240, 36, 30), QColor(40, 215, 60), QColor(255, 205, 0), QColor(40, 120, 255)};

// One LED in a 24 x 24 cell at (x, y): a dark bezel and a domed lens.
void DrawLed(QPainter& p, int x, int y, const QColor& lit, int state, bool square) {
    const QRectF cell(x, y, kCell, kCell);
    const QPointF c = cell.center();
    QColor core, rim;
    switch (state) {
        case 0: core = Shade(lit, 1.45); rim = lit; break;               // bright
        case 1: core = Shade(lit, 0.62); rim = Shade(lit, 0.38); break;  // dim
        default: core = QColor(176, 176, 176); rim = QColor(104, 104, 108); break;  // grey
    }

    QLinearGradient bezel(cell.topLeft(), cell.bottomRight());
    bezel.setColorAt(0, QColor(120, 122, 128));
    bezel.setColorAt(1, QColor(30, 30, 34));
    p.setPen(Qt::NoPen);
    p.setBrush(bezel);
    const QRectF outer = cell.adjusted(1, 1, -1, -1);
    const QRectF lens = cell.adjusted(4, 4, -4, -4);
    if (square) p.drawRoundedRect(outer, 3, 3);
    else p.drawEllipse(outer);

    QRadialGradient g(c + QPointF(-2.5, -2.5), lens.width() * 0.75);
    g.setColorAt(0, core);
    g.setColorAt(1, rim);
    p.setBrush(g);
    p.setPen(QPen(QColor(20, 20, 22), 1));
    if (square) p.drawRoundedRect(lens, 2, 2);
    else p.drawEllipse(lens);

    // The glint that makes it read as a lens.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, state == 0 ? 200 : 90));
    p.drawEllipse(QRectF(c.x() - 5, c.y() - 5.5, 4.5, 3));
}

}  // namespace

QImage LedSheet() {
    QImage img = NewImage(3 * kCell, 8 * kCell);
    QPainter p(&img);
    Smooth(p);
    for (int row = 0; row < 8; ++row)
        for (int state = 0; state < 3; ++state)
            DrawLed(p, state * kCell, row * kCell, kLit[row % 4], state, row >= 4);
    p.end();
    return ColorKeyed(img, kKey, kBezelEdge);
}

}  // namespace art
