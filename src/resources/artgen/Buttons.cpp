/*
 * Paints the button pictures: a symbol in the upper 40 pixels and a word in the 20 below.
 * ButtonPicture creates the image, picks one Draw function and adds the word. The Draw functions
 * share one painter and set pen and brush as they go, without restoring them, so each must set its
 * own before drawing. Later shapes cover earlier ones, which makes the drawing order part of each
 * picture. Most symbols are placed around kIcon, others by fixed pixel coordinates.
 */
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "ArtKit.h"
#include "Painters.h"

namespace art {
namespace {

constexpr int kWidth = 104;
constexpr int kHeight = 60;
const QPointF kIcon(52, 20);  // centre of the symbol; the word goes below
const QColor kInk(28, 30, 34);

void Disc(QPainter& p, const QPointF& c, double r, const QColor& color) {
    // The light centre sits up and to the left of the disc's centre, which gives the domed look.
    // For r = 18 the shift is (-6.3, -7.2) and the gradient radius 25.2; the lower right rim lies
    // beyond that and takes the dark end colour.
    QRadialGradient g(c + QPointF(-r * 0.35, -r * 0.4), r * 1.4);
    g.setColorAt(0, Shade(color, 1.45));
    g.setColorAt(1, Shade(color, 0.78));
    p.setPen(QPen(Shade(color, 0.45), 1.5));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

QPainterPath Play(const QPointF& c, double s) {
    QPainterPath t;
    // The triangle runs from -0.42 s to 0.62 s around c and is 1.2 s high. Its centre of mass is
    // therefore slightly left of c, by about 0.07 s.
    t.moveTo(c + QPointF(-s * 0.42, -s * 0.6));
    t.lineTo(c + QPointF(s * 0.62, 0));
    t.lineTo(c + QPointF(-s * 0.42, s * 0.6));
    t.closeSubpath();
    return t;
}

// A thick arc with an arrow head at its end (angles in degrees, counter-clockwise).
void ArcArrow(QPainter& p, const QPointF& c, double r, double from, double span, const QColor& color, double width) {
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // Qt takes arc angles in sixteenths of a degree, hence the factor; a negative span runs
    // clockwise.
    p.drawArc(box, static_cast<int>(from * 16), static_cast<int>(span * 16));
    const double end = (from + span) * M_PI / 180.0;
    // Screen y grows downwards, so the sine is subtracted. DrawRun's arc from 110 over -320 ends
    // at -210 degrees, the same as 150, which puts tip 13 left of and 7.5 above the centre.
    const QPointF tip(c.x() + r * std::cos(end), c.y() - r * std::sin(end));
    // Tangent in the direction of travel.
    const double dir = span > 0 ? 1 : -1;
    // Derivative of the point on the circle, turned round for clockwise travel. DrawCycleEnd's arc
    // ends at 360 degrees, so tan is (0, -1) and the head points straight up.
    const QPointF tan(-std::sin(end) * dir, -std::cos(end) * dir);
    const QPointF nor(std::cos(end), -std::sin(end));
    QPainterPath head;
    // The head's base lies across the end of the arc and its point reaches beyond it. At width 4
    // it is 6.4 long and 10.4 wide.
    head.moveTo(tip + tan * (width * 1.6));
    head.lineTo(tip + nor * (width * 1.3));
    head.lineTo(tip - nor * (width * 1.3));
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(head);
}

void DrawExit(QPainter& p) {
    // A door frame, the door ajar, an arrow leaving.
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(236, 236, 232));
    p.drawRect(QRectF(32, 3, 22, 33));
    QPainterPath door;
    door.moveTo(32, 3);
    door.lineTo(45, 7);
    door.lineTo(45, 40);
    door.lineTo(32, 36);
    door.closeSubpath();
    // The leaf is painted after the frame so that it hides the frame's left part.
    p.setBrush(QColor(120, 84, 50));
    p.drawPath(door);
    p.setBrush(QColor(240, 200, 80));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(42, 22), 1.6, 1.6);
    QPen arrow(QColor(196, 30, 30), 5, Qt::SolidLine, Qt::FlatCap);
    p.setPen(arrow);
    // The shaft ends at x = 66 while the head starts at 64, so the two overlap without a gap.
    p.drawLine(QPointF(56, 20), QPointF(66, 20));
    QPainterPath head;
    head.moveTo(74, 20);
    head.lineTo(64, 11);
    head.lineTo(64, 29);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(196, 30, 30));
    p.drawPath(head);
}

