#pragma once
// Multimedia timer stand-in: periodic timers with 1 ms resolution and one-shot timers.
// Callbacks run on the timer thread and must only do short work (set an event, post a
// message). Ids are never 0. A periodic timer that wakes late skips the ticks it missed
// rather than catching up in a burst, so a late wake-up is one longer tick.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

class Event;

namespace timers {

using Callback = std::function<void()>;

// Resolution range in ms (the multimedia timer device's caps): 1 to 1000000.
bool GetResolutionRange(uint32_t& minMs, uint32_t& maxMs);

uint32_t StartPeriodic(uint32_t periodMs, Callback cb);
uint32_t StartOneShot(uint32_t delayMs, Callback cb);
// Convenience: the callback sets the event.
uint32_t StartPeriodic(uint32_t periodMs, Event& e);
uint32_t StartOneShot(uint32_t delayMs, Event& e);
// Stops a timer; after it returns its callback no longer runs. Stopping an unknown or
// finished one-shot id is harmless. Returns false for an unknown id.
bool Stop(uint32_t id);

// Timers running now (one-shots not yet due and periodic ones).
size_t Count();

// CPU time the timer thread has used, in microseconds (for the bench).
int64_t TimerThreadCpuUs();

}  // namespace timers
}  // namespace platform
