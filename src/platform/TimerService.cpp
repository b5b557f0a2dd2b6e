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
    std::thread thread;
    bool threadStarted = false;
    std::atomic<int64_t> cpuUs{0};
};

Service& S() {
    static Service* s = new Service();  // never destroyed: timers may outlive statics
    return *s;
}

int64_t ThreadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1'000'000LL + ts.tv_nsec / 1000;
}

// Takes the callbacks due at nowUs out of the table, reschedules periodic ones.
std::vector<std::pair<uint32_t, Callback>> CollectDue(Service& s, int64_t nowUs) {
    std::vector<std::pair<uint32_t, Callback>> due;
    for (auto it = s.timers.begin(); it != s.timers.end();) {
        Timer& t = it->second;
        if (t.dueUs > nowUs) {
            ++it;
            continue;
        }
        due.emplace_back(it->first, t.cb);
        if (t.periodUs > 0) {
            // Skip missed ticks: the next tick is the first one after now.
            t.dueUs += t.periodUs;
            if (t.dueUs <= nowUs) t.dueUs = nowUs + t.periodUs - (nowUs - t.dueUs) % t.periodUs;
            ++it;
        } else {
            it = s.timers.erase(it);
        }
    }
    std::sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.first < b.first; });
    return due;
}

void RunDue(Service& s, std::unique_lock<std::mutex>& lk, int64_t nowUs) {
    auto due = CollectDue(s, nowUs);
    s.runner = std::this_thread::get_id();
    s.round.clear();
    for (auto& d : due) s.round.push_back(d.first);
    for (auto& [id, cb] : due) {
        // A timer stopped by an earlier callback of this round must not run.
        if (std::find(s.round.begin(), s.round.end(), id) == s.round.end()) continue;
        s.runningId = id;
        lk.unlock();
        cb();
        lk.lock();
        s.runningId = 0;
        s.doneCv.notify_all();
    }
    s.runner = {};
    s.round.clear();
}

void ThreadLoop() {
    Service& s = S();
    pthread_setname_np(pthread_self(), "timers");  // not the name of the thread that started it
    prctl(PR_SET_TIMERSLACK, 1UL);  // 1 ns slack: wake as close to the deadline as possible
    sched_param sp{};
    sp.sched_priority = sched_get_priority_max(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);  // quietly normal without rights
    std::unique_lock<std::mutex> lk(s.m);
    for (;;) {
        int64_t cpu0 = ThreadCpuUs();
        if (sched::SimActive()) {  // simulated time: the advancing thread fires timers
            s.cv.wait_for(lk, std::chrono::milliseconds(10));
            continue;
        }
        if (s.timers.empty()) {
            s.cpuUs += ThreadCpuUs() - cpu0;
            s.cv.wait(lk);
            continue;
        }
        int64_t earliest = INT64_MAX;
        for (auto& [id, t] : s.timers) earliest = std::min(earliest, t.dueUs);
        int64_t now = NowUs();
        if (earliest > now) {
            s.cpuUs += ThreadCpuUs() - cpu0;
            // Absolute deadline on the monotonic clock, like clock_nanosleep(TIMER_ABSTIME).
            s.cv.wait_for(lk, std::chrono::microseconds(earliest - now));
            continue;
        }
        RunDue(s, lk, now);
        s.cpuUs += ThreadCpuUs() - cpu0;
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
    if (sched::SimActive()) {
        std::lock_guard<std::mutex> g(sched::Lock());
        sched::NotifyChanged();
    }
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
    return StartPeriodic(periodMs, [&e] { e.Set(); });
}

uint32_t StartOneShot(uint32_t delayMs, Event& e) {
    return StartOneShot(delayMs, [&e] { e.Set(); });
}

bool Stop(uint32_t id) {
    if (id == 0) return false;
    Service& s = S();
    std::unique_lock<std::mutex> lk(s.m);
    bool known = s.timers.erase(id) > 0;
    auto r = std::find(s.round.begin(), s.round.end(), id);
    if (r != s.round.end()) s.round.erase(r);
    // Wait for a callback of this timer that is running now, unless we are inside it.
    while (s.runningId == id && s.runner != std::this_thread::get_id()) s.doneCv.wait(lk);
    return known;
}

int64_t TimerThreadCpuUs() { return S().cpuUs.load(); }

namespace internal {

int64_t EarliestDueUs() {
    Service& s = S();
    std::lock_guard<std::mutex> lk(s.m);
    int64_t earliest = -1;
    for (auto& [id, t] : s.timers)
        if (earliest < 0 || t.dueUs < earliest) earliest = t.dueUs;
    return earliest;
}

void FireDue(int64_t nowUs) {
    Service& s = S();
    std::unique_lock<std::mutex> lk(s.m);
    RunDue(s, lk, nowUs);
}

void Clear() {
    Service& s = S();
    std::lock_guard<std::mutex> lk(s.m);
    s.timers.clear();
}

}  // namespace internal
}  // namespace platform::timers
