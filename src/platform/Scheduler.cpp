// Events, waits, the program clock and simulated time. One lock guards all of them so
// that the simulated clock sees a consistent picture of who is blocked.
#include "platform/Scheduler.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <deque>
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
std::atomic<bool> g_simActive{false};
// Written under g_lock; atomic so that the program clock reads it without.
std::atomic<int64_t> g_simNowUs{0};
// Changed under g_lock; atomic so that the advancing thread may look without it.
std::atomic<int> g_participants{0};
std::atomic<int> g_blocked{0};
std::vector<Waiter*> g_waiters;  // waits in simulated time
std::function<bool()> g_pump;
thread_local bool t_participant = false;
// A pump with a ready event takes its turn as a thread waiting on that event would.
Waiter g_pumpWaiter;
Event* g_pumpEvents[1] = {nullptr};
bool g_pumpInTurn = false;

// Simulated time runs one thread at a time. The thread that has the turn (a participant,
// or the advancing thread) wakes others into a queue, and when it waits itself it hands
// the turn straight to the first of them, or, when every participant waits, to the
// advancing thread: each hand-off is one switch between two threads, and nobody wakes
// only to find the lock taken or the others still busy. Under g_lock.
std::deque<Waiter*> g_turns;
// Who has the turn: the mark of the thread it was handed to, or null for the advancing
// thread (or nobody). Only that thread hands it on: the advancing thread, woken early (its
// sleep is bounded in real time), must not give a turn while another thread still runs
// in its own. Under g_lock.
thread_local const char t_turnMark = 0;
const void* g_turnHolder = nullptr;
bool HoldsTurn() { return g_turnHolder == nullptr || g_turnHolder == &t_turnMark; }
std::atomic<uint32_t> g_advancerPark{0};  // raised when every participant waits
std::atomic<int> g_advancersAsleep{0};  // about to sleep on g_advancerPark, or asleep
int64_t g_wakeUps = 0;
int64_t g_ticksRunByClock = 0;
int64_t g_looksPassed = 0;
int64_t g_workDoneInPlace = 0;
std::atomic<bool> g_workInPlace{false};
thread_local int t_advancing = 0;  // inside Advance or Settle
// The thread whose work the advancing thread does in its place (WaitAnyInPlace), if any.
thread_local std::thread::id t_actingFor{};

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

// The kernel's wait on a word: sleeps while it holds seen (or until the time-out).
void ParkOn(std::atomic<uint32_t>& word, uint32_t seen, const timespec* timeout = nullptr) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, timeout, nullptr, 0);
}
void Unpark(std::atomic<uint32_t>& word, int n) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, n, nullptr, nullptr, 0);
}

// Who to wake once g_lock is released. A waiter's word may be gone by then (its wait
// ended): waking an address that nobody sleeps on does nothing, and a wait that wakes for
// nothing looks again and sleeps on.
struct HandOff {
    std::atomic<uint32_t>* waiter = nullptr;
    bool advancers = false;
    void Do() const {
        if (waiter) Unpark(*waiter, 1);
        if (advancers) Unpark(g_advancerPark, INT_MAX);
    }
};

