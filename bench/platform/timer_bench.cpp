// Lateness of the 1 ms periodic timer against a bare clock_nanosleep loop measured the
// same way, and the CPU time the timer service uses. Usage: timer_bench [seconds]
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/TimerService.h"

namespace {

struct Stats {
    double median, p99, max;
    size_t ticks;
};

Stats Summarise(std::vector<int64_t> v) {
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return static_cast<double>(v[static_cast<size_t>(q * (v.size() - 1))]); };
    return {at(0.5), at(0.99), static_cast<double>(v.back()), v.size()};
}

// Lateness of every expected tick: the time from its due moment to the first callback
// after it (a tick skipped by a late wake-up counts with its full lateness).
Stats TimerService(int seconds) {
    std::vector<int64_t> lateness;
    lateness.reserve(seconds * 1000 + 100);
    std::atomic<bool> done{false};
    platform::Event finished;
    // The first timer starts the service's thread: do that before the clock is taken.
    platform::Event warm;
    platform::timers::StartOneShot(1, warm);
    platform::WaitOne(warm);
    int64_t start = platform::NowUs();
    int64_t nextK = 1;
    const int64_t total = seconds * 1000;
    uint32_t id = platform::timers::StartPeriodic(1, [&] {
        if (done) return;
        int64_t now = platform::NowUs();
        int64_t late = now - (start + nextK * 1000);
        lateness.push_back(std::max<int64_t>(late, 0));
        nextK = (now - start) / 1000 + 1;
        if (nextK > total) {
            done = true;
            finished.Set();
        }
    });
    platform::WaitOne(finished);
    platform::timers::Stop(id);
    return Summarise(lateness);
}

Stats BareLoop(int seconds) {
    std::vector<int64_t> lateness;
    lateness.reserve(seconds * 1000 + 100);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (int i = 0; i < seconds * 1000; ++i) {
        next.tv_nsec += 1'000'000;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        int64_t late = (now.tv_sec - next.tv_sec) * 1'000'000'000LL + (now.tv_nsec - next.tv_nsec);
        lateness.push_back(std::max<int64_t>(late / 1000, 0));
    }
    return Summarise(lateness);
}

void Print(const char* what, const Stats& s) {
    std::printf("%-26s ticks %6zu  lateness median %6.0f us  p99 %6.0f us  max %7.0f us\n", what, s.ticks,
                s.median, s.p99, s.max);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::printf("1 ms periodic wake-ups over %d s each\n", seconds);
    int64_t cpu0 = platform::timers::TimerThreadCpuUs();
    timespec w0{};
    clock_gettime(CLOCK_MONOTONIC, &w0);
    Stats timer = TimerService(seconds);
    timespec w1{};
    clock_gettime(CLOCK_MONOTONIC, &w1);
    int64_t cpu1 = platform::timers::TimerThreadCpuUs();
    Stats bare = BareLoop(seconds);
    Print("timer service (1 ms)", timer);
    Print("bare clock_nanosleep loop", bare);
    double wall = (w1.tv_sec - w0.tv_sec) + (w1.tv_nsec - w0.tv_nsec) / 1e9;
    std::printf("timer service CPU time: %.2f ms per second (%.2f %% of one core)\n",
                (cpu1 - cpu0) / 1000.0 / wall, (cpu1 - cpu0) / 1e4 / wall);
    return 0;
}
