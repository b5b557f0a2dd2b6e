/*
 * Turns the system font's height and a fit factor into the sizes, fonts and pictures of the
 * console form. SetFitFactor keeps one factor for the whole program, which Scale, Scaled and
 * Fitted read at the moment they are called. It must therefore be set before fonts are made and
 * pictures loaded, since nothing made earlier is resized. On its way into Pictures::Load's map a
 * picture passes through LoadPicture, which redraws its word for the language, and then through
 * Fitted.
 */
#include "app/FormStyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "app/console/ConsoleIds.h"
#include "resources/Artwork.h"

namespace formstyle {

namespace {
// Between 0.5 and 1.0, as SetFitFactor clamps it.
double g_fit = 1.0;

// The word a picture carries under its drawing. The pictures are drawn with the English
// word when the program is built; in another language the word's band (from bandTop to the
// picture's foot) is painted over and the translated word drawn there in the word's colour.
struct PictureWord {
    int picture;
    const char* word;
    // In the pixels of the unfitted picture, because LoadPicture redraws the word before Fitted
    // shrinks the result.
    int bandTop;
    int pixelSize;
};
// QT_TRANSLATE_NOOP only marks a word for the translation files and leaves it English here. The
// lookup happens in WordInLanguage, which must use the same context, "Pictures".
const PictureWord kWords[] = {
    {console::PIC_CHIP_WHITE, QT_TRANSLATE_NOOP("Pictures", "INSERTED"), 100, 15},
    {console::PIC_CHIP_HOURGLASS, QT_TRANSLATE_NOOP("Pictures", "PROGRAMMING"), 100, 15},
    {console::PIC_CHIP_GREEN, QT_TRANSLATE_NOOP("Pictures", "PASS"), 100, 15},
    {console::PIC_CHIP_RED, QT_TRANSLATE_NOOP("Pictures", "FAIL"), 100, 15},
    {console::PIC_CHIP_GREY, QT_TRANSLATE_NOOP("Pictures", "EMPTY"), 100, 15},
    {console::PIC_EXIT, QT_TRANSLATE_NOOP("Pictures", "EXIT"), 40, 14},
    {console::PIC_EMERGENCY, QT_TRANSLATE_NOOP("Pictures", "EMERGENCY"), 40, 14},
    {console::PIC_START, QT_TRANSLATE_NOOP("Pictures", "START"), 40, 14},
    {console::PIC_PAUSE, QT_TRANSLATE_NOOP("Pictures", "PAUSE"), 40, 14},
    {console::PIC_RUN, QT_TRANSLATE_NOOP("Pictures", "RUN"), 40, 14},
    {console::PIC_CYCLE_END, QT_TRANSLATE_NOOP("Pictures", "CYCLE END"), 40, 14},
    {console::PIC_TUBE_END, QT_TRANSLATE_NOOP("Pictures", "TUBE END"), 40, 14},
    {console::PIC_INPUT, QT_TRANSLATE_NOOP("Pictures", "INPUT"), 40, 14},
    {console::PIC_HOME, QT_TRANSLATE_NOOP("Pictures", "HOME"), 40, 14},
    {console::PIC_PROJECT, QT_TRANSLATE_NOOP("Pictures", "PRJ"), 40, 14},
};

// The sum of the four channel differences: 0 for equal colours, 765 between opaque black and
// opaque white.
int Distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) +
           std::abs(qAlpha(a) - qAlpha(b));
}

// The picture with its word in the operator's language (as it is when that is English).
QImage WordInLanguage(const QImage& picture, int resourceNumber) {
    const auto* w = std::find_if(std::begin(kWords), std::end(kWords),
                                 [resourceNumber](const PictureWord& x) { return x.picture == resourceNumber; });
    // A picture without an entry, or one too low to have a band, stays as it is.
    if (w == std::end(kWords) || picture.height() <= w->bandTop) return picture;
    const QString shown = QCoreApplication::translate("Pictures", w->word);
    // translate() gives the source word back when it finds no translation, so this also keeps the
    // drawn English word then.
    if (shown == QLatin1String(w->word)) return picture;
    QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    // The band's background is its corner; the word's colour the pixel farthest from it.
    const QRgb background = img.pixel(0, img.height() - 1);
    QRgb ink = background;
    for (int y = w->bandTop; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (Distance(img.pixel(x, y), background) > Distance(ink, background)) ink = img.pixel(x, y);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Source replaces the pixels, alpha included. Blending a transparent background over the band
    // would leave the old word visible.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect band(0, w->bandTop, img.width(), img.height() - w->bandTop);
    p.fillRect(band, QColor::fromRgba(background));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QFont f;
    f.setFamilies({"DejaVu Sans", "NanumGothic", "Noto Sans CJK KR", "Sans Serif"});
    f.setBold(true);
    f.setPixelSize(w->pixelSize);
    // Shrinks a pixel at a time until the word leaves 2 pixels of the band's width free; a word
    // still too wide at 6 stays at 6.
    while (f.pixelSize() > 6 && QFontMetrics(f).horizontalAdvance(shown) > band.width() - 2)
        f.setPixelSize(f.pixelSize() - 1);
    p.setFont(f);
    p.setPen(QColor::fromRgb(ink));
    p.drawText(band, Qt::AlignCenter, shown);
    return img;
}
}  // namespace

