/*
 * Registers the compiled resource sets with Qt and turns picture numbers into resource paths.
 * PicturePath only builds a string from its table: it neither registers the pictures nor checks
 * that InitArtwork has run.
 */
#include "resources/Artwork.h"

#include <QtCore/qglobal.h>

// rcc's registration function; outside any namespace, as Q_INIT_RESOURCE needs.
static void InitConsoleArtwork() { Q_INIT_RESOURCE(console); }
static void InitConsoleHelp() { Q_INIT_RESOURCE(help); }

namespace resources {

void InitArtwork() {
    // The comma expression registers the resources and yields true, so the work happens while the
    // static is initialised, on the first call, and later calls skip it.
    static const bool done = (InitConsoleArtwork(), true);
    (void)done;
}

void InitHelp() {
    static const bool done = (InitConsoleHelp(), true);
    (void)done;
}

QString PicturePath(int resourceNumber) {
    struct Entry {
        int number;
        const char* file;
    };
    static constexpr Entry kPictures[] = {
        {301, "301-chip-white.png"},    {302, "302-chip-hourglass.png"},
        {303, "303-chip-green.png"},    {304, "304-chip-red.png"},
        {305, "305-chip-grey.png"},     {309, "309-exit.png"},
        {310, "310-emergency.png"},     {311, "311-start.png"},
        {312, "312-pause.png"},         {313, "313-run.png"},
        {314, "314-cycle-end.png"},     {315, "315-tube-end.png"},
        {317, "317-logo.png"},          {318, "318-input.png"},
        {319, "319-home.png"},          {325, "325-toolbar-hot.png"},
        {326, "326-toolbar-normal.png"}, {327, "327-toolbar-disabled.png"},
        {334, "334-project.png"},
    };
    // The numbers have gaps: 304 gives ":/art/304-chip-red.png", while 316 matches no entry and
    // falls through to the empty string.
    for (const Entry& e : kPictures)
        if (e.number == resourceNumber) return QStringLiteral(":/art/") + QLatin1String(e.file);
    return {};
}

}  // namespace resources
