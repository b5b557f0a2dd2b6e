// The simulator's operation steps are timed from the operation's start, so the whole
// operation lasts OpTime whatever each step's timer does. On the simulated clock time
// stands still between the test's advances, so each armed interval must be exactly the
// time left to that step's deadline: shorter fires early, longer adds up lateness.
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "sim/pgsim/StepClock.h"

namespace {

int argc = 1;
char name[] = "step_clock_test";
char* argv[] = {name, nullptr};

// The simulated clock for one test, and a step clock that reads it.
struct OnSimClock : ::testing::Test {
    OnSimClock() : sim(platform::SimClock::Install()) {}
    ~OnSimClock() override { platform::SimClock::Uninstall(); }
    QCoreApplication app{argc, argv};
    platform::SimClock& sim;
    QTimer timer;
    StepClock clock{timer, [] { return static_cast<qint64>(platform::NowUs()) * 1000; }};
};

TEST_F(OnSimClock, EachStepIsArmedForExactlyTheTimeLeftToItsDeadline) {
    EXPECT_EQ(timer.timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(timer.isSingleShot());
    // 1500 ms over 8 steps: the k-th step is due k * 187.5 ms after the start (rounded
    // up to the next whole millisecond, so that no step fires before its deadline).
    // Each step's timeout is handled a little late (lateness[k] ms after it was due): the
    // next interval must make up for it instead of adding it on.
    const int lateness[8] = {0, 3, 0, 17, 1, 0, 60, 0};
    const int64_t t0 = platform::NowUs();
    clock.Start(1500, 8);
    int64_t now = 0;  // ms since the start
    for (int k = 1; k <= 8; ++k) {
        const int64_t dueUs = 1500 * 1000 * k / 8;
        const int64_t want = (dueUs - now * 1000 + 999) / 1000;
        EXPECT_EQ(timer.interval(), want) << "step " << k;
        EXPECT_TRUE(timer.isActive()) << "step " << k;
        // The timer fires; the step is handled lateness[k-1] ms after that.
        sim.Advance(timer.interval() + lateness[k - 1]);
        now += timer.interval() + lateness[k - 1];
        ASSERT_EQ(platform::NowUs() - t0, now * 1000);
        if (k < 8) clock.Next();
    }
    EXPECT_EQ(now, 1500 + lateness[7]) << "the earlier steps' lateness did not add up";
}

TEST_F(OnSimClock, AStepHandledAfterTheNextDeadlineFiresAtOnce) {
    clock.Start(400, 4);  // steps due at 100, 200, 300, 400
    EXPECT_EQ(timer.interval(), 100);
    sim.Advance(250);  // the first step is handled after the second one's deadline
    clock.Next();
    EXPECT_EQ(timer.interval(), 0);
    clock.Next();  // the third step is still due at 300
    EXPECT_EQ(timer.interval(), 50);
}

struct WholeCase {
    int totalMs;
    int steps;
    int interval;  // the first step's interval, time standing still
};

class StepClockStart : public OnSimClock, public ::testing::WithParamInterface<WholeCase> {};

TEST_P(StepClockStart, ArmsTheFirstStepForItsShare) {
    clock.Start(GetParam().totalMs, GetParam().steps);
    EXPECT_EQ(timer.interval(), GetParam().interval);
    EXPECT_TRUE(timer.isActive());
}

INSTANTIATE_TEST_SUITE_P(Shares, StepClockStart,
                         ::testing::Values(WholeCase{0, 4, 0},       // no time: at once
                                           WholeCase{100, 0, 100},   // no steps counts as one
                                           WholeCase{100, -3, 100},  // and so do negative ones
                                           WholeCase{-50, 2, 0},     // negative time is none
                                           WholeCase{1000, 3, 334},  // 333.3 rounded up
                                           WholeCase{7, 7, 1}));

}  // namespace