void SetFitFactor(double factor) { g_fit = std::clamp(factor, 0.5, 1.0); }
double FitFactor() { return g_fit; }

// 1024 x 555 gives 555 / 740 = 0.75. The result has no lower limit here; SetFitFactor applies the
// 0.5. An empty area counts as one that fits.
double FitFactorFor(const QSize& available) {
    if (available.isEmpty()) return 1.0;
    return std::min({1.0, available.width() / 1024.0, available.height() / 740.0});
}

QPixmap Fitted(const QPixmap& picture) {
    if (g_fit >= 1.0 || picture.isNull()) return picture;
    return picture.scaled((QSizeF(picture.size()) * g_fit).toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

double Scale() {
    const int h = QFontMetrics(QApplication::font()).height();
    // A font 21 pixels high gives 1.5. The floor of 0.75 holds before the fit factor is applied,
    // so the product can be smaller.
    return std::max(0.75, h / 14.0) * g_fit;
}

int Scaled(int pixels) { return static_cast<int>(std::lround(pixels * Scale())); }

// A font is set by pixel size, not by cell height, so the height is measured and the size
// corrected in proportion, up to three times. For a cell of 48 the first try is 40; if that
// measures 47, the next is 40 * 48 / 47, rounded to 41.
QFont CellFont(const QStringList& families, int cellHeight, int averageWidth, int weight) {
    QFont f;
    f.setFamilies(families);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setStyleStrategy(QFont::PreferAntialias);
    int px = std::max(4, cellHeight * 5 / 6);
    for (int i = 0; i < 3; ++i) {
        f.setPixelSize(px);
        const int h = QFontMetrics(f).height();
        if (h == cellHeight || h <= 0) break;
        px = std::max(4, static_cast<int>(std::lround(static_cast<double>(px) * cellHeight / h)));
    }
    // The last pass may have worked out a size without setting it.
    f.setPixelSize(px);
    // Width comes after height because it depends on the pixel size. A wanted 12 against a
    // measured 10 gives a stretch of 120 percent.
    if (averageWidth > 0) {
        const int w = QFontMetrics(f).averageCharWidth();
        if (w > 0) f.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * averageWidth / w)), 50, 200));
    }
    return f;
}

QFont LargeFont() {
    return CellFont({"Times New Roman", "Liberation Serif", "Nimbus Roman", "DejaVu Serif Condensed",
                     "DejaVu Serif", "serif"},
                    Scaled(132), 0, QFont::Bold);
}

QFont TahomaFont() {
    return CellFont({"Tahoma", "DejaVu Sans Condensed", "Liberation Sans Narrow", "DejaVu Sans", "sans-serif"},
                    Scaled(32), Scaled(12), QFont::Normal);
}

QColor ToColor(console::ColorRef c, const QPalette& palette) {
    // Compared whole before the bytes are taken apart; other values hold red in the lowest byte,
    // so 0x00C0FF is red 255, green 192, blue 0.
    if (c == console::kButtonFace) return palette.color(QPalette::Button);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QPixmap LoadPicture(int resourceNumber, const QPalette* buttonFaceKey) {
    resources::InitArtwork();
    QImage img(resources::PicturePath(resourceNumber));
    if (img.isNull()) return {};
    img = WordInLanguage(img, resourceNumber);
    if (buttonFaceKey) {
        // RGB32 has four bytes to a pixel, which the cast of the scan line to QRgb relies on. The
        // comparison masks out the unused top byte.
        img = img.convertToFormat(QImage::Format_RGB32);
        const QRgb face = buttonFaceKey->color(QPalette::Button).rgb();
        for (int y = 0; y < img.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((row[x] & 0xFFFFFF) == 0xC0C0C0) row[x] = face;
        }
    }
    return QPixmap::fromImage(img);
}

void Pictures::Load() {
    using namespace console;
    for (PictureId id : {PIC_CHIP_GREY, PIC_CHIP_WHITE, PIC_CHIP_HOURGLASS, PIC_CHIP_GREEN, PIC_CHIP_RED, PIC_EXIT,
                         PIC_START, PIC_PAUSE, PIC_RUN, PIC_EMERGENCY, PIC_CYCLE_END, PIC_TUBE_END, PIC_INPUT,
                         PIC_HOME, PIC_PROJECT})
        pictures_[id] = Fitted(LoadPicture(id));
}

// Looks up without inserting; before Load or after Release the answer is a null pixmap.
QPixmap Pictures::Get(console::PictureId id) const {
    auto it = pictures_.find(id);
    return it == pictures_.end() ? QPixmap() : it->second;
}

}  // namespace formstyle
