// Events, waits, the program clock and simulated time. One lock guards all of them so
// that the simulated clock sees a consistent picture of who is blocked.
#include "platform/Scheduler.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/ClockScale.h"
#include "platform/Event.h"
#include "platform/TimerInternal.h"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;
const SteadyClock::time_point g_start = SteadyClock::now();

std::mutex g_lock;
std::condition_variable g_changed;  // wakes the advancing thread
std::atomic<bool> g_simActive{false};
int64_t g_simNowUs = 0;
// Changed under g_lock; atomic so that the advancing thread may look without it.
std::atomic<int> g_participants{0};
std::atomic<int> g_blocked{0};
std::vector<Waiter*> g_waiters;  // waits in simulated time
std::function<bool()> g_pump;
thread_local bool t_participant = false;

SimClock* g_clock = nullptr;

// Periodic events with an idle check, and whether the clock may pass their idle ticks.
// The idle-check lock is taken before g_lock, never under it.
std::mutex g_idleLock;
std::vector<Event*> g_idleEvents;
std::atomic<bool> g_skipIdle{true};
bool g_spin = false;  // set at Install: the process may run on more than one CPU
int64_t g_skippedTicks = 0;  // under g_lock

void SettleInternal(bool allowPump);
// Runs simulated time towards targetUs, through every deadline on the way, until stop()
// holds after a step. Called without g_lock held.
void AdvanceInternal(int64_t targetUs, const std::function<bool()>& stop, bool allowPump);

}  // namespace

namespace sched {

std::mutex& Lock() { return g_lock; }
bool SimActive() { return g_simActive.load(std::memory_order_acquire); }
int64_t SimNowUs() { return g_simNowUs; }

void EnterParticipant() { t_participant = true; }
void LeaveParticipant() {
    std::lock_guard<std::mutex> lk(g_lock);
    t_participant = false;
    --g_participants;
    g_changed.notify_all();
}
bool IsParticipant() { return t_participant; }

void BeginWait(Waiter& w) {
    if (!SimActive()) return;
    g_waiters.push_back(&w);
    g_changed.notify_all();
}
void EndWait(Waiter& w) {
    if (w.counted) {
        w.counted = false;
        --g_blocked;
    }
    auto it = std::find(g_waiters.begin(), g_waiters.end(), &w);
    if (it != g_waiters.end()) g_waiters.erase(it);
    g_changed.notify_all();
}
void Wake(Waiter& w) {
    w.woken = true;
    if (w.counted) {
        w.counted = false;
        --g_blocked;
    }
    w.cv.notify_one();
}
void NotifyChanged() { g_changed.notify_all(); }

// Called by Thread::Start on the creating thread, so the new thread counts before it runs.
void AddParticipant() {
    std::lock_guard<std::mutex> lk(g_lock);
    ++g_participants;
}

}  // namespace sched

// ---------------------------------------------------------------------------------------
// Program clock

namespace {
// Real time since the start, times the faster clock's factor.
int64_t RealProgramUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - g_start).count() *
           ClockScale();
}
// When a program time comes in real time.
SteadyClock::time_point RealAt(int64_t programUs) {
    return g_start + std::chrono::microseconds(ProgramToRealUs(programUs, ClockScale()));
}
}  // namespace

int64_t NowUs() {
    if (sched::SimActive()) {
        std::lock_guard<std::mutex> lk(g_lock);
        return g_simNowUs;
    }
    return RealProgramUs();
}

uint32_t NowMs() { return static_cast<uint32_t>(NowUs() / 1000); }

void SleepMs(uint32_t ms) { WaitAny(nullptr, 0, ms); }

// ---------------------------------------------------------------------------------------
// Events