// Under g_lock.
bool Quiet() { return g_blocked >= g_participants; }
// True when an advancing thread may be asleep and needs the kernel's wake-up: it counts
// itself before it looks at the word a last time, this bumps the word before it looks at
// the count, so one of the two sees the other (both in one total order).
bool WakeAdvancers() {
    g_advancerPark.fetch_add(1, std::memory_order_seq_cst);
    return g_advancersAsleep.load(std::memory_order_seq_cst) > 0;
}
// Under g_lock: the thread that had the turn waits now. The first woken participant gets
// the turn, or, when none is waiting for it and every participant waits, the advancing
// thread.
// The pump's turn (SetPump with a ready event) is taken by the advancing thread in its
// settle: another thread that meets it first wakes the advancing thread; the advancing
// thread itself, when it may not pump now (a wait of its own), passes over it.
HandOff PassTurn(bool passOverPump = false) {
    HandOff h;
    // A thread that runs without the turn (a new one, or one woken from outside the turns)
    // leaves the waiting turns to the thread that has it.
    if (!HoldsTurn()) return h;
    g_turnHolder = nullptr;
    for (auto it = g_turns.begin(); it != g_turns.end(); ++it) {
        Waiter* w = *it;
        if (w == &g_pumpWaiter) {
            if (passOverPump) continue;
            h.advancers = WakeAdvancers();
            return h;
        }
        g_turns.erase(it);
        w->queued = false;
        w->park.fetch_add(1, std::memory_order_release);
        h.waiter = &w->park;
        g_turnHolder = w->owner;
        ++g_wakeUps;
        return h;
    }
    if (Quiet()) h.advancers = WakeAdvancers();
    return h;
}
bool HasPump() {
    std::lock_guard<std::mutex> lk(g_lock);
    return static_cast<bool>(g_pump);
}
// Under g_lock: no turn waits to be given but, when it may not run now, the pump's.
bool NoTurnsLeft(bool pumpMayRun) {
    return g_turns.empty() || (!pumpMayRun && g_turns.size() == 1 && g_turns.front() == &g_pumpWaiter);
}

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
    HandOff h;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        t_participant = false;
        --g_participants;
        h = PassTurn();
    }
    h.Do();
}
bool IsParticipant() { return t_participant; }

void BeginWait(Waiter& w) {
    if (!SimActive()) return;
    g_waiters.push_back(&w);
}
void EndWait(Waiter& w) {
    if (w.counted) {
        w.counted = false;
        --g_blocked;
    }
    auto it = std::find(g_waiters.begin(), g_waiters.end(), &w);
    if (it != g_waiters.end()) g_waiters.erase(it);
}
void Wake(Waiter& w) {
    w.woken = true;
    if (w.counted) {
        w.counted = false;
        --g_blocked;
    }
    if (w.queued) return;
    if (w.turns && SimActive() && (t_participant || t_advancing > 0)) {
        // Its turn comes when this thread waits.
        w.queued = true;
        g_turns.push_back(&w);
        return;
    }
    if (w.parked) {
        ++g_wakeUps;
        w.park.fetch_add(1, std::memory_order_release);
        Unpark(w.park, 1);
    } else {
        w.cv.notify_one();
    }
}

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
    if (sched::SimActive()) return g_simNowUs.load(std::memory_order_acquire);
    return RealProgramUs();
}

uint32_t NowMs() { return static_cast<uint32_t>(NowUs() / 1000); }

void SleepMs(uint32_t ms) { WaitAny(nullptr, 0, ms); }

// ---------------------------------------------------------------------------------------
// Events

