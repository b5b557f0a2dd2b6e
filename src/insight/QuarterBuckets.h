#pragma once
// The devices counted into the tubes, and how many of them passed, per quarter hour of
// the program clock. The quarters lie on a grid through an origin (the console gives a
// quarter hour of the wall clock), so they begin at :00, :15, :30 and :45. Times are
// taken as signed distances from the origin, which follows the clock a day at a time
// (Follow), so the grid holds across the program clock's wrap. Fixed-size storage: the
// last kMaxQuarters quarters (a day); an older quarter's slot is taken over by the
// quarter a day later. Not thread-safe (ShiftRecord locks it).
#include <cstdint>

namespace insight {

class QuarterBuckets {
public:
    static constexpr uint32_t kQuarterMs = 15u * 60u * 1000u;
    static constexpr int kMaxQuarters = 96;
    static constexpr uint32_t kDayMs = kMaxQuarters * kQuarterMs;

    struct Counts {
        int32_t devices = 0, pass = 0;
    };

    explicit QuarterBuckets(uint32_t originMs = 0) : originMs_(originMs) {}

    // The beginning of the quarter that holds ms (within 24 days of the origin).
    uint32_t QuarterStart(uint32_t ms) const { return ms - static_cast<uint32_t>(FloorMod(Distance(ms), kQuarterMs)); }
    // Moves the origin on by whole days while ms lies more than a day after it.
    void Follow(uint32_t ms);
    void Count(uint32_t ms, bool pass);
    // The counts of the quarter that begins at quarterStartMs (0 when none are kept).
    Counts At(uint32_t quarterStartMs) const;

private:
    struct Slot {
        bool used = false;
        uint32_t startMs = 0;
        Counts counts;
    };
    int64_t Distance(uint32_t ms) const { return static_cast<int32_t>(ms - originMs_); }
    static int64_t FloorMod(int64_t a, int64_t b) { return ((a % b) + b) % b; }
    int SlotOf(uint32_t quarterStartMs) const {
        const int64_t d = Distance(quarterStartMs);
        const int64_t quarter = (d - FloorMod(d, kQuarterMs)) / kQuarterMs;
        return static_cast<int>(FloorMod(quarter, kMaxQuarters));
    }

    uint32_t originMs_;
    Slot slots_[kMaxQuarters];
};

}  // namespace insight