void DrawEmergency(QPainter& p) {
    // The classic stop: a red mushroom head on a yellow collar.
    Disc(p, kIcon, 18, QColor(250, 205, 0));
    // Painted second and smaller, leaving a yellow ring 5.5 wide.
    Disc(p, kIcon, 12.5, QColor(220, 24, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 120));
    p.drawEllipse(QRectF(kIcon.x() - 7, kIcon.y() - 9, 8, 5));
}

void DrawStart(QPainter& p) {
    Disc(p, kIcon, 17, QColor(40, 160, 50));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The shift of 1.5 to the right makes up for the triangle's centre of mass, which at size 17
    // lies about 1.2 left of the given point.
    p.drawPath(Play(kIcon + QPointF(1.5, 0), 17));
}

void DrawPause(QPainter& p) {
    Disc(p, kIcon, 17, QColor(245, 165, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    // The bars cover -8 to -2.5 and 2.5 to 8 around the centre, which leaves a gap of 5.
    p.drawRoundedRect(QRectF(kIcon.x() - 8, kIcon.y() - 9, 5.5, 18), 1, 1);
    p.drawRoundedRect(QRectF(kIcon.x() + 2.5, kIcon.y() - 9, 5.5, 18), 1, 1);
}

void DrawRun(QPainter& p) {
    // Resume: the play symbol inside a turning arrow.
    ArcArrow(p, kIcon, 15, 110, -320, QColor(40, 150, 50), 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 150, 50));
    p.drawPath(Play(kIcon + QPointF(1, 0), 14));
}

void DrawCycleEnd(QPainter& p) {
    // One more turn of the cycle, then the stop square.
    ArcArrow(p, kIcon + QPointF(-8, 0), 13, 90, 270, QColor(30, 100, 200), 4);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(210, 36, 36));
    // Must follow the arrow: the base of the arrow head reaches x = 62.2, and the square, starting
    // at 61, covers that overlap.
    p.drawRect(QRectF(kIcon.x() + 9, kIcon.y() - 8, 16, 16));
}

void DrawTubeEnd(QPainter& p) {
    // An output tube with devices in it, closed by the red stop bar.
    const QRectF tube(16, 11, 62, 18);
    p.setPen(QPen(QColor(70, 90, 110), 1.6));
    p.setBrush(QColor(200, 226, 240, 200));
    p.drawRoundedRect(tube, 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    // A pitch of 13 with a width of 9 puts the devices from x = 21 to 69, inside the tube's 16 to
    // 78.
    for (int i = 0; i < 4; ++i) p.drawRect(QRectF(21 + i * 13, 15, 9, 10));
    p.setBrush(QColor(210, 36, 36));
    p.setPen(QPen(Shade(QColor(210, 36, 36), 0.5), 1));
    p.drawRoundedRect(QRectF(80, 5, 8, 30), 2, 2);
}

void DrawInput(QPainter& p) {
    // The input cylinder pushes towards the machine.
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(150, 156, 166));
    p.drawRect(QRectF(18, 11, 22, 18));
    p.setBrush(QColor(210, 212, 218));
    p.drawRect(QRectF(40, 16, 12, 8));
    QPainterPath arrow;
    // Cylinder, rod and arrow together span x = 18 to 86, centred on 52 like kIcon.
    arrow.moveTo(54, 13);
    arrow.lineTo(70, 13);
    arrow.lineTo(70, 6);
    arrow.lineTo(86, 20);
    arrow.lineTo(70, 34);
    arrow.lineTo(70, 27);
    arrow.lineTo(54, 27);
    arrow.closeSubpath();
    p.setPen(QPen(Shade(QColor(30, 110, 210), 0.55), 1.2));
    p.setBrush(QColor(30, 110, 210));
    p.drawPath(arrow);
}