struct EventAccess {
    // WaitAny, WaitAnyPolling and WaitAnyInPlace.
    static int Wait(Event* const* events, int count, int64_t timeoutMs, const std::function<bool()>* idleLook,
                    const std::function<InPlace(int)>* takeInPlace);
    // Under g_lock: a periodic event whose due time has come is set.
    static void Refresh(Event& e, int64_t nowUs) {
        if (e.periodUs_ <= 0 || nowUs < e.nextDueUs_) return;
        e.set_ = true;
        const int64_t late = nowUs - e.nextDueUs_;
        e.nextDueUs_ += e.periodUs_ * (late / e.periodUs_ + 1);  // skip the missed ticks
    }
    static int64_t NextDue(const Event& e) { return e.periodUs_ > 0 ? e.nextDueUs_ : -1; }
    static bool Passing(const Event& e) { return e.passing_; }
    static bool IsSetLocked(const Event& e) { return e.set_; }
    static void AddWaiter(Event& e, Waiter* w) { e.waiters_.push_back(w); }
    static void RemoveWaiter(Event& e, Waiter* w) {
        auto it = std::find(e.waiters_.begin(), e.waiters_.end(), w);
        if (it != e.waiters_.end()) e.waiters_.erase(it);
    }
    // Under g_lock: the lowest set event of a waiter, -1 when none.
    static int FirstSet(const Waiter& w) {
        for (int i = 0; i < w.count; ++i)
            if (w.events[i]->set_) return i;
        return -1;
    }
    static const std::vector<Waiter*>& Waiters(const Event& e) { return e.waiters_; }
    static void SetPassing(Event& e, bool on) { e.passing_ = on; }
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
    // Under g_lock and the idle-check lock: the event whose tick the clock may work in
    // the waiter's place: a blocked participant's only due or set event, a periodic one
    // with tick work, and no time-out due.
    static Event* TickForClock(const Waiter& w, int64_t nowUs) {
        if (!w.participant || !w.counted || w.woken || w.queued) return nullptr;
        if (w.timeoutUs >= 0 && w.timeoutUs <= nowUs) return nullptr;
        Event* due = nullptr;
        for (int i = 0; i < w.count; ++i) {
            Event* e = w.events[i];
            if (e->set_) return nullptr;
            if (e->periodUs_ > 0 && e->nextDueUs_ <= nowUs) {
                if (due || !e->tickWork_ || e->waiters_.size() != 1) return nullptr;
                due = e;
            }
        }
        return due;
    }
    // Under g_lock: whether the clock may take the look of a polling wait due by its
    // time-out in the waiter's place: a blocked participant with nothing set or due.
    static bool LookForClock(const Waiter& w, int64_t nowUs) {
        if (!w.idleLook || !w.participant || !w.counted || w.woken || w.queued) return false;
        if (w.timeoutUs < 0 || w.timeoutUs > nowUs) return false;
        for (int i = 0; i < w.count; ++i) {
            const Event* e = w.events[i];
            if (e->set_ || (e->periodUs_ > 0 && e->nextDueUs_ <= nowUs)) return false;
        }
        return true;
    }
    // Under g_lock: the tick due now is taken without setting the event (as Refresh
    // would, then the waiter's reset).
    static void TakeTick(Event& e, int64_t nowUs) {
        const int64_t late = nowUs - e.nextDueUs_;
        e.nextDueUs_ += e.periodUs_ * (late / e.periodUs_ + 1);
    }
    // Under the idle-check lock, not g_lock.
    static void WorkTick(Event& e) { e.tickWork_(); }
    static void MoveToEnd(Event& e, Waiter* w) {
        auto& ws = e.waiters_;
        auto it = std::find(ws.begin(), ws.end(), w);
        if (it != ws.end()) std::rotate(it, it + 1, ws.end());
    }
    static int64_t Quiet(const Event& e) { return e.quietTicks_ ? e.quietTicks_() : 0; }
    static void Passed(Event& e, int64_t n) {
        if (n > 0 && e.passTicks_) e.passTicks_(n);
    }
};

namespace {
// Under g_lock: when the simulated clock must wake the waiter: its time-out or the next
// tick of a periodic event it waits on; withoutPassing: the ticks of the events whose idle
// ticks are being passed do not count.
int64_t SimWakeOf(const Waiter& w, bool withoutPassing = false) {
    int64_t next = w.timeoutUs;
    for (int i = 0; i < w.count; ++i) {
        if (withoutPassing && EventAccess::Passing(*w.events[i])) continue;
        const int64_t d = EventAccess::NextDue(*w.events[i]);
        if (d >= 0 && (next < 0 || d < next)) next = d;
    }
    return next;
}
}  // namespace

namespace {
// Under g_lock: a waiter whose tick the clock worked goes last among the waits and
// among the waiters of its events, as it would by waking and waiting again.
void RequeueWait(Waiter& w) {
    auto it = std::find(g_waiters.begin(), g_waiters.end(), &w);
    if (it != g_waiters.end()) std::rotate(it, it + 1, g_waiters.end());
    for (int i = 0; i < w.count; ++i) EventAccess::MoveToEnd(*w.events[i], &w);
    w.deadlineUs = SimWakeOf(w);
}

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
}

Event::~Event() {
    if (periodUs_ > 0) timers::internal::ForgetEvent(this);
    if (quietTicks_) SetIdleCheck(nullptr);
    if (tickWork_) SetTickWork(nullptr);
}

