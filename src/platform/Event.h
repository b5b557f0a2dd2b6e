#pragma once
// Manual-reset events and a wait over several of them, as on Windows: an event stays
// set until reset; WaitAny reports the lowest set index. Waits with a time-out run on
// the program clock, so they are simulated along with it.
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

struct Waiter;
enum class InPlace;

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

    // Simulated time only. quiet() tells how many of the next ticks of this periodic event
    // would do nothing for the thread waiting on it but count its own counts down, as
    // long as nothing else happens (0: the next tick matters; kAllTicks: none does); the
    // simulated clock may then pass up to that many (see SimClock::SetSkipIdleTicks), at
    // most up to the next deadline of anything else, and calls pass(n) to do to the
    // waiter's state what those n ticks would have done. Both run on the advancing thread
    // while every participant waits; they must not touch events or timers. Null removes
    // them; removing waits for a check that is running.
    static constexpr int64_t kAllTicks = INT64_MAX;
    void SetIdleCheck(std::function<int64_t()> quiet, std::function<void(int64_t)> pass = nullptr);

    // Simulated time only, while idle ticks are passed. work() does on the advancing thread
    // all that the thread waiting on this periodic event does for one tick; it must not
    // wait. When a tick falls due and the waiter has nothing else due or set, the clock
    // runs work() in the waiter's place and turn instead of waking it, so the tick costs no
    // hand-off to the waiting thread and back; events that work() sets wake the waiter as
    // usual. Null removes it; removing waits for a work that is running.
    void SetTickWork(std::function<void()> work);

private:
    friend struct EventAccess;  // the scheduler: waits, wake-ups and simulated time
    bool set_;
    int64_t periodUs_ = 0;
    int64_t nextDueUs_ = 0;
    bool passing_ = false;  // its idle ticks are being passed (under the scheduler's lock)
    std::vector<Waiter*> waiters_;
    std::function<int64_t()> quietTicks_;   // guarded by the idle-check lock
    std::function<void(int64_t)> passTicks_;
    std::function<void()> tickWork_;        // guarded by the idle-check lock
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

// The wait of a thread that polls: after each time-out it looks at something and, when
// the look finds nothing to do, waits the same way again. idleLook() tells, without
// changing anything, that the look after a time-out now would find nothing. On the
// simulated clock passing idle ticks such a time-out is passed without waking the
// thread: its wait goes on for another timeoutMs, as if it had looked and waited again.
// idleLook runs on the advancing thread while the thread waits (null: never idle).
// Otherwise the same as WaitAny(events, count, timeoutMs).
int WaitAnyPolling(Event* const* events, int count, int64_t timeoutMs, const std::function<bool()>* idleLook);

// What the clock did with a set event in a waiting thread's place (WaitAnyInPlace).
enum class InPlace {
    Wake,    // nothing: the thread takes the event itself
    Taken,   // the thread's work for it is done and the thread waits the same way again
    Resume,  // the work went as far as it may off the thread: the thread goes on from there
};
constexpr int kWaitResumed = -2;

// The wait of a thread whose work for its events the clock may do in its place. On the
// simulated clock with work in place switched on (SimClock::SetWorkInPlace) and idle
// ticks passed, when the thread's turn comes for a set event the advancing thread calls
// takeInPlace(index of the lowest set event) instead of waking it, acting as that thread
// (ActingThreadId). takeInPlace does what the thread would do with the event and after
// it, up to where the thread would wait again in this same wait (Taken), or stops before
// what must run on the thread itself (Resume: the wait returns kWaitResumed). It must not
// wait. Otherwise the same as WaitAny(events, count).
int WaitAnyInPlace(Event* const* events, int count, const std::function<InPlace(int)>* takeInPlace);

}  // namespace platform
