/*
 * Paints the tool bar's pictures as vector shapes and joins them into one strip. Each painter
 * draws in its own 32 x 32 cell with the origin at the top left, and ToolbarStrip moves that
 * origin from cell to cell. The finished strip is toned for the wanted look and only then laid
 * over the grey background.
 */
#include <QPainterPath>
#include <cmath>

#include "ArtKit.h"
#include "Painters.h"

namespace art {
namespace {

// The painters' coordinates are written for 32, so another value here moves the cells apart or
// together without scaling the pictures.
constexpr int kSize = 32;
const QColor kInk(30, 32, 38);

void LoadProject(QPainter& p) {
    // An open folder with an arrow going in.
    QPainterPath back;
    back.moveTo(3, 7);
    back.lineTo(12, 7);
    back.lineTo(15, 10);
    back.lineTo(27, 10);
    back.lineTo(27, 27);
    back.lineTo(3, 27);
    back.closeSubpath();
    p.setPen(QPen(QColor(120, 86, 20), 1.2));
    p.setBrush(QColor(220, 170, 60));
    // Later shapes cover earlier ones: the front flap hides the lower part of the back, and the
    // arrow lies over both.
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(3, 27);
    front.lineTo(8, 15);
    front.lineTo(31, 15);
    front.lineTo(27, 27);
    front.closeSubpath();
    p.setBrush(QColor(250, 210, 110));
    p.drawPath(front);
    QPainterPath arrow;
    arrow.moveTo(17, 1);
    arrow.lineTo(23, 1);
    arrow.lineTo(23, 8);
    arrow.lineTo(27, 8);
    arrow.lineTo(20, 16);
    arrow.lineTo(13, 8);
    arrow.lineTo(17, 8);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(20, 100, 30), 1));
    p.setBrush(QColor(40, 170, 50));
    p.drawPath(arrow);
}

void Setup(QPainter& p) {
    // Tube length and target: a ruler under an output tube, and the target mark.
    p.setPen(QPen(QColor(70, 90, 110), 1.2));
    p.setBrush(QColor(200, 226, 240));
    p.drawRoundedRect(QRectF(2, 5, 20, 9), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    // Squares start at x = 5, 11 and 17; the last ends at 21, just inside the tube's right edge at
    // 22.
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(5 + i * 6, 7.5, 4, 4));
    p.setPen(QPen(QColor(120, 90, 0), 1));
    p.setBrush(QColor(250, 210, 60));
    p.drawRect(QRectF(2, 18, 22, 8));
    p.setPen(QPen(kInk, 1));
    // Ticks run from x = 4 to 24, the ruler's right edge; even ones reach down to 23, odd ones
    // only to 21.
    for (int i = 0; i < 6; ++i) p.drawLine(QPointF(4 + i * 4, 18), QPointF(4 + i * 4, i % 2 ? 21 : 23));
    const QPointF c(25, 11);
    p.setPen(QPen(QColor(150, 0, 0), 1));
    p.setBrush(QColor(220, 30, 30));
    // The rings are full discs painted from the largest to the smallest, so this order must stay.
    p.drawEllipse(c, 6.5, 6.5);
    p.setBrush(Qt::white);
    p.drawEllipse(c, 4.2, 4.2);
    p.setBrush(QColor(220, 30, 30));
    p.drawEllipse(c, 2, 2);
}

void WorkReport(QPainter& p) {
    // A report sheet with rows and a small bar chart.
    QPainterPath sheet;
    sheet.moveTo(6, 2);
    sheet.lineTo(21, 2);
    sheet.lineTo(27, 8);
    sheet.lineTo(27, 30);
    sheet.lineTo(6, 30);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(80, 86, 96), 1.2));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setBrush(QColor(210, 214, 222));
    QPainterPath fold;
    fold.moveTo(21, 2);
    fold.lineTo(21, 8);
    fold.lineTo(27, 8);
    fold.closeSubpath();
    p.drawPath(fold);
    p.setPen(QPen(QColor(60, 100, 170), 1.4));
    // The first row stops at 18 to keep clear of the folded corner, which begins at x = 21.
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(9, 7 + i * 4), QPointF(i == 0 ? 18 : 24, 7 + i * 4));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 160, 50));
    // The three bars share the base line y = 28: 22 + 6, 25 + 3 and 19 + 9.
    p.drawRect(QRectF(10, 22, 4, 6));
    p.setBrush(QColor(210, 40, 40));
    p.drawRect(QRectF(16, 25, 4, 3));
    p.setBrush(QColor(40, 160, 50));
    p.drawRect(QRectF(22, 19, 3, 9));
}

