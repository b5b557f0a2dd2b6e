/*
 * Computes where a cylinder stands from its last start point, start time and direction, so nothing
 * has to be updated while it moves. Steer gives the arrival time, and the caller reports back
 * through Arrive.
 */
#include "sim/machine/Cylinder.h"

#include <algorithm>
#include <cmath>

namespace machine {

double CCylinder::PositionAt(int64_t tUs) const {
    if (dir_ == 0) return pos_;
    const double moved = static_cast<double>(tUs - t0_) / static_cast<double>(travelUs_);
    return dir_ > 0 ? std::min(stop_, pos_ + moved) : std::max(stop_, pos_ - moved);
}

int64_t CCylinder::Steer(int64_t tUs, int target, double lo, double hi) {
    const double here = PositionAt(tUs);
    pos_ = here;
    t0_ = tUs;
    dir_ = 0;
    if (target == kHold) return -1;
    const double goal = std::clamp(static_cast<double>(target), lo, hi);
    if (goal == here) return -1;
    dir_ = goal > here ? 1 : -1;
    stop_ = goal;
    ++gen_;
    const double us = std::abs(goal - here) * static_cast<double>(travelUs_);
    // Rounded up so the end is reached by then; subtracting 1e-6 keeps floating-point residue from
    // adding a microsecond.
    return tUs + static_cast<int64_t>(std::ceil(us - 1e-6));
}

void CCylinder::Arrive(uint32_t generation) {
    if (generation != gen_ || dir_ == 0) return;
    pos_ = stop_;
    dir_ = 0;
}

void CCylinder::Freeze(int64_t tUs) {
    pos_ = PositionAt(tUs);
    t0_ = tUs;
    dir_ = 0;
}

}  // namespace machine
