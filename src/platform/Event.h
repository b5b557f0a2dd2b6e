#pragma once
// Manual-reset events and a wait over several of them, as on Windows: an event stays
// set until reset; WaitAny reports the lowest set index. Waits with a time-out run on
// the program clock, so they are simulated along with it.
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

struct Waiter;

class Event {
public:
    explicit Event(bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // A periodic event sets itself every periodUs, with no timer thread in between: a
    // thread waiting on it wakes at the period by itself (one wake-up per tick instead of
    // two). A late wake-up skips the missed ticks. 0 stops it. Used by the timer service.
    void SetPeriodic(int64_t periodUs);

    // Simulated time only: while idle() holds, a tick of this periodic event would change
    // nothing for the thread waiting on it until something else happens, so the simulated
    // clock may pass its ticks (see SimClock::SetSkipIdleTicks) up to the next deadline
    // of anything else, exactly as if the waiter had woken and found nothing to do. idle
    // runs on the advancing thread while every participant waits; it must not touch
    // events or timers. Null removes it; removing waits for a check that is running.
    void SetIdleCheck(std::function<bool()> idle);

private:
    friend int WaitAny(Event* const* events, int count, int64_t timeoutMs);
    friend struct EventAccess;
    bool set_;
    int64_t periodUs_ = 0;
    int64_t nextDueUs_ = 0;
    std::vector<Waiter*> waiters_;
    std::function<bool()> idleCheck_;  // guarded by the idle-check lock
};

constexpr int64_t kInfinite = -1;
constexpr int kWaitTimeout = -1;

// Index of the lowest set event, or kWaitTimeout after timeoutMs (kInfinite: never).
// Does not reset the event. count 0 with a time-out is a plain sleep.
int WaitAny(Event* const* events, int count, int64_t timeoutMs = kInfinite);
inline bool WaitOne(Event& e, int64_t timeoutMs = kInfinite) {
    Event* p = &e;
    return WaitAny(&p, 1, timeoutMs) == 0;
}

}  // namespace platform
