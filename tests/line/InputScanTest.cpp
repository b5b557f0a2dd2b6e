// The scan tick as a function of raw bytes: settling and hold detectors, tick by tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "line/InputScan.h"
#include "line/IoMap.h"

using namespace line;

namespace {

// Runs a trace of raw port-1 bytes (port 0 idle) through the scan; returns per tick the
// image byte of port 1 and which detectors fired.
struct Trace {
    std::string image;  // one char per tick: '1' when the watched bit is on in the image
    std::string fired;  // one char per tick: '.', or the detector that fired (R, E, H)
    int changed = 0;
};

Trace Feed(const std::string& lowTicks, int bit) {
    ScanState s;
    uint8_t image[2] = {0, 0};
    const bool ok[2] = {true, true};
    Trace r;
    for (char c : lowTicks) {
        uint8_t raw[2] = {0xFF, 0xFF};
        if (c == '1') raw[PortOf(bit)] &= static_cast<uint8_t>(~MaskOf(bit));  // line low: active
        const TickResult t = ScanTick(s, raw, ok, image);
        r.changed += t.changed;
        r.image += (image[PortOf(bit)] & MaskOf(bit)) ? '1' : '0';
        r.fired += t.fired & 1 ? 'R' : t.fired & 2 ? 'E' : t.fired & 4 ? 'H' : '.';
    }
    return r;
}

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

}  // namespace

TEST(ScanTick, FirstScansTakeTheIdleLevels) {
    // At start the last raw bytes are 0: the idle 0xFF settles after 5 scans to image 0.
    const Trace r = Feed(Repeat('0', 10), DI_QUEUE);
    EXPECT_EQ(r.image, Repeat('0', 10));
    EXPECT_EQ(r.changed, 1);
}

TEST(ScanTick, BouncesShorterThanFiveScansNeverReachTheImage) {
    for (int n = 1; n <= 4; ++n) {
        const std::string trace = Repeat('0', 10) + Repeat('1', n) + Repeat('0', 10);
        EXPECT_EQ(Feed(trace, DI_LADE).image, Repeat('0', static_cast<int>(trace.size()))) << n;
    }
    // A chatter of 1-scan bounces never settles either.
    EXPECT_EQ(Feed(Repeat('0', 10) + "1010101010" + Repeat('0', 3), DI_LADE).image.find('1'), std::string::npos);
}

TEST(ScanTick, AChangeIsTakenAfterFiveStableScans) {
    const Trace r = Feed(Repeat('0', 10) + Repeat('1', 8), DI_LADE);
    // the change is seen at tick 10 and taken at tick 15 (five scans later)
    EXPECT_EQ(r.image, Repeat('0', 15) + "111");
    EXPECT_EQ(r.changed, 2);
}

TEST(ScanTick, RunFiresOnceAfterAboutTwentyScans) {
    // The press reaches the image 5 scans after it began and must stay there 15 scans;
    // its release takes 5 scans to reach the image as well, so 16 scans of press fire.
    EXPECT_EQ(Feed(Repeat('0', 10) + Repeat('1', 15) + Repeat('0', 10), DI_RUN).fired.find('R'), std::string::npos);
    const Trace held = Feed(Repeat('0', 10) + Repeat('1', 16) + Repeat('0', 10), DI_RUN);
    EXPECT_EQ(held.fired.find('R'), 30u);
    const Trace long_ = Feed(Repeat('0', 10) + Repeat('1', 10000), DI_RUN);
    EXPECT_EQ(std::count(long_.fired.begin(), long_.fired.end(), 'R'), 1);
    // released and pressed again: a second start
    const Trace twice = Feed(Repeat('0', 10) + Repeat('1', 30) + Repeat('0', 30) + Repeat('1', 30), DI_RUN);
    EXPECT_EQ(std::count(twice.fired.begin(), twice.fired.end(), 'R'), 2);
}

TEST(ScanTick, InputHomeFiresOnlyWhileHeld) {
    const Trace r = Feed(Repeat('0', 10) + Repeat('1', 40) + Repeat('0', 40), DI_INPUT_HOME);
    EXPECT_EQ(std::count(r.fired.begin(), r.fired.end(), 'H'), 1);
}

TEST(ScanTick, EmergencyFiresWhenHeldAndWhenReleased) {
    const Trace r = Feed(Repeat('0', 10) + Repeat('1', 40) + Repeat('0', 40), DI_EMER);
    EXPECT_EQ(std::count(r.fired.begin(), r.fired.end(), 'E'), 2);
    EXPECT_EQ(r.fired.find('E'), 30u);          // held: 5 + 15 scans after the press
    EXPECT_EQ(r.fired.rfind('E'), 70u);         // released: as long after the release
    EXPECT_EQ(r.image[30], '1');
    EXPECT_EQ(r.image[70], '0');
    // At start nothing fires although the detector's level is off.
    const Trace idle = Feed(Repeat('0', 100), DI_EMER);
    EXPECT_EQ(idle.fired.find('E'), std::string::npos);
}

TEST(ScanTick, AFailedReadSkipsThePort) {
    ScanState s;
    uint8_t image[2] = {0, 0};
    const uint8_t raw[2] = {0xFE, 0xFF};
    const bool ok[2] = {false, true};
    for (int i = 0; i < 20; ++i) ScanTick(s, raw, ok, image);
    EXPECT_EQ(image[0], 0);  // port 0 never read
    EXPECT_EQ(s.lastRaw[0], 0);
}
