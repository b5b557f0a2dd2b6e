#pragma once
// Where the console's pictures and its alarm help live in the program's resources.
#include <QString>

namespace resources {

// Registers the compiled pictures; harmless to call more than once.
void InitArtwork();

// Registers the compiled alarm help; harmless to call more than once.
void InitHelp();
// The alarm help: {"alarms": [{"log", "where", "cause", "remedy"}, ...]} (alarms.json).
inline constexpr const char* kAlarmHelpFile = ":/help/alarms.json";

// The LED sprite sheet: 72 x 192, three columns (bright, dim, grey) of eight 24 x 24 rows
// (round red, green, yellow, blue, then square); RGB(255, 0, 255) marks transparency.
inline constexpr const char* kLedSheet = ":/art/leds.png";

// The resource path of a picture by its resource number (301-305 socket chips, 309-319
// buttons and logo, 325-327 tool bar strips, 334 project icon); empty when unknown.
QString PicturePath(int resourceNumber);

}  // namespace resources
