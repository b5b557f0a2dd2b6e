/*
 * Paints each tab icon with plain shapes on a transparent 16 x 16 pixmap, so all coordinates below
 * are pixels of that square, with its centre at (8, 8).
 */
#include "settings/ui/TabArt.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace settings::ui {
namespace {

// A cog wheel: the machine's options.
void DrawGeneral(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 90, 120));
    // Eight teeth at 45 degree steps. Each reaches from 7.5 to 3.5 pixels off the centre, so the
    // disc of radius 5 covers its inner end. save and restore keep the rotations from adding up.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(8, 8);
        p.rotate(i * 45.0);
        p.drawRect(QRectF(-1.5, -7.5, 3, 4));
        p.restore();
    }
    p.drawEllipse(QPointF(8, 8), 5, 5);
    p.setBrush(QColor(230, 234, 240));
    p.drawEllipse(QPointF(8, 8), 2, 2);
}

// A clock face: the timing words.
void DrawTimes(QPainter& p) {
    p.setPen(QPen(QColor(40, 60, 90), 1.5));
    p.setBrush(QColor(250, 246, 220));
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setPen(QPen(QColor(160, 30, 20), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(8, 3.5));
    p.drawLine(QPointF(8, 8), QPointF(11.5, 9.5));
}

// A head and shoulders: the members.
void DrawMember(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 120, 70));
    QPainterPath body;
    body.moveTo(2, 15.5);
    // The control points at 9.5 only pull the curve; the shoulders peak at y = 11.
    body.cubicTo(2, 9.5, 14, 9.5, 14, 15.5);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor(225, 180, 140));
    p.drawEllipse(QPointF(8, 5.5), 3.5, 3.5);
}

}  // namespace

QIcon TabIcon(TabArt art) {
    QPixmap pm(16, 16);
    // A new pixmap has undefined content until it is filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (art) {
        case TabArt::General: DrawGeneral(p); break;
        case TabArt::Times: DrawTimes(p); break;
        case TabArt::Member: DrawMember(p); break;
    }
    // Painting must end before the pixmap is handed on.
    p.end();
    return QIcon(pm);
}

}  // namespace settings::ui
