/*
 * Debounces the two input ports, spots held switches and wakes whoever waits for an input.
 * ScanOnce reads the card, lets ScanTick advance the counts in ScanState, then stores a changed
 * image and sets the events of the matching inlets. QuietTicks tells how many coming ticks would
 * only count down, and PassQuietTicks takes them in one step; both must follow the same counting
 * rules as ScanTick.
 */
#include "line/InputScan.h"

#include <algorithm>
#include <cinttypes>

#include "line/Inlets.h"
#include "line/IoCard.h"
#include "line/IoMap.h"
#include "platform/Event.h"
#include "platform/Trace.h"

namespace line {
namespace {

constexpr int kHoldBits[3] = {DI_RUN, DI_EMER, DI_INPUT_HOME};

}  // namespace

TickResult ScanTick(ScanState& s, const uint8_t raw[2], const bool readOk[2], uint8_t image[2]) {
    TickResult r;
    for (int p = 0; p < 2; ++p) {
        if (!readOk[p]) continue;
        if (raw[p] != s.lastRaw[p]) {
            s.lastRaw[p] = raw[p];
            s.settle[p] = kSettleScans;
        } else if (s.settle[p] > 0 && --s.settle[p] == 0) {
            // A change first seen on tick 0 arrives here on tick 5 if the byte holds. The hold
            // loop below sees the new level on that same tick, so a held switch fires on tick 20.
            image[p] = static_cast<uint8_t>(~raw[p]);
            r.changed = true;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const int bit = kHoldBits[i];
        const bool level = (image[PortOf(bit)] & MaskOf(bit)) != 0;
        HoldDetector& d = s.hold[i];
        if (level != d.level) {
            d.level = level;
            d.counter = kHoldScans;
        } else if ((level || i == HOLD_EMER) && d.counter > 0 && --d.counter == 0) {
            // EMER. also reports its release (the console then unchecks Emergency);
            // RUN and INPUT/HOME fire only while held.
            r.fired |= static_cast<uint8_t>(1u << i);
        }
    }
    return r;
}

namespace {
// A hold detector counts down on every tick while its level is on (EMER. also off).
bool Counting(const HoldDetector& d, int i) { return d.counter > 0 && (d.level || i == HOLD_EMER); }
}  // namespace

bool Settled(const ScanState& s) { return QuietTicks(s) == kQuietForever; }

// A count of 5 gives 4: four ticks merely count, and the fifth changes the image or fires, so it
// must run as a real tick.
int64_t QuietTicks(const ScanState& s) {
    int64_t quiet = kQuietForever;
    for (int p = 0; p < 2; ++p)
        if (s.settle[p] > 0) quiet = std::min<int64_t>(quiet, s.settle[p] - 1);
    for (int i = 0; i < 3; ++i)
        if (Counting(s.hold[i], i)) quiet = std::min<int64_t>(quiet, s.hold[i].counter - 1);
    return quiet;
}

// n must not exceed QuietTicks: ScanTick never acts on a count brought to 0 here, so its image
// change or firing would be lost.
void PassQuietTicks(ScanState& s, int64_t n) {
    for (int p = 0; p < 2; ++p)
        if (s.settle[p] > 0) s.settle[p] = static_cast<uint8_t>(s.settle[p] - std::min<int64_t>(n, s.settle[p]));
    for (int i = 0; i < 3; ++i)
        if (Counting(s.hold[i], i)) s.hold[i].counter -= static_cast<int>(std::min<int64_t>(n, s.hold[i].counter));
}

int64_t QuietTicksNow(CIoCard& card, const ScanState& s) {
    const int64_t quiet = QuietTicks(s);
    if (quiet == 0) return 0;
    for (int p = 0; p < 2; ++p) {
        uint8_t raw = 0;
        if (!card.ReadRaw(p, raw) || raw != s.lastRaw[p]) return 0;
    }
    return quiet;
}

TickResult ScanOnce(CIoCard& card, ScanState& s, CInletTable& inlets) {
    uint8_t raw[2] = {0, 0};
    bool ok[2];
    // Starts from the stored image so that an unchanged port gets its own byte back.
    uint8_t image[2] = {card.GetInputByte(0), card.GetInputByte(1)};
    ok[0] = card.ReadRaw(0, raw[0]);
    ok[1] = card.ReadRaw(1, raw[1]);
    TickResult r = ScanTick(s, raw, ok, image);
    for (int p = 0; p < 2; ++p) {
        // A failed port repeats its last byte; the 0 left in raw would read as eight active
        // inputs.
        r.raw[p] = ok[p] ? raw[p] : s.lastRaw[p];
        if (!ok[p]) r.failed |= static_cast<uint8_t>(1u << p);
    }
    if (!r.changed) return r;
    // Stored before any event is set, so that a thread woken below finds the new image.
    card.SetImageByte(0, image[0]);
    card.SetImageByte(1, image[1]);

    CInletTable::Match matches[CInletTable::kEntries];
    const int n = inlets.Walk(image, matches, CInletTable::kEntries);
    for (int i = 0; i < n; ++i) {
        const CInletTable::Inlet& e = matches[i].inlet;
        const unsigned handle = static_cast<unsigned>(reinterpret_cast<uintptr_t>(e.event));
        platform::Tracef("LINER   >>  inlet(%u), I/O(%u-%x), stateus(%s), event(%x)\r\n", e.bit,
                         e.bit / 8, MaskOf(static_cast<int>(e.bit)), e.state ? "On" : "Off", handle);
        if (e.event) e.event->Set();
        platform::Tracef("LINER   >>  KillInlet - ID(%d), Status(%s), Handle(%X).\r\n", matches[i].entry,
                         e.state ? "ON" : "OFF", handle);
    }
    return r;
}

}  // namespace line
