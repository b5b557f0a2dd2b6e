#pragma once
// The faster clock: program time runs a whole factor faster than real time, for a
// simulated machine and a programmer simulator that keep the same pace (the demo faster
// than life). Every program-clock reading, wait, timer and the scan's own periodic wait
// goes by it; real time is factor 1, the default. Unlike the simulated clock it needs no
// participant bookkeeping, so the programmer simulator in a process of its own keeps up
// by dividing its own durations by the same factor.
//
// Set once at the start, before any platform thread, timer or wait; the simulated clock
// (tests) does not look at it.
#include <cstdint>

namespace platform {

constexpr int kMaxClockScale = 100;

// False (and nothing changed) for a factor outside 1 to kMaxClockScale.
bool SetClockScale(int factor);
int ClockScale();

// A span of program time in real time, rounded up so that a wait never ends early.
inline int64_t ProgramToRealUs(int64_t programUs, int factor) {
    return programUs <= 0 ? programUs : (programUs + factor - 1) / factor;
}

}  // namespace platform
