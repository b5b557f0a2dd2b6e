#pragma once
// The program clock and the simulated clock.
//
// Every wait and delay of the core goes through the platform layer, so that tests can
// replace real time with virtual time. In simulated mode time stands still until a test
// advances it; advancing moves to the next deadline (timer or wait time-out) only when
// every participating thread is blocked in a platform wait, so a whole device cycle runs
// in milliseconds and the same way every time.
#include <cstdint>
#include <functional>

namespace platform {

class Event;

// Milliseconds since program start (GetTickCount-like, wraps after 49 days).
uint32_t NowMs();
// Microseconds since program start, for lateness measurements.
int64_t NowUs();

// Sleeps on the program clock (simulated or real).
void SleepMs(uint32_t ms);

class SimClock {
public:
    // Switches the process to simulated time; call before any platform thread or timer
    // starts. Returns the clock. Uninstall returns to real time (all platform threads
    // and timers must be gone).
    static SimClock& Install();
    static void Uninstall();
    static bool Active();
    static SimClock& Get();

    // Runs virtual time forward by ms, stopping at every deadline on the way.
    void Advance(int64_t ms);
    void AdvanceUs(int64_t us);
    // Lets every participating thread run until all of them wait again; time stands still.
    void Settle();
    // Advances in steps of stepMs until pred() holds or maxMs have passed; true when it held.
    bool AdvanceUntil(const std::function<bool()>& pred, int64_t maxMs, int64_t stepMs = 1);

    int64_t NowUs() const;

    // Skipping idle ticks (on by default): when a periodic event's idle check holds (the
    // line controller's scan is settled and no input has changed), advancing passes its
    // ticks and goes straight to the next deadline of a timer or another wait, with the
    // same outcome as waking for every tick. Off: every tick wakes its waiter.
    // Install switches it on again.
    void SetSkipIdleTicks(bool on);
    bool SkipIdleTicks() const;
    // Ticks passed that way since Install.
    int64_t SkippedTicks() const;
    // Work in place (off by default; Install switches it off): while idle ticks are
    // passed, the clock may do the work of a thread waiting in WaitAnyInPlace for its set
    // events itself, in the thread's turn, instead of waking it. For callers whose
    // waiting threads' work may run on the clock's thread (the soak).
    void SetWorkInPlace(bool on);
    bool WorkInPlace() const;

    // Since Install: wake-ups of threads waiting on the simulated clock (each one a
    // hand-off to that thread and back), ticks the clock worked itself in a waiting
    // thread's place (Event::SetTickWork) and polling time-outs it passed (WaitAnyPolling).
    int64_t WakeUps() const;
    int64_t TicksRunByClock() const;
    int64_t LooksPassed() const;
    int64_t WorkDoneInPlace() const;  // events taken in a waiting thread's place

    // Called by Settle/Advance on the thread that advances, while it waits for the
    // participants: the UI queue installs one that handles pending messages when the
    // advancing thread is the UI thread (and returns true if it handled any). With ready
    // (the queue's pending event) the pump takes its turn as a UI thread of its own
    // waiting on that event would: after the threads woken before the message came.
    // Without it, the advancing thread pumps first whenever it waits for the others.
    void SetPump(std::function<bool()> pump, Event* ready = nullptr);

private:
    SimClock() = default;
};

}  // namespace platform