void ManualIo(QPainter& p) {
    // A toggle switch on its plate with an output lamp: outputs by hand.
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(70, 76, 86));
    p.drawRoundedRect(QRectF(3, 9, 19, 20), 3, 3);
    p.setPen(QPen(QColor(200, 204, 212), 3.2, Qt::SolidLine, Qt::RoundCap));
    // The lever comes before its knob and pivot, which cover its two ends.
    p.drawLine(QPointF(12.5, 19), QPointF(18, 4));
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(230, 232, 236));
    p.drawEllipse(QPointF(18, 4), 2.6, 2.6);
    p.setBrush(QColor(150, 154, 160));
    p.drawEllipse(QPointF(12.5, 19), 3.5, 3.5);
    p.setPen(QPen(QColor(20, 90, 20), 1));
    p.setBrush(QColor(60, 220, 70));
    p.drawEllipse(QPointF(26.5, 13), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 40, 40));
    p.drawEllipse(QPointF(26.5, 24), 3.2, 3.2);
}

void GeneralOptions(QPainter& p) {
    // A gear.
    const QPointF c(16, 16);
    QPainterPath gear;
    const int teeth = 8;
    // Sixteen steps of 22.5 degrees alternate tooth (radius 14) and gap (10.5). Step 0 spans
    // -11.25 to 11.25 degrees, so a tooth points right.
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = (i - 0.5) * M_PI / teeth, a1 = (i + 0.5) * M_PI / teeth;
        const double r = (i % 2) ? 10.5 : 14;
        const QPointF p0 = c + QPointF(r * std::cos(a0), r * std::sin(a0));
        const QPointF p1 = c + QPointF(r * std::cos(a1), r * std::sin(a1));
        if (i == 0) gear.moveTo(p0);
        else gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, 4.5, 4.5);
    QLinearGradient g(0, 2, 0, 30);
    g.setColorAt(0, QColor(170, 178, 190));
    g.setColorAt(1, QColor(80, 88, 100));
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(g);
    // Cutting the hole out of the path leaves the centre unpainted and gives it an outline too.
    p.drawPath(gear.subtracted(hole));
}

void About(QPainter& p) {
    const QPointF c(16, 16);
    QRadialGradient g(c + QPointF(-4, -5), 18);
    g.setColorAt(0, QColor(110, 170, 250));
    g.setColorAt(1, QColor(20, 80, 180));
    p.setPen(QPen(QColor(10, 50, 120), 1.2));
    p.setBrush(g);
    p.drawEllipse(c, 13.5, 13.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 9.5), 2.4, 2.4);
    p.drawRoundedRect(QRectF(13.8, 13, 4.4, 12), 1, 1);
}

using Painter = void (*)(QPainter&);
constexpr Painter kIcons[6] = {LoadProject, Setup, WorkReport, ManualIo, GeneralOptions, About};

}  // namespace

QImage ToolbarStrip(ToolbarLook look) {
    QImage strip = NewImage(6 * kSize, kSize);
    QPainter p(&strip);
    Smooth(p);
    for (int i = 0; i < 6; ++i) {
        // Without save and restore the shifts would add up: cell 2 would start at 0 + 32 + 64 = 96
        // instead of 64.
        p.save();
        p.translate(i * kSize, 0);
        kIcons[i](p);
        p.restore();
    }
    p.end();
    // Toning comes before flattening, so the background stays exactly RGB(192, 192, 192) in each
    // look.
    const Tone tone = look == ToolbarLook::Hot ? Tone::Hot : look == ToolbarLook::Disabled ? Tone::Disabled : Tone::Normal;
    return FlattenOver(Toned(strip, tone), QColor(192, 192, 192));
}

}  // namespace art
