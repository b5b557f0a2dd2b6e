/*
 * Draws the LED, the coloured text field and the progress bar and compares the result with fixed
 * expectations. Pixel tests build a blue form, put the control on it as a child, set its state and
 * grab an image, so pixels left blue are pixels the control did not paint. The placed LEDs are
 * judged twice: against the sprite sheet cell they should show, and by hue and brightness alone,
 * since a wrong sheet would agree with itself. Fill rectangles, texts and colours of a bar come
 * from ComputeLook, which needs no painting; grabs then cover text over the fill and bars that
 * show nothing.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "TestApp.h"
#include "widgets/CColorStatic.h"
#include "widgets/CLed.h"
#include "widgets/CProgressBar.h"

namespace {

const QColor kForm(0, 0, 255);  // a background no LED pixel uses
// Marks the transparent pixels of the sheet. Both sides of a comparison get their alpha bits set
// first, so only red, green and blue decide a match.
constexpr QRgb kKey = 0xFFFF00FF;

// A control on a plain blue form, grabbed as the operator would see it.
struct OnForm {
    // The application must exist before the first QWidget, hence TestApp() first. Tests declare
    // the OnForm before the control: the control on the stack is then destroyed first and leaves
    // its parent, where the reverse order would have the form delete an object it does not own.
    OnForm() {
        TestApp();
        form = std::make_unique<QWidget>();
        QPalette pal = form->palette();
        pal.setColor(QPalette::Window, kForm);
        form->setPalette(pal);
        form->setAutoFillBackground(true);
        form->resize(200, 240);
    }
    // RGB32 has no alpha channel of its own, so pixels compare by colour whatever format the grab
    // came in.
    QImage Grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    std::unique_ptr<QWidget> form;
};

// Every pixel of the grabbed LED control is the sheet cell at origin (the form where
// the cell is transparent) or, outside the cell, the form.
void ExpectLedAt(const QImage& shot, const QImage& cell, QPoint origin) {
    // A fatal assertion returns from this helper only; the calling test goes on with its next
    // statement.
    ASSERT_FALSE(cell.isNull());
    int cellPixels = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // Position inside the cell, negative to the left of it or above. With origin (8, 3),
            // control pixel (8, 3) is cell pixel (0, 0), and (32, 3) gives x = 24, already past
            // the cell. The loops cover the control, so cell parts cut off by a small control are
            // not compared.
            const QPoint in = QPoint(x, y) - origin;
            QRgb want = kForm.rgb();
            if (in.x() >= 0 && in.y() >= 0 && in.x() < CLed::kSize && in.y() < CLed::kSize) {
                const QRgb c = cell.pixel(in) | 0xFF000000;
                if (c != kKey) {
                    want = c;
                    ++cellPixels;
                }
            }
            ASSERT_EQ(shot.pixel(x, y) | 0xFF000000, want | 0xFF000000) << "at " << x << "," << y;
        }
    }
    // Guards against a cell made of the key colour alone, which would match an empty form pixel
    // for pixel. A cell has 24 x 24 = 576 pixels.
    EXPECT_GT(cellPixels, 100) << "the LED itself shows";
}
}  // namespace

namespace {

// What the operator sees of an LED, told from the picture alone (not from the sprite
// sheet the widget draws from): the hue of its lens, how bright it is, and whether its
// corner shows the form (round) or the bezel (square).
enum class Hue { Red, Green, Yellow, Blue, Grey };

// The order of the tests matters. Nearly equal channels are grey before any hue is tried, and
// yellow comes before red and green: (220, 200, 40) has both r and g above 80 and differs by 20,
// under 110, so it is yellow, while the red test alone would also accept it. Blue is what remains,
// not a test of its own.
Hue HueOf(QColor c) {
    const int r = c.red(), g = c.green(), b = c.blue();
    if (std::max({r, g, b}) - std::min({r, g, b}) < 24) return Hue::Grey;
    if (r > 2 * b && g > 2 * b && std::abs(r - g) < std::max(r, g) / 2) return Hue::Yellow;
    if (r > g && r > b) return Hue::Red;
    if (g > r && g > b) return Hue::Green;
    return Hue::Blue;
}

const char* HueName(Hue h) {
    // Indexed by the enum's value, so the names must stay in the order of Hue.
    static const char* names[] = {"red", "green", "yellow", "blue", "grey"};
    return names[static_cast<int>(h)];
}

// The lens is read below and right of its centre, away from the glint at its top left.
constexpr QPoint kLensPoint(15, 15);
// Outside a round LED's bezel, inside a square one's.
constexpr QPoint kCornerPoint(3, 3);

int Brightness(QColor c) { return c.red() + c.green() + c.blue(); }

// The first three go to SetLed as they are; hue is what the lens must then read as. An LED that is
// off reads grey whatever its colour.
struct LedLook {
    int colour, state, shape;
    Hue hue;
};

// The LED drawn at origin of the grabbed control shows the given look; the pixels just
// outside its 24 x 24 square (where the control has them) show the form.
void ExpectLook(const QImage& shot, QPoint origin, const LedLook& want) {
    const QColor lens(shot.pixel(origin + kLensPoint));
    EXPECT_NE(lens, kForm) << "the lens is drawn";
    EXPECT_EQ(HueOf(lens), want.hue) << "lens " << lens.name().toStdString() << " is " << HueName(HueOf(lens));
    const QColor corner(shot.pixel(origin + kCornerPoint));
    if (want.shape == CLed::LED_SQUARE) {
        EXPECT_NE(corner, kForm) << "a square LED's bezel fills its corner";
        // A mean below 160 per channel. The blue form sums to 255 and would pass this too, so the
        // comparison with kForm above is what proves that a bezel was drawn.
        EXPECT_LT(Brightness(corner), 3 * 160) << "the bezel is dark";
    } else {
        EXPECT_EQ(corner, kForm) << "a round LED leaves its corner to the form";
    }
    EXPECT_EQ(QColor(shot.pixel(origin)), kForm) << "the cell's own corner is transparent";
    // One pixel beyond the middle of each side. In a 24 x 24 control all four fall outside the
    // image and are skipped; in a 40 x 30 one with origin (8, 3) all four are checked.
    const QPoint outside[] = {origin + QPoint(-1, 12), origin + QPoint(24, 12), origin + QPoint(12, -1),
                              origin + QPoint(12, 24)};
    for (QPoint p : outside)
        if (shot.rect().contains(p)) EXPECT_EQ(QColor(shot.pixel(p)), kForm) << "at " << p.x() << "," << p.y();
}

class LedLooks : public ::testing::TestWithParam<LedLook> {};

TEST_P(LedLooks, ShowsTheColourShapeAndStateAsked) {
    OnForm f;
    CLed led(f.form.get());
    led.setGeometry(0, 0, 24, 24);
    const LedLook& w = GetParam();
    led.SetLed(w.colour, w.state, w.shape);
    const QImage shot = f.Grab(led);
    ExpectLook(shot, QPoint(0, 0), w);
    // Only the lit cases go on to the comparison with dim; the others are complete here.
    if (w.state != CLed::LED_ON) return;
    // Lit is clearly brighter than dim, for the same colour and shape.
    led.SetLed(w.colour, CLed::LED_DIM, w.shape);
    const QImage darker = f.Grab(led);
    EXPECT_GT(Brightness(QColor(shot.pixel(kLensPoint))), Brightness(QColor(darker.pixel(kLensPoint))) + 60);
}

INSTANTIATE_TEST_SUITE_P(
    Looks, LedLooks,
    ::testing::Values(LedLook{CLed::LED_RED, CLed::LED_ON, CLed::LED_ROUND, Hue::Red},
                      LedLook{CLed::LED_RED, CLed::LED_DIM, CLed::LED_ROUND, Hue::Red},
                      LedLook{CLed::LED_RED, CLed::LED_OFF, CLed::LED_ROUND, Hue::Grey},
                      LedLook{CLed::LED_GREEN, CLed::LED_ON, CLed::LED_ROUND, Hue::Green},
                      LedLook{CLed::LED_GREEN, CLed::LED_DIM, CLed::LED_SQUARE, Hue::Green},
                      LedLook{CLed::LED_YELLOW, CLed::LED_ON, CLed::LED_ROUND, Hue::Yellow},
                      LedLook{CLed::LED_YELLOW, CLed::LED_DIM, CLed::LED_SQUARE, Hue::Yellow},
                      LedLook{CLed::LED_BLUE, CLed::LED_ON, CLed::LED_SQUARE, Hue::Blue},
                      LedLook{CLed::LED_BLUE, CLed::LED_OFF, CLed::LED_SQUARE, Hue::Grey},
                      LedLook{CLed::LED_RED, CLed::LED_ON, CLed::LED_SQUARE, Hue::Red}));

}  // namespace

TEST(LedSheet, HasTheCellGridWithTransparentCorners) {
    TestApp();
    const QImage& sheet = CLed::SpriteSheet();
    // Three columns of 24 pixels for the states and eight rows of 24 for four colours in two
    // shapes.
    ASSERT_EQ(sheet.size(), QSize(72, 192));
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 3; ++col) {
            const int x = col * 24, y = row * 24;
            EXPECT_EQ(sheet.pixel(x, y) | 0xFF000000, kKey) << "corner of cell " << col << "," << row;
            EXPECT_NE(sheet.pixel(x + 12, y + 12) | 0xFF000000, kKey) << "lens of cell " << col << "," << row;
        }
    }
    // Bright, dim and grey differ; red and green differ.
    EXPECT_NE(sheet.pixel(12, 12), sheet.pixel(36, 12));
    // x = 12, 36 and 60 are the centres of the three columns; y = 36 is the centre of the second
    // row.
    EXPECT_NE(sheet.pixel(36, 12), sheet.pixel(60, 12));
    EXPECT_NE(sheet.pixel(12, 12), sheet.pixel(12, 36));
}

struct OriginCase {
    QSize client;
    QPoint origin;
};

class LedOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(LedOrigin, CentresInLargeControlsAndPinsSmallOnesTopLeft) {
    EXPECT_EQ(CLed::ImageOrigin(GetParam().client), GetParam().origin);
}

// The spare room is halved and rounded down: 40 x 30 gives (16 / 2, 6 / 2) = (8, 3), and 25 x 27
// gives (0, 1). One side under 24 pins both axes, so 60 x 20 gives (0, 0) and not (18, 0).
INSTANTIATE_TEST_SUITE_P(Sizes, LedOrigin,
                         ::testing::Values(OriginCase{{40, 30}, {8, 3}}, OriginCase{{24, 24}, {0, 0}},
                                           OriginCase{{25, 27}, {0, 1}}, OriginCase{{20, 20}, {0, 0}},
                                           OriginCase{{60, 20}, {0, 0}}, OriginCase{{20, 60}, {0, 0}}));

// SetLed is not called here: the state under test is the one the constructor leaves.
TEST(Led, ANewLedShowsDimRedRoundCentredInA40By30Control) {
    OnForm f;
    CLed led(f.form.get());
    led.setGeometry(10, 10, 40, 30);
    EXPECT_EQ(led.Colour(), CLed::LED_RED);
    EXPECT_EQ(led.State(), CLed::LED_DIM);
    EXPECT_EQ(led.Shape(), CLed::LED_ROUND);
    const QImage shot = f.Grab(led);
    ExpectLedAt(shot, CLed::SourceCell(0, 1, 0), QPoint(8, 3));
    ExpectLook(shot, QPoint(8, 3), {CLed::LED_RED, CLed::LED_DIM, CLed::LED_ROUND, Hue::Red});
}

TEST(Led, ASmallControlDrawsAtItsCornerCutByItsEdges) {
    OnForm f;
    CLed led(f.form.get());
    led.setGeometry(10, 10, 20, 20);
    led.SetLed(CLed::LED_GREEN, CLed::LED_ON, CLed::LED_SQUARE);
    const QImage shot = f.Grab(led);
    // Green adds 24 and square 96 to the cell's y, so the cell starts at y = 120, the sixth row;
    // state 0 is the first column.
    ExpectLedAt(shot, CLed::SourceCell(24, 0, 96), QPoint(0, 0));
    // Cut at 20 pixels: the lens point still shows, the square's corner too.
    ExpectLook(shot, QPoint(0, 0), {CLed::LED_GREEN, CLed::LED_ON, CLed::LED_SQUARE, Hue::Green});
}

TEST(Led, SetLedPicksRowFromColourAndShapeAndColumnFromState) {
    OnForm f;
    CLed led(f.form.get());
    led.setGeometry(0, 0, 24, 24);
    led.SetLed(CLed::LED_YELLOW, CLed::LED_OFF, CLed::LED_ROUND);
    const QImage shot = f.Grab(led);
    const QImage sheet = CLed::SpriteSheet();
    // Read from the sheet directly, not through SourceCell: x = 48 is the third column, off, and y
    // = 48 the third row, round yellow.
    ExpectLedAt(shot, sheet.copy(48, 48, 24, 24), QPoint(0, 0));
    ExpectLook(shot, QPoint(0, 0), {CLed::LED_YELLOW, CLed::LED_OFF, CLed::LED_ROUND, Hue::Grey});
}

TEST(ColorStatic, PaintsItsBackgroundAndTextColours) {
    OnForm f;
    CColorStatic s(f.form.get());
    s.setGeometry(0, 0, 80, 30);
    EXPECT_EQ(s.TextColor(), QColor(0, 0, 0));
    EXPECT_EQ(s.BkColor(), QColor(255, 255, 255));
    s.SetBkColor(QColor(255, 200, 200));
    s.SetTextColor(QColor(200, 30, 30));
    s.setText("888");
    QFont font = s.font();
    font.setPixelSize(24);
    s.setFont(font);
    s.setAlignment(Qt::AlignCenter);
    const QImage shot = f.Grab(s);
    EXPECT_EQ(QColor(shot.pixel(1, 1)), QColor(255, 200, 200));
    // Only pixels of exactly the text colour count. Smoothed glyph edges are blends and drop out,
    // which is why the font is large and the limit low.
    int textPixels = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (QColor(shot.pixel(x, y)) == QColor(200, 30, 30)) ++textPixels;
    EXPECT_GT(textPixels, 20);
}

// --- CProgressBar ----------------------------------------------------------------------

struct HorizontalCase {
    int32_t pos;
    const char* text;
    int filledWidth;  // of a 200-pixel bar
};

class HorizontalBar : public ::testing::TestWithParam<HorizontalCase> {};

// The fill is the position's share of the width: 45 of 100 in 200 pixels is 90. Positions outside
// the range show as its ends, so -3 reads like 0 and 150 like 100.
TEST_P(HorizontalBar, TextAndFillFollowThePosition) {
    TestApp();
    CProgressBar bar(nullptr, Qt::Horizontal);
    bar.SetCaption("Programming");
    bar.SetRange(0, 100);
    bar.SetPos(GetParam().pos);
    const auto look = bar.ComputeLook(QSize(200, 20));
    ASSERT_TRUE(look.painted);
    EXPECT_EQ(look.text, QString(GetParam().text));
    EXPECT_EQ(look.filled, QRect(0, 0, GetParam().filledWidth, 20));
    // The two parts must meet without gap or overlap. QRect compares coordinates even when empty,
    // so at 100 the empty part has to be exactly (200, 0, 0, 20).
    EXPECT_EQ(look.empty, QRect(GetParam().filledWidth, 0, 200 - GetParam().filledWidth, 20));
    EXPECT_EQ(look.background, QColor(Qt::white));
}

INSTANTIATE_TEST_SUITE_P(Positions, HorizontalBar,
                         ::testing::Values(HorizontalCase{0, "Ready", 0}, HorizontalCase{-3, "Ready", 0},
                                           HorizontalCase{45, "Programming... (45%)", 90},
                                           HorizontalCase{99, "Programming... (99%)", 198},
                                           HorizontalCase{100, "Programming (100%)", 200},
                                           HorizontalCase{150, "Programming (100%)", 200}));

TEST(ProgressBar, PositionIsStoredClampedToTheMaximum) {
    TestApp();
    CProgressBar bar;
    bar.SetRange(0, 51);
    bar.SetPos(60);
    EXPECT_EQ(bar.GetPos(), 51);
    EXPECT_EQ(bar.Caption(), QString("NONE"));
}

TEST(ProgressBar, RangeTakesTheUpperBoundOnly) {
    TestApp();
    CProgressBar bar;
    bar.SetRange(-5, 51);
    EXPECT_EQ(bar.Maximum(), 51);
    bar.SetRange(10, static_cast<int16_t>(0xFFFF));
    EXPECT_EQ(bar.Maximum(), -1) << "the 16-bit upper bound is sign-extended";
}

TEST(ProgressBar, ABarWithoutMaximumPaintsNothing) {
    OnForm f;
    CProgressBar bar(f.form.get(), Qt::Vertical);
    bar.setGeometry(0, 0, 30, 100);
    // An active kind, so that the missing maximum is the only reason for painting nothing.
    bar.SetKind(3);
    for (int pos : {0, 7, 1000}) {
        bar.SetPos(pos);
        EXPECT_FALSE(bar.ComputeLook(bar.size()).painted);
        const QImage shot = f.Grab(bar);
        for (int y = 0; y < shot.height(); y += 7)
            for (int x = 0; x < shot.width(); x += 3) ASSERT_EQ(QColor(shot.pixel(x, y)), kForm);
    }
}

// With 51 counts in 102 pixels each count is 2 pixels high, so 7 fills 14 and the fill starts at y
// = 88. The count is padded to two digits. A full bar changes colour: kind 3 to the palette's
// shadow, kind 4 to a darker red.
struct TubeCase {
    int32_t kind;
    int32_t pos;
    const char* text;
    int filledHeight;  // of a 102-pixel bar, max 51
    QColor fill;       // invalid: the palette's shadow colour
};

class TubeBar : public ::testing::TestWithParam<TubeCase> {};

TEST_P(TubeBar, FillsFromTheBottomInTheKindsColour) {
    TestApp();
    CProgressBar bar(nullptr, Qt::Vertical);
    bar.SetRange(0, 51);
    bar.SetKind(GetParam().kind);
    bar.SetPos(GetParam().pos);
    const auto look = bar.ComputeLook(QSize(30, 102));
    const int h = GetParam().filledHeight;
    EXPECT_EQ(look.text, QString(GetParam().text));
    EXPECT_EQ(look.filled, QRect(0, 102 - h, 30, h));
    EXPECT_EQ(look.empty, QRect(0, 0, 30, 102 - h));
    // The shadow colour belongs to the bar's palette, so it is looked up here and the table holds
    // an invalid colour in its place.
    const QColor want = GetParam().fill.isValid() ? GetParam().fill : bar.palette().color(QPalette::Shadow);
    EXPECT_EQ(look.fill, want);
    // Masked, so further flags in textFlags do not matter.
    EXPECT_EQ(look.textFlags & (Qt::AlignBottom | Qt::AlignHCenter), Qt::AlignBottom | Qt::AlignHCenter);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TubeBar,
                         ::testing::Values(TubeCase{3, 7, "07", 14, QColor(100, 175, 0)},
                                           TubeCase{3, 51, "51", 102, QColor()},
                                           TubeCase{4, 7, "07", 14, QColor(200, 30, 30)},
                                           TubeCase{4, 60, "51", 102, QColor(100, 0, 0)},
                                           TubeCase{9, 0, "00", 0, QColor(200, 30, 30)}));

TEST(ProgressBar, AnInactiveTubeBarIsAPlainButtonFaceArea) {
    OnForm f;
    CProgressBar bar(f.form.get(), Qt::Vertical);
    bar.setGeometry(0, 0, 30, 100);
    // Range and position are those of a bar in use, so the blank area can come only from kind 0.
    bar.SetRange(0, 51);
    bar.SetPos(20);
    bar.SetKind(0);
    const auto look = bar.ComputeLook(bar.size());
    EXPECT_TRUE(look.text.isEmpty());
    EXPECT_EQ(look.empty, bar.rect());
    const QImage shot = f.Grab(bar);
    const QColor face = bar.palette().color(QPalette::Button);
    for (int y = 0; y < shot.height(); y += 5)
        for (int x = 0; x < shot.width(); x += 3) ASSERT_EQ(QColor(shot.pixel(x, y)), face);
}

// The count at the bottom of a tube bar reads white where the fill lies under it and
// black above the fill's edge, even when the edge cuts through the digits.
TEST(ProgressBar, TubeTextIsWhiteOverTheFillAndBlackAbove) {
    OnForm f;
    CProgressBar bar(f.form.get(), Qt::Vertical);
    QFont font = bar.font();
    font.setPixelSize(24);
    bar.setFont(font);
    const int h = 200;
    bar.setGeometry(0, 0, 60, h);
    bar.SetRange(0, static_cast<int16_t>(h));  // one pixel per count
    bar.SetKind(3);
    const QFontMetrics fm(font);
    // Takes the text line to rest on the bar's lower edge, its descent below the baseline. Digits
    // are taken to be about as high as capitals: with a descent of 6 and a cap height of 18, the
    // baseline is 194, the middle 185 and the position 15, which fills rows 185 to 199.
    const int baseline = h - fm.descent();
    const int inkMiddle = baseline - fm.capHeight() / 2;
    bar.SetPos(h - inkMiddle);  // the fill's edge runs through the middle of the digits
    const int edge = inkMiddle;
    const QImage shot = f.Grab(bar);

    int whiteBelow = 0, blackAbove = 0;
    for (int y = h - fm.height(); y < h; ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c(shot.pixel(x, y));
            // The fill of kind 3, (100, 175, 0), is neither near white nor near black, so below
            // the edge these two flags see only the text.
            const bool nearWhite = c.red() > 230 && c.green() > 230 && c.blue() > 230;
            const bool nearBlack = c.red() < 60 && c.green() < 60 && c.blue() < 60;
            if (y >= edge) {
                EXPECT_FALSE(nearBlack) << "black text over the fill at " << x << "," << y;
                whiteBelow += nearWhite;
            } else {
                blackAbove += nearBlack;
                // Above the edge lies the white background: only greys of the black text.
                EXPECT_LE(std::abs(c.red() - c.green()) + std::abs(c.green() - c.blue()), 6) << x << "," << y;
            }
        }
    }
    // Both counts are needed: without them a bar that drew no digits at all would pass the checks
    // in the loop.
    EXPECT_GT(whiteBelow, 10) << "the lower half of the digits reads white";
    EXPECT_GT(blackAbove, 10) << "the upper half of the digits reads black";
}

TEST(ColorStatic, ShrinkToFitKeepsAWideCountWhole) {
    OnForm f;
    CColorStatic s(f.form.get());
    s.setGeometry(0, 0, 120, 60);
    QFont font = s.font();
    font.setPixelSize(48);
    s.setFont(font);
    s.setText("12640");
    EXPECT_EQ(s.PaintFont().pixelSize(), 48) << "off by default: the control's own font";
    s.SetShrinkToFit(true);
    // PaintFont gives the font used for painting and leaves the control's own font at 48 pixels.
    // The size is worked out for the current text, so the short text below gets the full size back
    // after a wide one was shrunk.
    const QFont small = s.PaintFont();
    EXPECT_LT(small.pixelSize(), 48);
    EXPECT_LE(QFontMetrics(small).horizontalAdvance("12640"), s.contentsRect().width());
    s.setText("7");
    EXPECT_EQ(s.PaintFont().pixelSize(), 48) << "a text that fits keeps the font";
}
