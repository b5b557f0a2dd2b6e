#pragma once
// Drawing helpers shared by the console's picture painters: fonts, labels, colour tones
// and the flattening of antialiased art onto an opaque or colour-keyed background.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace art {

// A transparent ARGB image of the size.
QImage NewImage(int width, int height);
// A painter with antialiasing on.
void Smooth(QPainter& p);

// The label face: DejaVu Sans (always installed with the console), bold by default.
QFont LabelFont(double pixelSize, bool bold = true);
// Draws text centred in rect, shrinking the font until it fits the rect's width.
void DrawLabel(QPainter& p, const QRectF& rect, const QString& text, const QColor& color,
               double pixelSize, bool bold = true);

// Colour c scaled towards black (f < 1) or white (f > 1).
QColor Shade(const QColor& c, double f);

// The three looks of a tool bar picture.
enum class Tone { Normal, Hot, Disabled };
// Hot: brighter and more vivid; disabled: an even grey of the picture's lightness.
QImage Toned(const QImage& normal, Tone tone);

// Composes the image over an opaque background colour (24-bit result).
QImage FlattenOver(const QImage& art, const QColor& background);
// Colour-keyed sprite: pixels less than half covered become key; the rest are made
// opaque over edge (the colour their soft edge blends into).
QImage ColorKeyed(const QImage& art, const QColor& key, const QColor& edge);

}  // namespace art
