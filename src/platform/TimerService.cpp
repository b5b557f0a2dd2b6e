// The timer service: one thread (real time) or the advancing thread (simulated time)
// runs the callbacks of due timers.
#include "platform/TimerService.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "platform/ClockScale.h"
#include "platform/Event.h"
#include "platform/Scheduler.h"
#include "platform/TimerInternal.h"
#include "platform/Trace.h"

namespace platform::timers {
namespace {

struct Timer {
    int64_t dueUs;
    int64_t periodUs;  // 0 for a one-shot
    Callback cb;
};

struct Service {
    std::mutex m;
    std::condition_variable cv;        // wakes the timer thread
    std::condition_variable doneCv;    // Stop waits for a running callback
    std::map<uint32_t, Timer> timers;
    uint32_t nextId = 1;
    uint32_t runningId = 0;            // callback running now (0 none)
    std::thread::id runner;            // thread running callbacks
    std::vector<uint32_t> round;       // ids collected for the round being run
    std::map<uint32_t, Event*> periodicEvents;  // periodic timers that are events themselves
    std::thread thread;
    bool threadStarted = false;
    std::atomic<bool> haveCpuClock{false};
    clockid_t cpuClock{};  // the timer thread's CPU-time clock, read on demand
};

Service& S() {
    static Service* s = new Service();  // never destroyed: timers may outlive statics
    return *s;
}

// A timer that has come due: a periodic one is rescheduled, a one-shot goes.
std::map<uint32_t, Timer>::iterator Rearm(Service& s, std::map<uint32_t, Timer>::iterator it, int64_t nowUs) {
    Timer& t = it->second;
    if (t.periodUs <= 0) return s.timers.erase(it);
    // Skip missed ticks: the next tick is the first one after now.
    t.dueUs += t.periodUs;
    if (t.dueUs <= nowUs) t.dueUs = nowUs + t.periodUs - (nowUs - t.dueUs) % t.periodUs;
    return std::next(it);
}

// Takes the callbacks due at nowUs out of the table, reschedules periodic ones.
std::vector<std::pair<uint32_t, Callback>> CollectDue(Service& s, int64_t nowUs) {
    std::vector<std::pair<uint32_t, Callback>> due;
    for (auto it = s.timers.begin(); it != s.timers.end();) {
        if (it->second.dueUs > nowUs) {
            ++it;
            continue;
        }
        due.emplace_back(it->first, it->second.cb);
        it = Rearm(s, it, nowUs);
    }
    std::sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.first < b.first; });
    return due;
}

// Runs one callback outside the lock; Stop waits on doneCv for the one that runs.
void RunUnlocked(Service& s, std::unique_lock<std::mutex>& lk, uint32_t id, const Callback& cb) {
    s.runningId = id;
    lk.unlock();
    cb();
    lk.lock();
    s.runningId = 0;
    s.doneCv.notify_all();
}

void RunDue(Service& s, std::unique_lock<std::mutex>& lk, int64_t nowUs) {
    auto due = CollectDue(s, nowUs);
    s.runner = std::this_thread::get_id();
    s.round.clear();
    for (auto& d : due) s.round.push_back(d.first);
    for (auto& [id, cb] : due) {
        // A timer stopped by an earlier callback of this round must not run.
        if (std::find(s.round.begin(), s.round.end(), id) == s.round.end()) continue;
        RunUnlocked(s, lk, id, cb);
    }
    s.runner = {};
    s.round.clear();
}

void ThreadLoop() {
    Service& s = S();
    pthread_setname_np(pthread_self(), "timers");  // not the name of the thread that started it
    prctl(PR_SET_TIMERSLACK, 1UL);
    if (pthread_getcpuclockid(pthread_self(), &s.cpuClock) == 0) s.haveCpuClock = true;  // 1 ns slack: wake as close to the deadline as possible
    sched_param sp{};
    sp.sched_priority = sched_get_priority_max(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);  // quietly normal without rights
    std::unique_lock<std::mutex> lk(s.m);
    for (;;) {
        if (sched::SimActive()) {  // simulated time: the advancing thread fires timers
            s.cv.wait_for(lk, std::chrono::milliseconds(10));
            continue;
        }
        if (s.timers.empty()) {
            s.cv.wait(lk);
            continue;
        }
        int64_t earliest = INT64_MAX;
        for (auto& [id, t] : s.timers) earliest = std::min(earliest, t.dueUs);
        int64_t now = NowUs();
        if (earliest > now) {
            // Absolute deadline on the monotonic clock, like clock_nanosleep(TIMER_ABSTIME).
            s.cv.wait_for(lk, std::chrono::microseconds(ProgramToRealUs(earliest - now, ClockScale())));
            continue;
        }
        RunDue(s, lk, now);
    }
}

