/*
 * Tallies counted devices and passes per quarter hour in a ring of slots, where a slot's stored
 * start tells whether its counts belong to the quarter asked for.
 */
#include "insight/QuarterBuckets.h"

namespace insight {

void QuarterBuckets::Follow(uint32_t ms) {
    const int64_t d = Distance(ms);
    // Whole days, so the grid and the slots stay where they are.
    if (d > static_cast<int64_t>(kDayMs)) originMs_ += static_cast<uint32_t>(d / kDayMs) * kDayMs;
}

void QuarterBuckets::Count(uint32_t ms, bool pass) {
    Follow(ms);
    const uint32_t start = QuarterStart(ms);
    Slot& s = slots_[SlotOf(start)];
    // Quarters 0 and 96 share slot 0, so a differing start clears the old day's counts.
    if (!s.used || s.startMs != start) s = Slot{true, start, {}};
    ++s.counts.devices;
    if (pass) ++s.counts.pass;
}

QuarterBuckets::Counts QuarterBuckets::At(uint32_t quarterStartMs) const {
    const Slot& s = slots_[SlotOf(quarterStartMs)];
    return s.used && s.startMs == quarterStartMs ? s.counts : Counts{};
}

}  // namespace insight
