// Events, waits, the program clock and simulated time. One lock guards all of them so
// that the simulated clock sees a consistent picture of who is blocked.
#include "platform/Scheduler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/Clock.h"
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
int g_participants = 0;
int g_blocked = 0;
std::vector<Waiter*> g_waiters;  // waits in simulated time
std::function<bool()> g_pump;
thread_local bool t_participant = false;

SimClock* g_clock = nullptr;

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

int64_t NowUs() {
    if (sched::SimActive()) {
        std::lock_guard<std::mutex> lk(g_lock);
        return g_simNowUs;
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - g_start)
        .count();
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
};

namespace {
int64_t NowUsLocked() {
    if (sched::SimActive()) return g_simNowUs;
    return std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - g_start).count();
}
}  // namespace

Event::Event(bool initiallySet) : set_(initiallySet) {}

void Event::SetPeriodic(int64_t periodUs) {
    std::lock_guard<std::mutex> lk(g_lock);
    periodUs_ = periodUs > 0 ? periodUs : 0;
    nextDueUs_ = NowUsLocked() + periodUs_;
    // Waiters recompute their wake-up time. Each is woken as a set would wake it, so it
    // counts as running until it waits again: the simulated clock must not move on with
    // the wake-up time the waiter had before.
    for (Waiter* w : waiters_) sched::Wake(*w);
    g_changed.notify_all();
}

Event::~Event() {
    if (periodUs_ > 0) timers::internal::ForgetEvent(this);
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
    auto realDeadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    const int64_t simTimeout = (sim && timeoutMs > 0) ? g_simNowUs + timeoutMs * 1000 : -1;
    // In simulated time the waiter's deadline is when the clock must wake it: its time-out
    // or the next tick of a periodic event it waits on.
    auto simWake = [&]() {
        int64_t p = nextPeriodic();
        if (simTimeout < 0) return p;
        return (p >= 0 && p < simTimeout) ? p : simTimeout;
    };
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
            if (p >= 0) until = std::min(until, g_start + std::chrono::microseconds(p));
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
        std::unique_lock<std::mutex> lk(g_lock);
        if (g_blocked < g_participants)
            g_changed.wait_for(lk, pump ? std::chrono::microseconds(200)
                                        : std::chrono::microseconds(10000));
        if (SteadyClock::now() > giveUp) return;
    }
}

void AdvanceInternal(int64_t targetUs, const std::function<bool()>& stop, bool allowPump) {
    for (;;) {
        SettleInternal(allowPump);
        if (stop && stop()) return;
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
            for (Waiter* w : g_waiters)
                if (w->deadlineUs >= 0 && !w->woken && w->deadlineUs <= g_simNowUs) sched::Wake(*w);
            now = g_simNowUs;
        }
        timers::internal::FireDue(now);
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
