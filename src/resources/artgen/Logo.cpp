/*
 * Paints the logo and the desktop icon, which share the device mark from DrawMark. Logo uses the
 * mark at its natural coordinates and sets the text to its right, while AppIcon moves and scales
 * the painter first, so a change to the mark shows in both.
 */
#include <QPainterPath>

#include "ArtKit.h"
#include "Painters.h"

namespace art {

namespace {

// The mark, in the box (6, 6)-(68, 80): a device with its pins, a "K" on it.
void DrawMark(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(180, 184, 192));
    for (int i = 0; i < 4; ++i) {
        // The pins go first and reach 2 pixels into the body's area, which then covers their inner
        // ends.
        p.drawRect(QRectF(14 + i * 12, 6, 6, 9));
        p.drawRect(QRectF(14 + i * 12, 71, 6, 9));
    }
    QLinearGradient body(0, 12, 0, 74);
    body.setColorAt(0, QColor(64, 72, 86));
    body.setColorAt(1, QColor(24, 28, 36));
    p.setBrush(body);
    p.setPen(QPen(QColor(14, 16, 20), 1.2));
    p.drawRoundedRect(QRectF(6, 13, 62, 60), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 140, 20));
    p.drawEllipse(QPointF(16, 23), 3, 3);
    DrawLabel(p, QRectF(6, 13, 62, 60), "K", QColor(245, 245, 245), 44);
}

}  // namespace

QImage Logo() {
    constexpr int kWidth = 230, kHeight = 88;
    QImage img = NewImage(kWidth, kHeight);
    QPainter p(&img);
    Smooth(p);

    DrawMark(p);

    // The word mark.
    DrawLabel(p, QRectF(74, 8, 156, 38), "KOLVAR", QColor(40, 46, 58), 34);
    p.setPen(QPen(QColor(236, 140, 20), 3));
    p.drawLine(QPointF(78, 48), QPointF(226, 48));
    DrawLabel(p, QRectF(74, 50, 72, 28), "7100", QColor(216, 116, 0), 24);
    DrawLabel(p, QRectF(146, 50, 84, 14), "device", QColor(70, 76, 88), 11, false);
    DrawLabel(p, QRectF(146, 63, 84, 14), "programming", QColor(70, 76, 88), 11, false);
    DrawLabel(p, QRectF(74, 76, 156, 12), "handler control software", QColor(90, 96, 108), 9.5, false);
    p.end();
    return img;
}

QImage AppIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    Smooth(p);
    // The mark's box (62 x 74) fitted into the square, centred.
    const double scale = size / 76.0;
    p.translate(size / 2.0, size / 2.0);
    p.scale(scale, scale);
    // The last transform applies to the coordinates first: the mark's centre (37, 43) moves to the
    // origin, is scaled there and then lands in the middle of the square. Another order would push
    // the mark off centre.
    p.translate(-37, -43);
    DrawMark(p);
    p.end();
    return img;
}

}  // namespace art
