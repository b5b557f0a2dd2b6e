/*
 * Paints the socket pictures, one for each state of a programming socket. ChipPicture builds them
 * in layers: the socket, then a device or the dashed outline of a missing one, then an hourglass,
 * tick or cross, and the word underneath. The layers rely on common geometry: kBody places the
 * device and centres the symbols, and kPins sets the number of contacts per side. As in the other
 * painters, pen and brush carry over from one step to the next.
 */
#include <QPainterPath>

#include "ArtKit.h"
#include "Painters.h"

namespace art {
namespace {

constexpr int kWidth = 112;
constexpr int kHeight = 124;
constexpr int kSocketHeight = 100;
constexpr int kPins = 7;
const QRectF kBody(33, 13, 40, 74);  // the device on the socket

void DrawSocket(QPainter& p) {
    QLinearGradient base(0, 0, 0, kSocketHeight);
    base.setColorAt(0, QColor(78, 84, 94));
    base.setColorAt(1, QColor(38, 42, 48));
    p.setPen(QPen(QColor(22, 24, 28), 1.5));
    p.setBrush(base);
    p.drawRoundedRect(QRectF(2, 2, 94, kSocketHeight - 4), 6, 6);

    // The ZIF lever along the right edge, closed.
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.setBrush(QColor(196, 198, 204));
    p.drawRoundedRect(QRectF(99, 8, 7, 86), 3, 3);
    p.setBrush(QColor(210, 40, 30));
    p.drawEllipse(QRectF(96.5, 2, 12, 12));

    // Two rows of contact holes.
    for (int i = 0; i < kPins; ++i) {
        // DrawDevice uses the same start and pitch, so change both together. The holes are centred
        // at y + 2, the middle of the pins, which are 4 high. The last row starts at 17 + 6 * 10.5
        // = 80, still beside the body, which ends at 87.
        const double y = 17 + i * 10.5;
        for (double x : {20.0, 78.0}) {
            p.setPen(QPen(QColor(120, 126, 136), 1));
            p.setBrush(QColor(14, 14, 16));
            p.drawEllipse(QPointF(x, y + 2), 3, 3);
        }
    }
}

void DrawDevice(QPainter& p, const QColor& body) {
    // Pins first, so the body covers their inner ends.
    p.setPen(QPen(QColor(90, 90, 96), 0.8));
    p.setBrush(QColor(214, 216, 222));
    for (int i = 0; i < kPins; ++i) {
        const double y = 17 + i * 10.5;
        // Each pin is 15 long but starts only 14 outside the body, so one pixel lies under its
        // edge and no gap shows.
        p.drawRect(QRectF(kBody.left() - 14, y, 15, 4));
        p.drawRect(QRectF(kBody.right() - 1, y, 15, 4));
    }
    QLinearGradient g(kBody.topLeft(), kBody.topRight());
    g.setColorAt(0, Shade(body, 1.18));
    g.setColorAt(1, Shade(body, 0.82));
    p.setPen(QPen(Shade(body, 0.45), 1.2));
    p.setBrush(g);
    p.drawRoundedRect(kBody, 3, 3);
    // Notch and pin-1 mark.
    p.setBrush(Shade(body, 0.6));
    p.setPen(Qt::NoPen);
    // The circle is centred on the body's top edge. Angles are in sixteenths of a degree,
    // counter-clockwise from three o'clock, so 180 plus 180 gives the lower half, which lies
    // inside the body.
    p.drawPie(QRectF(kBody.center().x() - 6, kBody.top() - 6, 12, 12), 180 * 16, 180 * 16);
    p.drawEllipse(QPointF(kBody.left() + 7, kBody.top() + 9), 2.5, 2.5);
}

void DrawGhost(QPainter& p) {
    QPen dash(QColor(200, 204, 210), 1.6, Qt::DashLine);
    p.setPen(dash);
    // The low alpha of 70 lets the socket show through, so the place reads as empty.
    p.setBrush(QColor(160, 164, 172, 70));
    p.drawRoundedRect(kBody, 3, 3);
}

void DrawHourglass(QPainter& p, const QPointF& c) {
    QPainterPath glass;
    // The outline narrows from 22 wide at the ends to 4 at the neck. The sand must stay within it:
    // at 15 below the centre the glass is about 9.9 wide on each side, and the heap takes 9.
    glass.moveTo(c + QPointF(-11, -17));
    glass.lineTo(c + QPointF(11, -17));
    glass.lineTo(c + QPointF(2, 0));
    glass.lineTo(c + QPointF(11, 17));
    glass.lineTo(c + QPointF(-11, 17));
    glass.lineTo(c + QPointF(-2, 0));
    glass.closeSubpath();
    p.setPen(QPen(QColor(60, 40, 0), 2));
    p.setBrush(QColor(255, 250, 230));
    p.drawPath(glass);
    // Sand: a little left on top, a heap below.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 150, 0));
    QPainterPath top;
    top.moveTo(c + QPointF(-6, -9));
    top.lineTo(c + QPointF(6, -9));
    top.lineTo(c + QPointF(0, -1));
    top.closeSubpath();
    p.drawPath(top);
    QPainterPath heap;
    heap.moveTo(c + QPointF(-9, 15));
    heap.lineTo(c + QPointF(9, 15));
    heap.lineTo(c + QPointF(0, 7));
    heap.closeSubpath();
    p.drawPath(heap);
    p.setPen(QPen(QColor(60, 40, 0), 3, Qt::SolidLine, Qt::RoundCap));
    // The end bars come last. At 3 thick and 18 from the centre they cover the glass outline at
    // 17.
    p.drawLine(c + QPointF(-13, -18), c + QPointF(13, -18));
    p.drawLine(c + QPointF(-13, 18), c + QPointF(13, 18));
}

void DrawMark(QPainter& p, const QPointF& c, bool pass) {
    QPen pen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // The tick is an open path, and drawPath would fill the area between its ends with whatever
    // brush the device drawing left behind.
    p.setBrush(Qt::NoBrush);
    if (pass) {
        QPainterPath tick;
        tick.moveTo(c + QPointF(-11, 1));
        tick.lineTo(c + QPointF(-3, 10));
        tick.lineTo(c + QPointF(12, -11));
        p.drawPath(tick);
    } else {
        p.drawLine(c + QPointF(-10, -10), c + QPointF(10, 10));
        p.drawLine(c + QPointF(10, -10), c + QPointF(-10, 10));
    }
}

}  // namespace

QImage ChipPicture(Chip chip) {
    QImage img = NewImage(kWidth, kHeight);
    QPainter p(&img);
    Smooth(p);
    DrawSocket(p);
    const QPointF c = kBody.center();
    QString word;
    QColor wordColor;
    // Each case sets word and wordColor; a new Chip value without a case would show a bare socket
    // with no word.
    switch (chip) {
        case Chip::Grey:
            DrawGhost(p);
            word = "EMPTY";
            wordColor = QColor(96, 100, 108);
            break;
        case Chip::White:
            DrawDevice(p, QColor(246, 246, 242));
            word = "INSERTED";
            wordColor = QColor(40, 44, 52);
            break;
        case Chip::Hourglass:
            DrawDevice(p, QColor(246, 246, 242));
            DrawHourglass(p, c);
            word = "PROGRAMMING";
            wordColor = QColor(176, 100, 0);
            break;
        case Chip::Green:
            DrawDevice(p, QColor(70, 170, 30));
            DrawMark(p, c, true);
            word = "PASS";
            wordColor = QColor(40, 130, 20);
            break;
        case Chip::Red:
            DrawDevice(p, QColor(210, 36, 36));
            DrawMark(p, c, false);
            word = "FAIL";
            wordColor = QColor(190, 20, 20);
            break;
    }
    // The label takes the 24 pixels below the socket. PROGRAMMING is the longest word and relies
    // on DrawLabel to shrink it if 15 pixels is too wide.
    DrawLabel(p, QRectF(0, kSocketHeight, kWidth, kHeight - kSocketHeight), word, wordColor, 15);
    p.end();
    return img;
}

}  // namespace art