uint32_t Add(int64_t delayUs, int64_t periodUs, Callback cb) {
    Service& s = S();
    std::unique_lock<std::mutex> lk(s.m);
    if (!sched::SimActive() && !s.threadStarted) {
        s.thread = std::thread(ThreadLoop);
        s.thread.detach();
        s.threadStarted = true;
    }
    uint32_t id = s.nextId++;
    if (s.nextId == 0) s.nextId = 1;
    int64_t now = NowUs();
    s.timers[id] = Timer{now + delayUs, periodUs, std::move(cb)};
    s.cv.notify_all();
    return id;
}

}  // namespace

bool GetResolutionRange(uint32_t& minMs, uint32_t& maxMs) {
    minMs = 1;
    maxMs = 1000000;
    return true;
}

uint32_t StartPeriodic(uint32_t periodMs, Callback cb) {
    if (periodMs == 0) return 0;
    return Add(int64_t{periodMs} * 1000, int64_t{periodMs} * 1000, std::move(cb));
}

uint32_t StartOneShot(uint32_t delayMs, Callback cb) {
    return Add(int64_t{delayMs} * 1000, 0, std::move(cb));
}

uint32_t StartPeriodic(uint32_t periodMs, Event& e) {
    if (periodMs == 0) return 0;
    Service& s = S();
    uint32_t id;
    {
        std::lock_guard<std::mutex> lk(s.m);
        id = s.nextId++;
        if (s.nextId == 0) s.nextId = 1;
        s.periodicEvents[id] = &e;
    }
    // The event ticks by itself: its waiter wakes at the period, no timer thread between.
    e.SetPeriodic(int64_t{periodMs} * 1000);
    return id;
}

uint32_t StartOneShot(uint32_t delayMs, Event& e) {
    return StartOneShot(delayMs, [&e] { e.Set(); });
}

bool Stop(uint32_t id) {
    if (id == 0) return false;
    Service& s = S();
    std::unique_lock<std::mutex> lk(s.m);
    if (auto pe = s.periodicEvents.find(id); pe != s.periodicEvents.end()) {
        Event* e = pe->second;
        s.periodicEvents.erase(pe);
        lk.unlock();
        e->SetPeriodic(0);
        return true;
    }
    bool known = s.timers.erase(id) > 0;
    auto r = std::find(s.round.begin(), s.round.end(), id);
    if (r != s.round.end()) s.round.erase(r);
    // Wait for a callback of this timer that is running now, unless we are inside it.
    while (s.runningId == id && s.runner != std::this_thread::get_id()) s.doneCv.wait(lk);
    return known;
}

size_t Count() {
    Service& s = S();
    std::lock_guard<std::mutex> lk(s.m);
    return s.timers.size() + s.periodicEvents.size();
}

int64_t TimerThreadCpuUs() {
    Service& s = S();
    timespec ts{};
    if (!s.haveCpuClock || clock_gettime(s.cpuClock, &ts) != 0) return 0;
    return ts.tv_sec * 1'000'000LL + ts.tv_nsec / 1000;
}

namespace internal {

int64_t EarliestDueUs() {
    Service& s = S();
    std::lock_guard<std::mutex> lk(s.m);
    int64_t earliest = -1;
    for (auto& [id, t] : s.timers)
        if (earliest < 0 || t.dueUs < earliest) earliest = t.dueUs;
    return earliest;
}

bool FireFirstDue(int64_t nowUs) {
    Service& s = S();
    std::unique_lock<std::mutex> lk(s.m);
    auto first = s.timers.end();
    for (auto it = s.timers.begin(); it != s.timers.end(); ++it)  // by id: ties keep the lowest
        if (it->second.dueUs <= nowUs && (first == s.timers.end() || it->second.dueUs < first->second.dueUs))
            first = it;
    if (first == s.timers.end()) return false;
    const uint32_t id = first->first;
    Callback cb = first->second.cb;
    Rearm(s, first, nowUs);
    s.runner = std::this_thread::get_id();
    s.round.assign(1, id);
    RunUnlocked(s, lk, id, cb);
    s.runner = {};
    s.round.clear();
    return true;
}

void ForgetEvent(const Event* e) {
    Service& s = S();
    std::lock_guard<std::mutex> lk(s.m);
    for (auto it = s.periodicEvents.begin(); it != s.periodicEvents.end();)
        it = it->second == e ? s.periodicEvents.erase(it) : std::next(it);
}

void Clear() {
    Service& s = S();
    std::vector<Event*> events;
    {
        std::lock_guard<std::mutex> lk(s.m);
        s.timers.clear();
        for (auto& [id, e] : s.periodicEvents) events.push_back(e);
        s.periodicEvents.clear();
    }
    for (Event* e : events) e->SetPeriodic(0);
}

}  // namespace internal
}  // namespace platform::timers
