// The faster clock: program time a whole factor faster than real time for readings, waits,
// timers and the scan's own periodic wait. Each case runs in a child process of its own,
// since the factor is set once for a process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/Clock.h"
#include "platform/ClockScale.h"
#include "platform/Event.h"
#include "platform/PeriodicWait.h"
#include "platform/TimerService.h"

namespace {

using RealClock = std::chrono::steady_clock;

[[noreturn]] void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "not so: %s\n", what);
        std::exit(1);
    }
    std::exit(0);
}

int64_t RealMs(RealClock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(RealClock::now() - since).count();
}

// Outside 1 to the highest factor nothing changes.
TEST(ClockScale, OnlyAWholeFactorFromOneToTheHighestIsTaken) {
    EXPECT_FALSE(platform::SetClockScale(0));
    EXPECT_FALSE(platform::SetClockScale(platform::kMaxClockScale + 1));
    EXPECT_EQ(platform::ClockScale(), 1);
}

// In the child: a wait's time-out (or a one-shot timer) of 5 s of program time at factor 50.
[[noreturn]] void WaitFiveSeconds(bool timer) {
    platform::SetClockScale(50);
    platform::Event never, fired;
    const uint32_t start = platform::NowMs();
    const auto realStart = RealClock::now();
    bool ok;
    if (timer) {
        platform::timers::StartOneShot(5000, fired);
        ok = platform::WaitOne(fired, 60000);
    } else {
        ok = !platform::WaitOne(never, 5000);
    }
    const uint32_t passed = platform::NowMs() - start;
    Check(ok && passed >= 5000 && passed < 60000 && RealMs(realStart) < 1000, timer ? "timer" : "wait");
}

// A wait's time-out and a one-shot timer come after their whole program time, never
// early, and in a fraction of it in real time (the bound is ten times what the factor
// gives, far from any speed the machine needs).
TEST(ClockScale, WaitsAndTimersRunOnProgramTime) {
    for (const bool timer : {false, true}) {
        SCOPED_TRACE(timer ? "a one-shot timer" : "a wait's time-out");
        EXPECT_EXIT(WaitFiveSeconds(timer), ::testing::ExitedWithCode(0), "");
    }
}

struct PeriodCase {
    int factor;
    int64_t realPeriodNs, ticks;
};

[[noreturn]] void CheckPeriod(const PeriodCase& c) {
    platform::SetClockScale(c.factor);
    const platform::PeriodicWait wait(1000);
    Check(wait.PeriodUs() == 1000 && wait.RealPeriodNs() == c.realPeriodNs && wait.TicksPerWait() == c.ticks,
          "periods");
}

// The scan's periodic wait: the program period shortened by the factor, but a thread is
// woken no more often than the floor; each wake-up then stands for several periods.
TEST(ClockScale, ThePeriodicWaitStandsForSeveralPeriodsAtTheFloor) {
    const PeriodCase cases[] = {{1, 1000000, 1}, {5, 200000, 1}, {10, 100000, 1}, {50, 100000, 5}, {100, 100000, 10}};
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EXIT(CheckPeriod(c), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
