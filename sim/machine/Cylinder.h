#pragma once
// A pneumatic cylinder between its rest end (0) and its work end (1), moving at constant
// speed: a full stroke takes the travel time, a reversal mid-way takes the part already
// travelled. The cylinder itself knows no clock: every call names the time it is for.
#include <cstdint>

namespace machine {

class CCylinder {
public:
    static constexpr int kHold = -1;  // both valves off or both on: it stays where it is

    explicit CCylinder(double position = 0.0) : pos_(position) {}

    void SetTravelUs(int64_t us) { travelUs_ = us > 0 ? us : 1; }

    // Steers it at tUs toward target (0, 1 or kHold); it stops at the nearest point of
    // [lo, hi] on the way (a stalled mechanism). Returns the time it gets there, or -1
    // when it does not move. Every call that returns a time starts a new motion
    // (Generation changes), so an arrival of an earlier motion can be told apart.
    int64_t Steer(int64_t tUs, int target, double lo = 0.0, double hi = 1.0);
    // The motion of this generation has arrived at its end point.
    void Arrive(uint32_t generation);
    // Stops it where it is at tUs.
    void Freeze(int64_t tUs);

    double PositionAt(int64_t tUs) const;
    bool Moving() const { return dir_ != 0; }
    bool AtRest() const { return !Moving() && pos_ <= 0.0; }
    bool AtWork() const { return !Moving() && pos_ >= 1.0; }
    uint32_t Generation() const { return gen_; }

private:
    double pos_;        // position at t0_ (or where it stands)
    int64_t t0_ = 0;
    int dir_ = 0;       // -1, 0, +1
    double stop_ = 0;   // where the motion ends
    int64_t travelUs_ = 1;
    uint32_t gen_ = 0;
};

}  // namespace machine