void DrawHome(QPainter& p) {
    QPainterPath house;
    house.moveTo(kIcon + QPointF(0, -17));
    house.lineTo(kIcon + QPointF(19, 0));
    house.lineTo(kIcon + QPointF(14, 0));
    house.lineTo(kIcon + QPointF(14, 16));
    house.lineTo(kIcon + QPointF(-14, 16));
    house.lineTo(kIcon + QPointF(-14, 0));
    house.lineTo(kIcon + QPointF(-19, 0));
    house.closeSubpath();
    p.setPen(QPen(Shade(QColor(30, 110, 210), 0.5), 1.5));
    p.setBrush(QColor(30, 110, 210));
    p.drawPath(house);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Starts 4 below the centre and is 12 high, so the door ends at +16, level with the foot of
    // the walls.
    p.drawRect(QRectF(kIcon.x() - 4, kIcon.y() + 4, 8, 12));
}

void DrawProject(QPainter& p) {
    // A project folder holding a device.
    QPainterPath folder;
    folder.moveTo(28, 8);
    folder.lineTo(44, 8);
    folder.lineTo(48, 12);
    folder.lineTo(76, 12);
    folder.lineTo(76, 36);
    folder.lineTo(28, 36);
    folder.closeSubpath();
    p.setPen(QPen(QColor(120, 86, 20), 1.5));
    p.setBrush(QColor(236, 190, 80));
    p.drawPath(folder);
    p.setBrush(QColor(250, 214, 120));
    // The front panel still uses the folder's pen, so it gets the same outline.
    p.drawRect(QRectF(28, 17, 48, 19));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 192, 198));
    for (int i = 0; i < 4; ++i) {
        // The leads cover y = 19 to 22 and 31 to 34. The body drawn last covers 21.5 to 31.5,
        // hiding their inner ends.
        p.drawRect(QRectF(44 + i * 5, 19, 2.5, 3));
        p.drawRect(QRectF(44 + i * 5, 31, 2.5, 3));
    }
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(42, 21.5, 21, 10), 1.5, 1.5);
}

}  // namespace

QImage ButtonPicture(ButtonArt art) {
    QImage img = NewImage(kWidth, kHeight);
    QPainter p(&img);
    Smooth(p);
    QString word;
    // There is no default case: a new ButtonArt value needs an entry here, or its picture has
    // neither symbol nor word.
    switch (art) {
        case ButtonArt::Exit: DrawExit(p); word = "EXIT"; break;
        case ButtonArt::Emergency: DrawEmergency(p); word = "EMERGENCY"; break;
        case ButtonArt::Start: DrawStart(p); word = "START"; break;
        case ButtonArt::Pause: DrawPause(p); word = "PAUSE"; break;
        case ButtonArt::Run: DrawRun(p); word = "RUN"; break;
        case ButtonArt::CycleEnd: DrawCycleEnd(p); word = "CYCLE END"; break;
        case ButtonArt::TubeEnd: DrawTubeEnd(p); word = "TUBE END"; break;
        case ButtonArt::Input: DrawInput(p); word = "INPUT"; break;
        case ButtonArt::Home: DrawHome(p); word = "HOME"; break;
        case ButtonArt::Project: DrawProject(p); word = "PRJ"; break;
    }
    const QColor wordColor = art == ButtonArt::Emergency ? QColor(180, 10, 10) : kInk;
    // DrawLabel starts at 14 pixels and shrinks the font when a long word such as EMERGENCY would
    // not fit the 104 pixels.
    DrawLabel(p, QRectF(0, 40, kWidth, kHeight - 40), word, wordColor, 14);
    p.end();
    return img;
}

}  // namespace art
