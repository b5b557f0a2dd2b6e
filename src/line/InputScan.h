#pragma once
// The 1 ms input scan as a plain function of the raw input bytes and its own state, so
// that the scan thread, tests and the benchmark run the very same code.
//
// Settling: a raw byte that differs from the last one restarts the port's settle count
// of 5 scans; when it has stayed the same for those scans the image byte becomes its
// complement (bit = 1: input on) and the tick counts as "changed".
// Hold detectors (RUN, EMER., INPUT/HOME): an image level that changes restarts the
// detector's count of 15 scans; a level that stays on counts down and fires once at 0.
// A switch so fires about 20 ms after it was pressed, once per press. The EMER. detector
// counts down an off level too, so its release fires once as well.
// Counts are in scans, not milliseconds: the periodic timer skips ticks it missed, so a
// late wake-up only makes one scan longer.
#include <cstdint>

class CIoCard;
class CInletTable;

namespace line {

constexpr int kSettleScans = 5;
constexpr int kHoldScans = 15;

struct HoldDetector {
    bool level = false;
    int counter = 0;
};

enum HoldIndex { HOLD_RUN = 0, HOLD_EMER = 1, HOLD_INPUT_HOME = 2 };

struct ScanState {
    uint8_t lastRaw[2] = {0, 0};
    uint8_t settle[2] = {0, 0};
    HoldDetector hold[3];
};

// What a tick found: whether the image changed, and which detectors fired (bit i for
// HoldIndex i).
struct TickResult {
    bool changed = false;
    uint8_t fired = 0;
    uint8_t raw[2] = {0xFF, 0xFF};  // the bytes read (ScanOnce), for the flight recorder
    uint8_t failed = 0;             // bit p: port p could not be read (ScanOnce)
};

// One scan on raw bytes already read; readOk[p] false skips port p for this tick.
TickResult ScanTick(ScanState& s, const uint8_t raw[2], const bool readOk[2], uint8_t image[2]);

// Settled: no settle count running and no hold detector counting. A tick of a settled
// scan whose raw bytes equal its last ones changes nothing: no image byte, no detector,
// and so no inlet either (the inlets are walked only on ticks where the image changed),
// until an input changes.
bool Settled(const ScanState& s);
constexpr int64_t kQuietForever = INT64_MAX;
// How many of the next ticks, with the raw bytes staying as they are, do nothing but
// count the running counts down: every one (kQuietForever) when settled, else one less
// than the shortest running count (its last tick takes the change or fires).
int64_t QuietTicks(const ScanState& s);
// Does what n such ticks do: each running count goes down by n.
void PassQuietTicks(ScanState& s, int64_t n);
// QuietTicks when both ports read now what the scan last read, else 0 (a failed read
// counts as a change, to be safe).
int64_t QuietTicksNow(CIoCard& card, const ScanState& s);

// One whole scan of the line controller: reads both ports from the card, runs ScanTick,
// stores the image and, on a changed tick, walks the inlets (setting their events and
// writing the traces). Returns the tick's result.
TickResult ScanOnce(CIoCard& card, ScanState& s, CInletTable& inlets);

}  // namespace line
