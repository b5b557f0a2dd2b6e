/*
 * Shared drawing and pixel helpers for the picture painters. A painter starts with NewImage and
 * Smooth, draws with colours from Shade and text from DrawLabel, and may pass the finished image
 * to Toned, FlattenOver or ColorKeyed, which return a new image and leave their input alone. No
 * state is kept between calls.
 */
#include "ArtKit.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace art {

QImage NewImage(int width, int height) {
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so without the fill stray data would show wherever
    // nothing is painted.
    img.fill(Qt::transparent);
    return img;
}

void Smooth(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

QFont LabelFont(double pixelSize, bool bold) {
    QFont f;
    f.setFamilies({"DejaVu Sans", "Liberation Sans", "Arial", "Sans Serif"});
    // Rounds to whole pixels with a floor of 6, so 9.5 becomes 10; QFont does not accept a pixel
    // size of zero or less.
    f.setPixelSize(std::max(6, static_cast<int>(std::lround(pixelSize))));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

void DrawLabel(QPainter& p, const QRectF& rect, const QString& text, const QColor& color,
               double pixelSize, bool bold) {
    QFont f = LabelFont(pixelSize, bold);
    // Goes down one pixel at a time and stops at 6, so a text still too wide at that size is drawn
    // anyway. Only the width is tested, not the height.
    while (f.pixelSize() > 6 && QFontMetricsF(f).horizontalAdvance(text) > rect.width())
        f.setPixelSize(f.pixelSize() - 1);
    p.save();
    p.setFont(f);
    p.setPen(color);
    p.drawText(rect, Qt::AlignCenter, text);
    p.restore();
}

QColor Shade(const QColor& c, double f) {
    auto ch = [f](int v) {
        // Up to 1 the channel is multiplied; above 1 it moves towards 255 by the excess. For 100,
        // a factor of 0.5 gives 50 and 1.45 gives 100 + 155 * 0.45, rounded to 170. The clamp
        // matters for factors above 2 or below 0.
        double r = f <= 1 ? v * f : v + (255 - v) * (f - 1);
        return std::clamp(static_cast<int>(std::lround(r)), 0, 255);
    };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()), c.alpha());
}

QImage Toned(const QImage& normal, Tone tone) {
    // Plain ARGB32 is not premultiplied, so the colours read below are the true ones even in
    // half-transparent edge pixels.
    QImage img = normal.convertToFormat(QImage::Format_ARGB32);
    if (tone == Tone::Normal) return img;
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            QColor c = QColor::fromRgba(row[x]);
            if (c.alpha() == 0) continue;
            if (tone == Tone::Hot) {
                float h, s, v, a;
                c.getHsvF(&h, &s, &v, &a);
                // Greys have no hue and Qt reports -1 for them, which is replaced by 0.
                c.setHsvF(h < 0 ? 0 : h, std::min(1.0f, s * 1.15f), std::min(1.0f, v * 1.12f + 0.04f), a);
            } else {
                // Lightness squeezed into a pale band, so the disabled picture reads as
                // "not available" but keeps its shape.
                const int l = qGray(c.rgb());
                // Maps lightness 0..255 to 130..230; 128, for example, becomes 180.
                const int g = 130 + l * 100 / 255;
                c = QColor(g, g, g, c.alpha());
            }
            row[x] = c.rgba();
        }
    }
    return img;
}

QImage FlattenOver(const QImage& art, const QColor& background) {
    QImage out(art.size(), QImage::Format_RGB888);
    out.fill(background);
    QPainter p(&out);
    p.drawImage(0, 0, art);
    p.end();
    return out;
}

QImage ColorKeyed(const QImage& art, const QColor& key, const QColor& edge) {
    const QImage src = art.convertToFormat(QImage::Format_ARGB32);
    QImage out(src.size(), QImage::Format_RGB888);
    for (int y = 0; y < src.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const QRgb px = row[x];
            const int a = qAlpha(px);
            QColor c = key;
            // Alpha 128 is the first value kept; 127 and below become the key. A kept channel of
            // 200 at alpha 192 over an edge of 40 becomes (200 * 192 + 40 * 63) / 255 = 160.
            if (a >= 128) {
                auto mix = [a](int v, int e) { return (v * a + e * (255 - a)) / 255; };
                c = QColor(mix(qRed(px), edge.red()), mix(qGreen(px), edge.green()),
                           mix(qBlue(px), edge.blue()));
                if (c == key) c = QColor(254, 0, 254);  // never the key by accident
            }
            out.setPixelColor(x, y, c);
        }
    }
    return out;
}

}  // namespace art
