/*
 * Draws an LED from one cell of a shared sprite sheet. SetLed stores the look; paintEvent then
 * takes the matching pixmap from a cache common to all LEDs, which cuts and converts a cell on its
 * first use. A look outside the sheet gives a null pixmap and paints nothing.
 */
#include "widgets/CLed.h"

#include <QAccessible>
#include <QPainter>
#include <QPixmap>
#include <map>
#include <tuple>

#include "resources/Artwork.h"
#include "widgets/Accessible.h"

namespace {
constexpr QRgb kTransparent = qRgb(255, 0, 255);

// The cell with its key colour made transparent, converted once per look.
const QPixmap& CellPixmap(int colour, int state, int shape) {
    static std::map<std::tuple<int, int, int>, QPixmap> cache;
    const auto key = std::make_tuple(colour, state, shape);
    auto it = cache.find(key);
    // Null results are stored too, so a look outside the sheet is not tried again.
    if (it == cache.end()) {
        QImage cell = CLed::SourceCell(colour, state, shape);
        QPixmap pm;
        if (!cell.isNull()) {
            // The sheet is RGB32, without usable alpha; ARGB32 lets a pixel written as 0 become
            // fully transparent.
            QImage argb = cell.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < argb.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
                for (int x = 0; x < argb.width(); ++x)
                    if ((row[x] & 0xFFFFFF) == (kTransparent & 0xFFFFFF)) row[x] = 0;
            }
            pm = QPixmap::fromImage(argb);
        }
        it = cache.emplace(key, pm).first;
    }
    return it->second;
}
}  // namespace

CLed::CLed(QWidget* parent) : QWidget(parent) {
    SpriteSheet();
    ui::InstallIndicatorAccessibility();
}

const QImage& CLed::SpriteSheet() {
    static const QImage sheet = [] {
        resources::InitArtwork();
        return QImage(QString::fromLatin1(resources::kLedSheet)).convertToFormat(QImage::Format_RGB32);
    }();
    return sheet;
}

QImage CLed::SourceCell(int colour, int state, int shape) {
    const QImage& sheet = SpriteSheet();
    // Green, off, square gives x = 2 * 24 = 48 and y = 24 + 96 = 120.
    const QRect cell(state * kSize, colour + shape, kSize, kSize);
    if (sheet.isNull() || !sheet.rect().contains(cell)) return {};
    return sheet.copy(cell);
}

QPoint CLed::ImageOrigin(const QSize& client) {
    if (client.width() >= kSize && client.height() >= kSize)
        return {(client.width() - kSize) / 2, (client.height() - kSize) / 2};
    return {0, 0};
}

void CLed::SetLed(int colour, int state, int shape) {
    const int before = state_;
    colour_ = colour;
    state_ = state;
    shape_ = shape;
    // A hidden LED only keeps the values; its next paint event uses them.
    if (isVisible()) repaint();
    // Readers are told the state alone, so a new colour or shape sends no event. The checked bit
    // set here marks what changed, not its new value.
    if (state != before) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent lit(this, changed);
        QAccessible::updateAccessibility(&lit);
        QAccessibleEvent said(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&said);
    }
}

void CLed::paintEvent(QPaintEvent*) {
    const QPixmap& pm = CellPixmap(colour_, state_, shape_);
    if (pm.isNull()) return;
    QPainter p(this);
    p.drawPixmap(ImageOrigin(size()), pm);
}
