#pragma once
// Pictures the tests take of the console for the documentation, and what the tests check in
// them. The pictures go to ZORV_SCREENSHOT_DIR when it is set (tools/screenshots or a
// writer of the documentation sets it), else to a temporary folder of the test program's
// own, removed when the program ends: never into the working folder.
//
// The checks read the picture itself: a named control is shown where its geometry says,
// its area is not blank (more than one colour), a colour is found where it must be.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace shots {

// The folder the pictures go to (created when needed).
inline std::filesystem::path Folder() {
    struct Own {
        std::filesystem::path dir;
        Own() {
            const char* d = std::getenv("ZORV_SCREENSHOT_DIR");
            if (d && *d) {
                dir = d;
            } else {
                dir = std::filesystem::temp_directory_path() / ("zorv-shots-" + std::to_string(::getpid()));
                owned = true;
            }
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
        }
        ~Own() {
            std::error_code ec;
            if (owned) std::filesystem::remove_all(dir, ec);
        }
        bool owned = false;
    };
    static Own own;
    return own.dir;
}

inline std::string Path(const std::string& name) { return (Folder() / name).string(); }

// Saves the picture under name in Folder(); true when written.
inline bool Save(const QPixmap& shot, const std::string& name) { return shot.save(QString::fromStdString(Path(name))); }
inline bool Save(const QImage& shot, const std::string& name) { return shot.save(QString::fromStdString(Path(name))); }

// How many different colours the area shows (counted up to `enough`).
inline int Colours(const QImage& shot, const QRect& area, int enough = 16) {
    std::set<QRgb> seen;
    const QRect in = area & shot.rect();
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x) {
            seen.insert(shot.pixel(x, y) | 0xFF000000u);
            if (static_cast<int>(seen.size()) >= enough) return enough;
        }
    return static_cast<int>(seen.size());
}

// How many pixels of the area are within `tolerance` (per channel) of colour.
inline int PixelsNear(const QImage& shot, const QRect& area, QColor colour, int tolerance = 8) {
    int n = 0;
    const QRect in = area & shot.rect();
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x) {
            const QColor c(shot.pixel(x, y));
            n += std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                 std::abs(c.blue() - colour.blue()) <= tolerance;
        }
    return n;
}

// The control's area in the picture of root (the control's geometry mapped to root).
inline QRect AreaIn(const QWidget& root, const QWidget& control) {
    return QRect(control.mapTo(&root, QPoint(0, 0)), control.size());
}

// The control named `name` under root is visible, lies inside the picture of root, its
// area in the picture is not blank and, for a control that paints its whole area, is the
// control's own picture (nothing covers it).
// Returns the area (empty when a check failed).
inline QRect ExpectShown(const QImage& shot, const QWidget& root, const char* name) {
    const QWidget* control = root.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name << " exists";
    if (!control) return {};
    EXPECT_TRUE(control->isVisibleTo(&root)) << name << " is shown";
    const QRect area = AreaIn(root, *control);
    EXPECT_FALSE(area.isEmpty()) << name;
    EXPECT_TRUE(shot.rect().contains(area)) << name << " lies inside the picture";
    EXPECT_GT(Colours(shot, area, 2), 1) << name << " is not blank";
    // Nothing else is drawn over it: its own picture shows in the whole picture. (Only
    // for controls that paint their whole area; a transparent one shows its parent.)
    if (!control->autoFillBackground() && !control->testAttribute(Qt::WA_OpaquePaintEvent) &&
        !control->testAttribute(Qt::WA_StyledBackground))
        return area;
    const QImage own = const_cast<QWidget*>(control)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage cut = shot.copy(area).convertToFormat(QImage::Format_RGB32);
    int differ = 0;
    for (int y = 0; y < std::min(own.height(), cut.height()); ++y)
        for (int x = 0; x < std::min(own.width(), cut.width()); ++x) differ += own.pixel(x, y) != cut.pixel(x, y);
    EXPECT_LE(differ, own.width() * own.height() / 20) << name << " is covered in the picture: " << differ << " of " << own.width() * own.height() << " pixels differ";
    return area;
}

}  // namespace shots
