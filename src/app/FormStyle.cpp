#include "app/FormStyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "resources/Artwork.h"

namespace formstyle {

namespace {
double g_fit = 1.0;
}

void SetFitFactor(double factor) { g_fit = std::clamp(factor, 0.5, 1.0); }
double FitFactor() { return g_fit; }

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
    return std::max(0.75, h / 14.0) * g_fit;
}

int Scaled(int pixels) { return static_cast<int>(std::lround(pixels * Scale())); }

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
    f.setPixelSize(px);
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
    if (c == console::kButtonFace) return palette.color(QPalette::Button);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QPixmap LoadPicture(int resourceNumber, const QPalette* buttonFaceKey) {
    resources::InitArtwork();
    QImage img(resources::PicturePath(resourceNumber));
    if (img.isNull()) return {};
    if (buttonFaceKey) {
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

QPixmap Pictures::Get(console::PictureId id) const {
    auto it = pictures_.find(id);
    return it == pictures_.end() ? QPixmap() : it->second;
}

}  // namespace formstyle