struct EventAccess {
    // Under g_lock: a periodic event whose due time has come is set.
    static void Refresh(Event& e, int64_t nowUs) {
        if (e.periodUs_ <= 0 || nowUs < e.nextDueUs_) return;
        e.set_ = true;
        const int64_t late = nowUs - e.nextDueUs_;
        e.nextDueUs_ += e.periodUs_ * (late / e.periodUs_ + 1);  // skip the missed ticks
    }
    static int64_t NextDue(const Event& e) { return e.periodUs_ > 0 ? e.nextDueUs_ : -1; }
    // Under g_lock: a periodic event whose next tick is now or still to come, not set,
    // and waited on only by participants that are blocked.
    static bool Skippable(const Event& e, int64_t nowUs) {
        if (e.periodUs_ <= 0 || e.set_ || e.nextDueUs_ < nowUs || e.waiters_.empty()) return false;
        for (const Waiter* w : e.waiters_)
            if (w->woken || !w->counted) return false;
        return true;
    }
    // Under g_lock: the time up to which at most quiet ticks may be passed (the tick due
    // then is not).
    static int64_t QuietUntil(const Event& e, int64_t quiet) {
        if (quiet >= (INT64_MAX - e.nextDueUs_) / e.periodUs_) return INT64_MAX;
        return e.nextDueUs_ + quiet * e.periodUs_;
    }
    // Under g_lock: the ticks before untilUs are passed; the next one is the first at or
    // after it. Returns how many.
    static int64_t PassTicks(Event& e, int64_t untilUs) {
        if (e.nextDueUs_ >= untilUs) return 0;
        const int64_t n = (untilUs - e.nextDueUs_ + e.periodUs_ - 1) / e.periodUs_;
        e.nextDueUs_ += n * e.periodUs_;
        g_skippedTicks += n;
        return n;
    }
    static int64_t Quiet(const Event& e) { return e.quietTicks_ ? e.quietTicks_() : 0; }
    static void Passed(Event& e, int64_t n) {
        if (n > 0 && e.passTicks_) e.passTicks_(n);
    }
};

namespace {
// Under g_lock: when the simulated clock must wake the waiter: its time-out or the next
// tick of a periodic event it waits on; the ticks of the events in passed do not count.
int64_t SimWakeOf(const Waiter& w, const std::vector<Event*>* passed = nullptr) {
    int64_t next = w.timeoutUs;
    for (int i = 0; i < w.count; ++i) {
        if (passed && std::find(passed->begin(), passed->end(), w.events[i]) != passed->end()) continue;
        const int64_t d = EventAccess::NextDue(*w.events[i]);
        if (d >= 0 && (next < 0 || d < next)) next = d;
    }
    return next;
}
}  // namespace

namespace {
int64_t NowUsLocked() {
    if (sched::SimActive()) return g_simNowUs;
    return RealProgramUs();
}
}  // namespace

Event::Event(bool initiallySet) : set_(initiallySet) {}

void Event::SetPeriodic(int64_t periodUs) {
    std::lock_guard<std::mutex> lk(g_lock);
    periodUs_ = periodUs > 0 ? periodUs : 0;
    nextDueUs_ = NowUsLocked() + periodUs_;
    // Waiters recompute their wake-up time. Woken as by a set event, so that they no longer
    // count as blocked: the simulated clock must not move on before they have a deadline
    // for the new ticks (a thread already waiting when the timer starts would miss them).
    for (Waiter* w : waiters_) sched::Wake(*w);
    g_changed.notify_all();
}

Event::~Event() {
    if (periodUs_ > 0) timers::internal::ForgetEvent(this);
    if (quietTicks_) SetIdleCheck(nullptr);
}

void Event::SetIdleCheck(std::function<int64_t()> quiet, std::function<void(int64_t)> pass) {
    std::lock_guard<std::mutex> lk(g_idleLock);
    auto it = std::find(g_idleEvents.begin(), g_idleEvents.end(), this);
    if (quiet && it == g_idleEvents.end()) g_idleEvents.push_back(this);
    if (!quiet && it != g_idleEvents.end()) g_idleEvents.erase(it);
    quietTicks_ = std::move(quiet);
    passTicks_ = std::move(pass);
}


void Event::Set() {
    std::lock_guard<std::mutex> lk(g_lock);
    set_ = true;
    for (Waiter* w : waiters_) sched::Wake(*w);
}

void Event::Reset() {
    std::lock_guard<std::mutex> lk(g_lock);
    set_ = false;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> lk(g_lock);
    EventAccess::Refresh(const_cast<Event&>(*this), NowUsLocked());
    return set_;
}

