// Draws the console's pictures into a folder: zorv_artgen <folder>. Run at build time;
// the pictures are then compiled into the program by rcc (see console.qrc).
// zorv_artgen --icons <folder> draws the desktop icon in the hicolor theme's sizes,
// <folder>/<N>x<N>/apps/zorvcons.png, for the package.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <functional>

#include "Painters.h"

namespace {

// Tries each size even after a failure, so one run reports all the icons that could not be
// written. The result is the process exit status: 0 when all were saved, otherwise 1.
int DrawIcons(const QDir& out) {
    int failed = 0;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // One arg() call fills both %1 marks, so 48 gives "48x48/apps".
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = out.filePath(folder + "/zorvcons.png");
        // mkpath creates missing parent folders and also succeeds when the folder is already
        // there. If it fails, the icon is not painted at all.
        if (!QDir().mkpath(out.filePath(folder)) || !art::AppIcon(size).save(path, "PNG")) {
            std::fprintf(stderr, "zorv_artgen: cannot write %s\n", qPrintable(path));
            ++failed;
        }
    }
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Three arguments are accepted only with "--icons" in the middle. Other counts or words end
    // with status 2 before Qt is started.
    const bool icons = argc == 3 && std::strcmp(argv[1], "--icons") == 0;
    if (argc != 2 && !icons) {
        std::fprintf(stderr, "usage: zorv_artgen <folder> | zorv_artgen --icons <folder>\n");
        return 2;
    }
    // Both modes draw text, and QFont needs a living application object, so this comes before the
    // branch.
    QGuiApplication app(argc, argv);  // fonts for the labels
    if (icons) return DrawIcons(QDir(QString::fromLocal8Bit(argv[2])));
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "zorv_artgen: cannot create %s\n", argv[1]);
        return 1;
    }
    using art::ButtonArt;
    using art::Chip;
    using art::ToolbarLook;
    // Pairs each file name with the function that paints it. Apart from leds.png, which kLedSheet
    // names, the names must match those in the PicturePath table, or the console asks for a
    // picture that does not exist. Painting waits until the loop below calls draw.
    const struct {
        const char* file;
        std::function<QImage()> draw;
    } pictures[] = {
        {"leds.png", art::LedSheet},
        {"301-chip-white.png", [] { return art::ChipPicture(Chip::White); }},
        {"302-chip-hourglass.png", [] { return art::ChipPicture(Chip::Hourglass); }},
        {"303-chip-green.png", [] { return art::ChipPicture(Chip::Green); }},
        {"304-chip-red.png", [] { return art::ChipPicture(Chip::Red); }},
        {"305-chip-grey.png", [] { return art::ChipPicture(Chip::Grey); }},
        {"309-exit.png", [] { return art::ButtonPicture(ButtonArt::Exit); }},
        {"310-emergency.png", [] { return art::ButtonPicture(ButtonArt::Emergency); }},
        {"311-start.png", [] { return art::ButtonPicture(ButtonArt::Start); }},
        {"312-pause.png", [] { return art::ButtonPicture(ButtonArt::Pause); }},
        {"313-run.png", [] { return art::ButtonPicture(ButtonArt::Run); }},
        {"314-cycle-end.png", [] { return art::ButtonPicture(ButtonArt::CycleEnd); }},
        {"315-tube-end.png", [] { return art::ButtonPicture(ButtonArt::TubeEnd); }},
        {"317-logo.png", art::Logo},
        {"318-input.png", [] { return art::ButtonPicture(ButtonArt::Input); }},
        {"319-home.png", [] { return art::ButtonPicture(ButtonArt::Home); }},
        {"325-toolbar-hot.png", [] { return art::ToolbarStrip(ToolbarLook::Hot); }},
        {"326-toolbar-normal.png", [] { return art::ToolbarStrip(ToolbarLook::Normal); }},
        {"327-toolbar-disabled.png", [] { return art::ToolbarStrip(ToolbarLook::Disabled); }},
        {"334-project.png", [] { return art::ButtonPicture(ButtonArt::Project); }},
    };
    int failed = 0;
    for (const auto& pic : pictures) {
        const QString path = out.filePath(QString::fromLatin1(pic.file));
        // A failed save is counted and the loop goes on; the count then turns the exit status to
        // 1, which lets a build step notice.
        if (!pic.draw().save(path, "PNG")) {
            std::fprintf(stderr, "zorv_artgen: cannot write %s\n", qPrintable(path));
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
