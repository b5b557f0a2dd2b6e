#pragma once
// The console form's fonts, pictures and colours. Sizes follow the system font: the
// form is laid out for the usual desktop font (14 pixels high) and grows or shrinks
// with it.
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QStringList>
#include <map>

#include "app/console/ConsoleIds.h"

class QPalette;

namespace formstyle {

// The system font's height over 14 pixels, times the fit factor.
double Scale();
int Scaled(int pixels);
// Below 1 when the screen's available area is smaller than the form's design size (a
// high display scaling): fonts, spacings and pictures shrink by it so that the frame fits.
void SetFitFactor(double factor);
double FitFactor();
// The fit factor for a screen's available area, against the frame's design size of
// 1024 x 740 (1 when that fits).
double FitFactorFor(const QSize& available);
// A form picture at the fit factor (unchanged at 1).
QPixmap Fitted(const QPixmap& picture);

// A font of the first installed family whose cell (ascent + descent) is cellHeight
// pixels; averageWidth > 0 narrows or widens it to that average character width.
QFont CellFont(const QStringList& families, int cellHeight, int averageWidth, int weight);
// The counters' font: "Times New Roman", cell height 132, bold, and its stand-ins.
QFont LargeFont();
// The fields' font: "Tahoma", cell height 32, average width 12, and its stand-ins.
QFont TahomaFont();

// A console colour on this palette (kButtonFace is the palette's button colour).
QColor ToColor(console::ColorRef c, const QPalette& palette);

// A picture by resource number; every pixel of RGB(192, 192, 192) becomes the palette's
// button colour when buttonFaceKey is set (the tool bar strips).
QPixmap LoadPicture(int resourceNumber, const QPalette* buttonFaceKey = nullptr);

// The console's fifteen pictures: socket chips and button pictures.
class Pictures {
public:
    void Load();
    void Release() { pictures_.clear(); }
    QPixmap Get(console::PictureId id) const;

private:
    std::map<int, QPixmap> pictures_;
};

}  // namespace formstyle