int WaitAny(Event* const* events, int count, int64_t timeoutMs) {
    std::unique_lock<std::mutex> lk(g_lock);
    auto firstSet = [&]() {
        const int64_t now = NowUsLocked();
        for (int i = 0; i < count; ++i) {
            EventAccess::Refresh(*events[i], now);
            if (events[i]->set_) return i;
        }
        return -1;
    };
    // The earliest due time of the periodic events waited on, -1 when none.
    auto nextPeriodic = [&]() {
        int64_t next = -1;
        for (int i = 0; i < count; ++i) {
            int64_t d = EventAccess::NextDue(*events[i]);
            if (d >= 0 && (next < 0 || d < next)) next = d;
        }
        return next;
    };
    int found = firstSet();
    if (found >= 0) return found;
    if (timeoutMs == 0) return kWaitTimeout;

    bool sim = sched::SimActive();
    if (sim && !t_participant && timeoutMs > 0) {
        // A timed wait of a thread outside the simulation (the test thread, a UI thread
        // run by the test) drives simulated time itself, as a sleep in real time would
        // let time pass. It handles no messages meanwhile, like a real sleep.
        const int64_t deadline = g_simNowUs + timeoutMs * 1000;
        for (;;) {
            // Stop at every tick of a periodic event waited on, as a participant would.
            int64_t p = nextPeriodic();
            int64_t target = (p >= 0 && p < deadline) ? p : deadline;
            lk.unlock();
            AdvanceInternal(target, [&] {
                std::lock_guard<std::mutex> g(g_lock);
                return firstSet() >= 0;
            }, false);
            lk.lock();
            if (firstSet() >= 0 || g_simNowUs >= deadline || !sched::SimActive()) break;
        }
        found = firstSet();
        return found >= 0 ? found : kWaitTimeout;
    }

    Waiter w;
    for (int i = 0; i < count; ++i) events[i]->waiters_.push_back(&w);
    auto realDeadline =
        SteadyClock::now() + std::chrono::microseconds(ProgramToRealUs(timeoutMs * 1000, ClockScale()));
    const int64_t simTimeout = (sim && timeoutMs > 0) ? g_simNowUs + timeoutMs * 1000 : -1;
    w.events = events;
    w.count = count;
    w.timeoutUs = simTimeout;
    // In simulated time the waiter's deadline is when the clock must wake it: its time-out
    // or the next tick of a periodic event it waits on.
    auto simWake = [&]() { return SimWakeOf(w); };
    if (sim) w.deadlineUs = simWake();
    sched::BeginWait(w);

    for (;;) {
        found = firstSet();
        if (found >= 0) break;
        if (sim && !sched::SimActive()) {
            // The simulated clock was uninstalled: what is left of the wait goes on in
            // real time.
            sim = false;
            if (w.deadlineUs >= 0)
                realDeadline = SteadyClock::now() +
                               std::chrono::microseconds(std::max<int64_t>(0, w.deadlineUs - g_simNowUs));
        }
        if (sim) {
            if (simTimeout >= 0 && g_simNowUs >= simTimeout) break;
            w.deadlineUs = simWake();
        } else if (timeoutMs > 0 && SteadyClock::now() >= realDeadline) {
            break;
        }
        w.woken = false;
        if (sim && t_participant && !w.counted) {
            w.counted = true;
            ++g_blocked;
            g_changed.notify_all();
        }
        if (sim) {
            w.cv.wait(lk);
        } else {
            // Wake at the time-out or at the next tick of a periodic event, whichever
            // comes first.
            auto until = timeoutMs > 0 ? realDeadline : SteadyClock::time_point::max();
            int64_t p = nextPeriodic();
            if (p >= 0) until = std::min(until, RealAt(p));
            if (until == SteadyClock::time_point::max()) w.cv.wait(lk);
            else w.cv.wait_until(lk, until);
        }
    }

    sched::EndWait(w);
    for (int i = 0; i < count; ++i) {
        auto& ws = events[i]->waiters_;
        ws.erase(std::find(ws.begin(), ws.end(), &w));
    }
    return found;
}

// ---------------------------------------------------------------------------------------
// Simulated clock

