/*
 * Paints small pixmaps at fixed pixel coordinates, so the dialogs need no image file at run time.
 * Each function starts from a transparent pixmap, paints with antialiasing and returns the
 * finished picture by value; nothing is kept between calls. A QPixmap needs a running
 * QGuiApplication, so call neither function before one exists.
 */
#include "records/ui/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace records::ui {

QPixmap LoginLogo() {
    QPixmap pm(140, 130);
    // A new QPixmap has undefined contents, so the fill has to come before the first stroke.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);

    // A device body with its pins, the handler's daily bread.
    QLinearGradient body(0, 10, 0, 80);
    body.setColorAt(0, QColor(70, 80, 96));
    body.setColorAt(1, QColor(28, 32, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(180, 180, 186));
    // Six pins 16 apart: the last starts at 28 + 5 * 16 = 108 and ends at 114, inside the body's
    // 18 to 122. Both rows reach 2 pixels into the body, which is painted afterwards and covers
    // the overlap.
    for (int i = 0; i < 6; ++i) {
        p.drawRect(28 + i * 16, 6, 6, 10);
        p.drawRect(28 + i * 16, 76, 6, 10);
    }
    p.setBrush(body);
    p.drawRoundedRect(QRectF(18, 14, 104, 64), 6, 6);
    p.setBrush(QColor(230, 230, 230));
    p.drawEllipse(QPointF(30, 26), 4, 4);

    // Text is drawn with the pen, which was off for the filled shapes above.
    p.setPen(QColor(240, 200, 90));
    QFont f("DejaVu Sans", 15, QFont::Bold);
    p.setFont(f);
    p.drawText(QRectF(18, 14, 104, 64), Qt::AlignCenter, "K7100");

    p.setPen(QColor(100, 37, 0));
    QFont s("DejaVu Sans", 11, QFont::Bold);
    p.setFont(s);
    p.drawText(QRectF(0, 92, 140, 20), Qt::AlignCenter, "Kolvar7100");
    QFont t("DejaVu Sans", 7);
    p.setFont(t);
    p.drawText(QRectF(0, 110, 140, 16), Qt::AlignCenter, "device programming handler");
    return pm;
}

QIcon ButtonIcon(ButtonArt art) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen;
    pen.setWidth(3);
    pen.setCapStyle(Qt::RoundCap);
    switch (art) {
        case ButtonArt::Add:
            pen.setColor(QColor(20, 130, 40));
            p.setPen(pen);
            p.drawLine(10, 3, 10, 17);
            p.drawLine(3, 10, 17, 10);
            break;
        case ButtonArt::Modify: {
            pen.setColor(QColor(30, 70, 170));
            p.setPen(pen);
            p.drawLine(4, 16, 15, 5);
            // The painter holds its own copy of the pen, so the thinner width counts only after
            // the second setPen.
            pen.setWidth(1);
            p.setPen(pen);
            p.drawLine(3, 18, 7, 17);
            break;
        }
        case ButtonArt::Delete:
            pen.setColor(QColor(180, 20, 20));
            p.setPen(pen);
            p.drawLine(4, 4, 16, 16);
            p.drawLine(16, 4, 4, 16);
            break;
        case ButtonArt::Search:  // a magnifier
            pen.setColor(QColor(30, 70, 170));
            p.setPen(pen);
            p.drawEllipse(QRectF(3, 3, 10, 10));
            p.drawLine(12, 12, 17, 17);
            break;
        case ButtonArt::Print: {  // a printer with its sheet
            pen.setColor(QColor(60, 60, 60));
            pen.setWidth(2);
            p.setPen(pen);
            p.drawRect(QRectF(3, 8, 14, 7));
            // The brush is set after the printer's body, which so stays an outline, while the two
            // sheets are filled.
            p.setBrush(Qt::white);
            p.drawRect(QRectF(6, 3, 8, 5));
            p.drawRect(QRectF(6, 13, 8, 5));
            break;
        }
        case ButtonArt::Save: {  // a floppy disk
            pen.setColor(QColor(20, 110, 60));
            pen.setWidth(2);
            p.setPen(pen);
            p.drawRect(QRectF(3, 3, 14, 14));
            p.drawRect(QRectF(6, 3, 8, 5));
            p.drawRect(QRectF(6, 11, 8, 6));
            break;
        }
    }
    return QIcon(pm);
}

}  // namespace records::ui
