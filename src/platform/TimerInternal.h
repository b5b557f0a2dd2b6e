#pragma once
// Internal to the platform layer: how the simulated clock drives the timer service.
#include <cstdint>

namespace platform {
class Event;
}

namespace platform::timers::internal {

// Earliest due time of any timer in simulated microseconds, or -1 when none.
int64_t EarliestDueUs();
// Runs the callback of the first timer due at nowUs (the earliest, of those the lowest
// id), on the advancing thread; false when none is due.
bool FireFirstDue(int64_t nowUs);
// A periodic event that is destroyed while its timer runs.
void ForgetEvent(const Event* e);
// Forgets every timer (SimClock install and uninstall).
void Clear();

}  // namespace platform::timers::internal