SimClock& SimClock::Install() {
    timers::internal::Clear();
    std::lock_guard<std::mutex> lk(g_lock);
    if (!g_clock) g_clock = new SimClock();
    g_simNowUs = 1'000'000;  // start at 1 s, so that no time stamp is 0
    g_participants = 0;
    g_blocked = 0;
    g_waiters.clear();
    g_pump = nullptr;
    g_skipIdle.store(true);
    g_skippedTicks = 0;
    cpu_set_t cpus;
    g_spin = sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1;
    g_simActive.store(true, std::memory_order_release);
    return *g_clock;
}

void SimClock::Uninstall() {
    timers::internal::Clear();
    std::lock_guard<std::mutex> lk(g_lock);
    g_simActive.store(false, std::memory_order_release);
    g_pump = nullptr;
    // Waits still pending go on in real time.
    for (Waiter* w : g_waiters) sched::Wake(*w);
}

bool SimClock::Active() { return sched::SimActive(); }

void SimClock::SetSkipIdleTicks(bool on) { g_skipIdle.store(on); }
bool SimClock::SkipIdleTicks() const { return g_skipIdle.load(); }
int64_t SimClock::SkippedTicks() const {
    std::lock_guard<std::mutex> lk(g_lock);
    return g_skippedTicks;
}

SimClock& SimClock::Get() { return *g_clock; }

int64_t SimClock::NowUs() const {
    std::lock_guard<std::mutex> lk(g_lock);
    return g_simNowUs;
}

void SimClock::SetPump(std::function<bool()> pump) {
    std::lock_guard<std::mutex> lk(g_lock);
    g_pump = std::move(pump);
}

namespace {

void SettleInternal(bool allowPump) {
    // A real-time bound only against a thread stuck outside the platform's waits: the
    // test then fails on its own checks instead of hanging.
    const auto giveUp = SteadyClock::now() + std::chrono::seconds(60);
    for (;;) {
        std::function<bool()> pump;
        bool quiet;
        {
            std::lock_guard<std::mutex> lk(g_lock);
            if (allowPump) pump = g_pump;
            quiet = g_blocked >= g_participants;
        }
        if (pump && pump()) continue;  // handled UI work, which may wake others
        if (quiet) return;
        // A woken thread usually waits again within microseconds: looking a little while
        // before sleeping saves the advancing thread a wake-up on most steps (only with
        // another CPU to run that thread on).
        if (!pump && g_spin) {
            const auto until = SteadyClock::now() + std::chrono::microseconds(50);
            for (int spin = 1; g_blocked.load(std::memory_order_acquire) < g_participants.load(std::memory_order_acquire);
                 ++spin) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
                if (spin % 64 == 0 && SteadyClock::now() > until) break;
            }
            if (g_blocked.load(std::memory_order_acquire) >= g_participants.load(std::memory_order_acquire)) continue;
        } else if (!pump) {
            // On one CPU the woken thread runs only when this one gives way: yield to it
            // a few times rather than sleep and be woken again.
            for (int i = 0; i < 32 && g_blocked.load(std::memory_order_acquire) <
                                          g_participants.load(std::memory_order_acquire);
                 ++i)
                sched_yield();
            if (g_blocked.load(std::memory_order_acquire) >= g_participants.load(std::memory_order_acquire)) continue;
        }
        std::unique_lock<std::mutex> lk(g_lock);
        if (g_blocked < g_participants)
            g_changed.wait_for(lk, pump ? std::chrono::microseconds(200)
                                        : std::chrono::microseconds(10000));
        if (SteadyClock::now() > giveUp) return;
    }
}