void Event::SetIdleCheck(std::function<int64_t()> quiet, std::function<void(int64_t)> pass) {
    std::lock_guard<std::mutex> lk(g_idleLock);
    auto it = std::find(g_idleEvents.begin(), g_idleEvents.end(), this);
    if (quiet && it == g_idleEvents.end()) g_idleEvents.push_back(this);
    if (!quiet && it != g_idleEvents.end()) g_idleEvents.erase(it);
    quietTicks_ = std::move(quiet);
    passTicks_ = std::move(pass);
}

void Event::SetTickWork(std::function<void()> work) {
    std::lock_guard<std::mutex> lk(g_idleLock);
    tickWork_ = std::move(work);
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

std::thread::id ActingThreadId() {
    return t_actingFor != std::thread::id{} ? t_actingFor : std::this_thread::get_id();
}

int WaitAny(Event* const* events, int count, int64_t timeoutMs) {
    return EventAccess::Wait(events, count, timeoutMs, nullptr, nullptr);
}

int WaitAnyPolling(Event* const* events, int count, int64_t timeoutMs, const std::function<bool()>* idleLook) {
    return EventAccess::Wait(events, count, timeoutMs, idleLook, nullptr);
}

int WaitAnyInPlace(Event* const* events, int count, const std::function<InPlace(int)>* takeInPlace) {
    return EventAccess::Wait(events, count, kInfinite, nullptr, takeInPlace);
}

int EventAccess::Wait(Event* const* events, int count, int64_t timeoutMs, const std::function<bool()>* idleLook,
                      const std::function<InPlace(int)>* takeInPlace) {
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
    w.participant = sim && t_participant;
    w.owner = &t_turnMark;
    w.turns = sim && (t_participant || t_advancing > 0);
    if (simTimeout >= 0 && idleLook && *idleLook) {
        w.idleLook = idleLook;
        w.periodUs = timeoutMs * 1000;
    }
    if (w.participant && takeInPlace && *takeInPlace) {
        w.takeInPlace = takeInPlace;
        w.thread = std::this_thread::get_id();
    }
    // In simulated time the waiter's deadline is when the clock must wake it: its time-out
    // or the next tick of a periodic event it waits on.
    auto simWake = [&]() { return SimWakeOf(w); };
    if (sim) w.deadlineUs = simWake();
    sched::BeginWait(w);

    bool hasTurn = true;  // this thread runs now: when it sleeps, it hands the turn on
    for (;;) {
        // A woken waiter waiting for its turn stays asleep until it has it, and one whose
        // look the clock is taking until the clock is done with it.
        if (!w.queued && !w.looking) {
            if (w.resumed) {
                w.resumed = false;
                found = kWaitResumed;
                break;
            }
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
                // (The clock moves the time-out on for each look it passes.)
                if (w.timeoutUs >= 0 && g_simNowUs >= w.timeoutUs) break;
                w.deadlineUs = simWake();
            } else if (timeoutMs > 0 && SteadyClock::now() >= realDeadline) {
                break;
            }
            w.woken = false;
            if (sim && t_participant && !w.counted) {
                w.counted = true;
                ++g_blocked;
            }
        }
        if (sim) {
            const HandOff h = hasTurn ? PassTurn(t_advancing > 0) : HandOff{};
            hasTurn = false;
            const uint32_t seen = w.park.load(std::memory_order_acquire);
            w.parked = true;
            lk.unlock();
            h.Do();
            ParkOn(w.park, seen);
            lk.lock();
            w.parked = false;
            // Woken and not waiting for a turn: this thread has it (a wake for nothing
            // leaves it asleep without one).
            if (w.woken && !w.queued) {
                hasTurn = true;
                w.ownTurn = false;
            }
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
    g_simNowUs.store(1'000'000);  // start at 1 s, so that no time stamp is 0
    g_participants = 0;
    g_blocked = 0;
    g_waiters.clear();
    g_pump = nullptr;
    g_pumpInTurn = false;
    g_skipIdle.store(true);
    g_skippedTicks = 0;
    g_turns.clear();
    g_turnHolder = nullptr;
    g_wakeUps = 0;
    g_ticksRunByClock = 0;
    g_looksPassed = 0;
    g_workDoneInPlace = 0;
    g_workInPlace.store(false);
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
    if (g_pumpInTurn) {
        EventAccess::RemoveWaiter(*g_pumpEvents[0], &g_pumpWaiter);
        g_pumpInTurn = false;
    }
    // Waits still pending go on in real time.
    for (Waiter* w : g_waiters) {
        w->queued = false;
        w->woken = true;
        if (w->counted) {
            w->counted = false;
            --g_blocked;
        }
        w->park.fetch_add(1, std::memory_order_release);
        Unpark(w->park, 1);
        w->cv.notify_one();
    }
    g_turns.clear();
    g_turnHolder = nullptr;
    WakeAdvancers();
    Unpark(g_advancerPark, INT_MAX);
}

bool SimClock::Active() { return sched::SimActive(); }

void SimClock::SetSkipIdleTicks(bool on) { g_skipIdle.store(on); }
bool SimClock::SkipIdleTicks() const { return g_skipIdle.load(); }
int64_t SimClock::SkippedTicks() const {
    std::lock_guard<std::mutex> lk(g_lock);
    return g_skippedTicks;
}

int64_t SimClock::WakeUps() const {
    std::lock_guard<std::mutex> lk(g_lock);
    return g_wakeUps;
}
int64_t SimClock::TicksRunByClock() const {
    std::lock_guard<std::mutex> lk(g_lock);
    return g_ticksRunByClock;
}
int64_t SimClock::LooksPassed() const {
    std::lock_guard<std::mutex> lk(g_lock);
    return g_looksPassed;
}
int64_t SimClock::WorkDoneInPlace() const {
    std::lock_guard<std::mutex> lk(g_lock);
    return g_workDoneInPlace;
}
void SimClock::SetWorkInPlace(bool on) { g_workInPlace.store(on); }
bool SimClock::WorkInPlace() const { return g_workInPlace.load(); }

SimClock& SimClock::Get() { return *g_clock; }

int64_t SimClock::NowUs() const {
    std::lock_guard<std::mutex> lk(g_lock);
    return g_simNowUs;
}

void SimClock::SetPump(std::function<bool()> pump, Event* ready) {
    std::lock_guard<std::mutex> lk(g_lock);
    if (g_pumpInTurn) {
        EventAccess::RemoveWaiter(*g_pumpEvents[0], &g_pumpWaiter);
        auto it = std::find(g_turns.begin(), g_turns.end(), &g_pumpWaiter);
        if (it != g_turns.end()) g_turns.erase(it);
        g_pumpInTurn = false;
    }
    g_pump = std::move(pump);
    if (g_pump && ready) {
        g_pumpEvents[0] = ready;
        g_pumpWaiter.events = g_pumpEvents;
        g_pumpWaiter.count = 1;
        g_pumpWaiter.turns = true;
        g_pumpWaiter.queued = false;
        g_pumpWaiter.woken = EventAccess::IsSetLocked(*ready);  // work already waiting
        EventAccess::AddWaiter(*ready, &g_pumpWaiter);
        g_pumpInTurn = true;
    }
}

namespace {

// Under g_lock: whether the clock may take the set event of a waiter whose turn has come
// in its place (and which).
bool InPlaceNow(const Waiter& w, int* index) {
    if (!w.takeInPlace || !w.participant || w.resumed || w.ownTurn) return false;
    if (!g_workInPlace.load(std::memory_order_relaxed) || !g_skipIdle.load(std::memory_order_relaxed)) return false;
    *index = EventAccess::FirstSet(w);
    return *index >= 0;
}

// The clock takes the waiter's event in its place, acting as its thread, and the events
// that this work sets for the waiter itself, which it would take at once. Then the waiter
// waits again, or goes on itself before anyone its work woke.
void DoInPlace(Waiter& w, int index) {
    for (;;) {
        t_actingFor = w.thread;
        const InPlace r = (*w.takeInPlace)(index);
        t_actingFor = {};
        std::unique_lock<std::mutex> lk(g_lock);
        w.looking = false;
        auto it = std::find(g_turns.begin(), g_turns.end(), &w);
        if (it != g_turns.end()) {
            g_turns.erase(it);
            w.queued = false;
        }
        if (r != InPlace::Wake) ++g_workDoneInPlace;
        if (r == InPlace::Taken) {
            index = EventAccess::FirstSet(w);
            if (index >= 0) {
                w.looking = true;
                continue;
            }
            w.woken = false;
            if (!w.counted) {
                w.counted = true;
                ++g_blocked;
            }
            RequeueWait(w);
            return;
        }
        if (r == InPlace::Resume) w.resumed = true;
        w.ownTurn = true;
        w.woken = true;
        w.queued = true;
        g_turns.push_front(&w);
        return;
    }
}

// While the advancing thread moves the clock, the wake-ups it makes wait for their turn.
struct Advancing {
    Advancing() { ++t_advancing; }
    ~Advancing() { --t_advancing; }
};

void SettleInternal(bool allowPump) {
    Advancing advancing;
    // A real-time bound only against a thread stuck outside the platform's waits: the
    // test then fails on its own checks instead of hanging. Taken at the first sleep.
    SteadyClock::time_point giveUp{};
    for (;;) {
        std::function<bool()> pump;  // copied only to be called
        HandOff h;
        uint32_t seen = 0;
        Waiter* inPlace = nullptr;
        int index = -1;
        bool pumpNow = false;
        {
            std::unique_lock<std::mutex> lk(g_lock);
            const bool pumping = allowPump && g_pump;
            const bool inTurn = pumping && g_pumpInTurn;
            if (pumping && !inTurn) {
                // A pump without a turn of its own handles what is pending first.
                pump = g_pump;
                lk.unlock();
                if (pump()) continue;  // handled UI work, which may wake others
                lk.lock();
            }
            // Another thread has the turn: it hands it on (or back) when it waits.
            const bool mine = HoldsTurn();
            if (!mine) {
                seen = g_advancerPark.load(std::memory_order_acquire);
            } else if (inTurn) {
                // The pump's turn: woken from outside the turns, or first in them.
                if (g_pumpWaiter.woken && !g_pumpWaiter.queued) {
                    pumpNow = true;
                } else if (!g_turns.empty() && g_turns.front() == &g_pumpWaiter) {
                    g_turns.pop_front();
                    pumpNow = true;
                }
                // While it pumps, its own wake-ups are its own: no turn for them.
                if (pumpNow) {
                    g_pumpWaiter.queued = true;
                    pump = g_pump;
                }
            }
            if (mine && !pumpNow) {
                if (NoTurnsLeft(inTurn) && Quiet()) {
                    g_turnHolder = nullptr;
                    return;
                }
                if (!g_turns.empty() && InPlaceNow(*g_turns.front(), &index)) {
                    inPlace = g_turns.front();
                    g_turns.pop_front();
                    inPlace->queued = false;
                    inPlace->looking = true;
                } else {
                    h = PassTurn(true);
                    seen = g_advancerPark.load(std::memory_order_acquire);
                }
            }
        }
        if (pumpNow) {
            // As the UI thread on a thread of its own would: handles what is queued, and
            // what comes meanwhile, before it waits again.
            do {
                pump();
            } while (g_pumpEvents[0]->IsSet());
            std::lock_guard<std::mutex> lk(g_lock);
            g_pumpWaiter.queued = false;
            g_pumpWaiter.woken = false;
            continue;
        }
        if (inPlace) {
            DoInPlace(*inPlace, index);
            continue;
        }
        h.Do();
        if (giveUp == SteadyClock::time_point{}) giveUp = SteadyClock::now() + std::chrono::seconds(60);
        // With another CPU to run the others on, look a little while before sleeping: a
        // woken thread usually waits again within microseconds.
        if (g_spin) {
            const auto until = SteadyClock::now() + std::chrono::microseconds(50);
            for (int spin = 1; g_advancerPark.load(std::memory_order_acquire) == seen; ++spin) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
                if (spin % 64 == 0 && SteadyClock::now() > until) break;
            }
        }
        // The last participant to wait wakes this thread; with a pump it also looks for UI
        // work now and then.
        timespec slice{0, allowPump && HasPump() ? 200'000 : 10'000'000};
        g_advancersAsleep.fetch_add(1, std::memory_order_seq_cst);
        if (g_advancerPark.load(std::memory_order_seq_cst) == seen) ParkOn(g_advancerPark, seen, &slice);
        g_advancersAsleep.fetch_sub(1, std::memory_order_relaxed);
        if (SteadyClock::now() > giveUp) return;
    }
}

// Every participant waits: nothing changes before the next deadline of a timer or a
// wait. The ticks of periodic events that their idle check calls quiet would wake their
// waiters only to count down until then, so they are passed at once, each event up to
// that deadline or its last quiet tick, and the waiters' counts are brought forward.
// Under g_lock: the time up to which the idle ticks of the events in quiet may be passed:
// the next deadline of a timer or of another wait (past the target: the target itself,
// as a quiet tick due there would find nothing to do either).
// A waiter on none of those events wakes at its deadline.
template <typename Quiets>
int64_t PassingBound(const Quiets& quiet, int64_t timerNextUs, int64_t targetUs) {
    for (const auto& q : quiet) {
        EventAccess::SetPassing(*q.e, true);
        for (Waiter* w : EventAccess::Waiters(*q.e)) w->onPassing = true;
    }
    int64_t next = timerNextUs;
    for (Waiter* w : g_waiters) {
        if (w->woken) continue;
        const int64_t d = w->onPassing ? SimWakeOf(*w, true) : w->deadlineUs;
        if (d >= 0 && (next < 0 || d < next)) next = d;
    }
    for (const auto& q : quiet) {
        EventAccess::SetPassing(*q.e, false);
        for (Waiter* w : EventAccess::Waiters(*q.e)) w->onPassing = false;
    }
    if (next < 0 || next > targetUs) next = targetUs + 1;
    return next;
}

void PassIdleTicks(int64_t timerNextUs, int64_t targetUs) {
    std::lock_guard<std::mutex> idleLk(g_idleLock);
    if (g_idleEvents.empty()) return;
    struct Quiet {
        Event* e;
        int64_t ticks;
        int64_t passed = 0;
    };
    // Kept from call to call (under the idle-check lock): no allocation per deadline.
    static std::vector<Quiet> quiet;
    quiet.clear();
    {
        std::lock_guard<std::mutex> lk(g_lock);
        if (!sched::SimActive()) return;
        for (Event* e : g_idleEvents)
            if (EventAccess::Skippable(*e, g_simNowUs)) quiet.push_back({e, 0});
        if (quiet.empty()) return;
        // A tick already due at the next deadline has nothing before it to pass: no check.
        const int64_t bound = PassingBound(quiet, timerNextUs, targetUs);
        std::erase_if(quiet, [bound](const Quiet& q) { return EventAccess::NextDue(*q.e) >= bound; });
        if (quiet.empty()) return;
    }
    // The checks read the card, whose lock may be held by a thread that takes g_lock.
    for (Quiet& q : quiet) q.ticks = EventAccess::Quiet(*q.e);
    std::erase_if(quiet, [](const Quiet& q) { return q.ticks <= 0; });
    if (quiet.empty()) return;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        std::erase_if(quiet, [](const Quiet& q) { return !EventAccess::Skippable(*q.e, g_simNowUs); });
        int64_t next = PassingBound(quiet, timerNextUs, targetUs);
        // A tick that is not quiet may change an input for the others: none passes it.
        for (const Quiet& q : quiet) next = std::min(next, EventAccess::QuietUntil(*q.e, q.ticks));
        for (Quiet& q : quiet) q.passed = EventAccess::PassTicks(*q.e, next);
        for (Waiter* w : g_waiters)
            if (!w->woken && w->deadlineUs >= 0) w->deadlineUs = SimWakeOf(*w);
    }
    for (const Quiet& q : quiet) EventAccess::Passed(*q.e, q.passed);
}

// The first of the waits due now, in the order they began: the clock does the tick's work
// or takes the look in the waiter's place and turn where it may (passing idle ticks),
// else wakes the waiter. The checks, the work and the look run under the idle-check lock,
// so that removing a tick's work waits for it. False when no wait is due.
bool DoFirstDueWait(int64_t now) {
    const bool inPlace = g_skipIdle.load(std::memory_order_relaxed);
    std::unique_lock<std::mutex> idleLk(g_idleLock, std::defer_lock);
    if (inPlace) idleLk.lock();
    Waiter* due = nullptr;
    Event* tick = nullptr;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        for (Waiter* w : g_waiters)
            if (w->deadlineUs >= 0 && !w->woken && w->deadlineUs <= now) {
                due = w;
                break;
            }
        if (!due) return false;
        if (inPlace) tick = EventAccess::TickForClock(*due, now);
        if (tick) {
            EventAccess::TakeTick(*tick, now);
            RequeueWait(*due);  // as if the waiter had woken and waited again
            ++g_ticksRunByClock;
        } else if (inPlace && EventAccess::LookForClock(*due, now)) {
            due->looking = true;
        } else {
            sched::Wake(*due);
            return true;
        }
    }
    if (tick) {
        EventAccess::WorkTick(*tick);
        // A waiter that its own tick woke goes first: it would have gone on running after
        // the tick, before the threads its tick woke.
        std::lock_guard<std::mutex> lk(g_lock);
        auto it = std::find(g_turns.begin(), g_turns.end(), due);
        if (it != g_turns.end()) std::rotate(g_turns.begin(), it, it + 1);
        return true;
    }
    // The look reads what the waiting thread would read (the card among it): not under g_lock.
    const bool idle = (*due->idleLook)();
    std::lock_guard<std::mutex> lk(g_lock);
    due->looking = false;
    if (!due->woken) {
        if (idle) {
            // As if the thread had looked, found nothing and waited again.
            due->timeoutUs = now + due->periodUs;
            RequeueWait(*due);
            ++g_looksPassed;
        } else {
            sched::Wake(*due);
        }
    } else if (due->parked && !due->queued) {
        // Woken meanwhile from outside: its wait ends now that the look is over, in its turn.
        g_turnHolder = due->owner;
        due->park.fetch_add(1, std::memory_order_release);
        Unpark(due->park, 1);
    }
    return true;
}

void AdvanceInternal(int64_t targetUs, const std::function<bool()>& stop, bool allowPump) {
    Advancing advancing;
    for (;;) {
        SettleInternal(allowPump);
        if (stop && stop()) return;
        // (Passing idle ticks touches no timer.)
        int64_t next = timers::internal::EarliestDueUs();
        if (g_skipIdle.load(std::memory_order_relaxed)) PassIdleTicks(next, targetUs);
        int64_t now;
        {
            std::lock_guard<std::mutex> lk(g_lock);
            if (!sched::SimActive()) return;
            for (Waiter* w : g_waiters)
                if (w->deadlineUs >= 0 && !w->woken && (next < 0 || w->deadlineUs < next))
                    next = w->deadlineUs;
            if (next < 0 || next > targetUs) {
                if (targetUs > g_simNowUs) g_simNowUs.store(targetUs, std::memory_order_release);
                break;
            }
            if (next > g_simNowUs) g_simNowUs.store(next, std::memory_order_release);
            now = g_simNowUs;
        }
        // What is due now happens one at a time, each followed by a settle, in a fixed
        // order: the timers (earliest, then by id), then the waits in the order they
        // began. So a run on the simulated clock takes the same course every time,
        // whatever the threads' real timing.
        while (timers::internal::FireFirstDue(now)) SettleInternal(allowPump);
        // A quiet tick due now, after the timers, is passed too when no other wait is due.
        if (g_skipIdle.load(std::memory_order_relaxed)) PassIdleTicks(timers::internal::EarliestDueUs(), targetUs);
        while (DoFirstDueWait(now)) SettleInternal(allowPump);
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
