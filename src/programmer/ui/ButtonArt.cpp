/*
 * Paints button faces in code instead of loading images. DrawButtonPicture takes the word and
 * colours of the requested picture from LookOf, then paints in layers: gradient plate, tick for
 * Applied, word on top. The word is translated while drawing, so a pixmap made before a language
 * change keeps its old word. As with any QPixmap, the application object must exist first.
 */
#include "programmer/ui/ButtonArt.h"

#include <QCoreApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace programmer::ui {
namespace {

struct Look {
    // Source text, not yet translated: QT_TRANSLATE_NOOP only marks it, and its context must match
    // the one used when drawing.
    const char* word;
    QColor top, bottom, ink;
};

Look LookOf(ButtonPicture picture) {
    switch (picture) {
        case ButtonPicture::Apply: return {QT_TRANSLATE_NOOP("ButtonArt", "APPLY"), QColor(226, 226, 226), QColor(190, 190, 190), QColor(128, 128, 128)};
        case ButtonPicture::Applied: return {QT_TRANSLATE_NOOP("ButtonArt", "APPLIED"), QColor(120, 210, 120), QColor(30, 140, 50), QColor(255, 255, 255)};
        case ButtonPicture::Delete: return {QT_TRANSLATE_NOOP("ButtonArt", "DELETE"), QColor(240, 130, 120), QColor(170, 30, 30), QColor(255, 255, 255)};
        case ButtonPicture::Close: return {QT_TRANSLATE_NOOP("ButtonArt", "CLOSE"), QColor(140, 170, 230), QColor(40, 70, 150), QColor(255, 255, 255)};
        case ButtonPicture::Update: return {QT_TRANSLATE_NOOP("ButtonArt", "UPDATE"), QColor(250, 200, 110), QColor(200, 120, 20), QColor(255, 255, 255)};
    }
    return {"", Qt::white, Qt::white, Qt::black};
}

}  // namespace

QPixmap DrawButtonPicture(ButtonPicture picture) {
    const Look look = LookOf(picture);
    QPixmap pm(96, 30);
    // A new pixmap has undefined content, and the area outside the rounded corners is never
    // painted.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, pm.height());
    fill.setColorAt(0, look.top);
    fill.setColorAt(1, look.bottom);
    p.setPen(QPen(look.bottom.darker(130), 1));
    p.setBrush(fill);
    // The half-pixel inset centres the one-pixel outline on pixel rows and columns, so it is not
    // smeared over two.
    p.drawRoundedRect(QRectF(0.5, 0.5, pm.width() - 1, pm.height() - 1), 5, 5);

    if (picture == ButtonPicture::Applied) {  // a tick before the word
        QPen tick(look.ink, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(tick);
        QPainterPath path;
        path.moveTo(8, 15);
        path.lineTo(12, 20);
        path.lineTo(19, 9);
        p.drawPath(path);
    }
    QFont f("DejaVu Sans", 9, QFont::Bold);
    f.setFamilies({"DejaVu Sans", "NanumGothic", "Noto Sans CJK KR"});
    p.setFont(f);
    p.setPen(look.ink);
    // With the tick, whose points end at x = 19, the box runs from 20 to 94 and the word is
    // centred in what remains.
    const QRectF textBox = picture == ButtonPicture::Applied ? QRectF(20, 0, pm.width() - 22, pm.height())
                                                             : QRectF(0, 0, pm.width(), pm.height());
    // The word in the operator's language.
    p.drawText(textBox, Qt::AlignCenter, QCoreApplication::translate("ButtonArt", look.word));
    return pm;
}

}  // namespace programmer::ui