// Every participant waits: nothing changes before the next deadline of a timer or a
// wait. The ticks of periodic events that their idle check calls quiet would wake their
// waiters only to count down until then, so they are passed at once, each event up to
// that deadline or its last quiet tick, and the waiters' counts are brought forward.
void PassIdleTicks(int64_t timerNextUs, int64_t targetUs) {
    std::lock_guard<std::mutex> idleLk(g_idleLock);
    if (g_idleEvents.empty()) return;
    struct Quiet {
        Event* e;
        int64_t ticks;
        int64_t passed = 0;
    };
    std::vector<Quiet> quiet;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        if (!sched::SimActive()) return;
        for (Event* e : g_idleEvents)
            if (EventAccess::Skippable(*e, g_simNowUs)) quiet.push_back({e, 0});
    }
    // The checks read the card, whose lock may be held by a thread that takes g_lock.
    for (Quiet& q : quiet) q.ticks = EventAccess::Quiet(*q.e);
    std::erase_if(quiet, [](const Quiet& q) { return q.ticks <= 0; });
    if (quiet.empty()) return;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        std::erase_if(quiet, [](const Quiet& q) { return !EventAccess::Skippable(*q.e, g_simNowUs); });
        std::vector<Event*> passing;
        for (const Quiet& q : quiet) passing.push_back(q.e);
        int64_t next = timerNextUs;
        for (Waiter* w : g_waiters) {
            if (w->woken) continue;
            const int64_t d = SimWakeOf(*w, &passing);
            if (d >= 0 && (next < 0 || d < next)) next = d;
        }
        // Nothing else is due up to the target: a quiet tick due at the target itself
        // passes as well, as it would find nothing to do there.
        if (next < 0 || next > targetUs) next = targetUs + 1;
        // A tick that is not quiet may change an input for the others: none passes it.
        for (const Quiet& q : quiet) next = std::min(next, EventAccess::QuietUntil(*q.e, q.ticks));
        for (Quiet& q : quiet) q.passed = EventAccess::PassTicks(*q.e, next);
        for (Waiter* w : g_waiters)
            if (!w->woken && w->deadlineUs >= 0) w->deadlineUs = SimWakeOf(*w);
    }
    for (const Quiet& q : quiet) EventAccess::Passed(*q.e, q.passed);
}

void AdvanceInternal(int64_t targetUs, const std::function<bool()>& stop, bool allowPump) {
    for (;;) {
        SettleInternal(allowPump);
        if (stop && stop()) return;
        if (g_skipIdle.load(std::memory_order_relaxed)) PassIdleTicks(timers::internal::EarliestDueUs(), targetUs);
        int64_t next = timers::internal::EarliestDueUs();
        int64_t now;
        {
            std::lock_guard<std::mutex> lk(g_lock);
            if (!sched::SimActive()) return;
            for (Waiter* w : g_waiters)
                if (w->deadlineUs >= 0 && !w->woken && (next < 0 || w->deadlineUs < next))
                    next = w->deadlineUs;
            if (next < 0 || next > targetUs) {
                if (targetUs > g_simNowUs) g_simNowUs = targetUs;
                break;
            }
            if (next > g_simNowUs) g_simNowUs = next;
            now = g_simNowUs;
        }
        // What is due now happens one at a time, each followed by a settle, in a fixed
        // order: the timers (earliest, then by id), then the waits in the order they
        // began. So a run on the simulated clock takes the same course every time,
        // whatever the threads' real timing.
        while (timers::internal::FireFirstDue(now)) SettleInternal(allowPump);
        // A quiet tick due now, after the timers, is passed too when no other wait is due.
        if (g_skipIdle.load(std::memory_order_relaxed)) PassIdleTicks(timers::internal::EarliestDueUs(), targetUs);
        for (;;) {
            bool woke = false;
            {
                std::lock_guard<std::mutex> lk(g_lock);
                for (Waiter* w : g_waiters)
                    if (w->deadlineUs >= 0 && !w->woken && w->deadlineUs <= now) {
                        sched::Wake(*w);
                        woke = true;
                        break;
                    }
            }
            if (!woke) break;
            SettleInternal(allowPump);
        }
    }
    SettleInternal(allowPump);
}

}  // namespace

void SimClock::Settle() { SettleInternal(true); }

void SimClock::AdvanceUs(int64_t us) {
    int64_t target;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        target = g_simNowUs + us;
    }
    AdvanceInternal(target, nullptr, true);
}

void SimClock::Advance(int64_t ms) { AdvanceUs(ms * 1000); }

bool SimClock::AdvanceUntil(const std::function<bool()>& pred, int64_t maxMs, int64_t stepMs) {
    Settle();
    if (pred()) return true;
    for (int64_t t = 0; t < maxMs; t += stepMs) {
        Advance(stepMs);
        if (pred()) return true;
    }
    return false;
}

}  // namespace platform
