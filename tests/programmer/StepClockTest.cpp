// The simulator's operation steps are timed from the operation's start, so the whole
// operation lasts OpTime whatever each step's timer does.
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "sim/pgsim/StepClock.h"

namespace {

int argc = 1;
char name[] = "step_clock_test";
char* argv[] = {name, nullptr};

TEST(StepClock, EachStepIsArmedForItsShareOfTheWholeOperation) {
    QCoreApplication app(argc, argv);
    QTimer timer;
    StepClock clock(timer);
    EXPECT_EQ(timer.timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(timer.isSingleShot());
    // 1500 ms over 8 steps: the k-th step is due k * 187.5 ms after the start. Armed at
    // once one after the other, each interval is its deadline less the little time the
    // test itself took; a timer re-armed with OpTime / steps would give 187 every time.
    clock.Start(1500, 8);
    for (int k = 1; k <= 8; ++k) {
        const int due = (1500 * k + 7) / 8;
        EXPECT_LE(timer.interval(), due) << "step " << k;
        EXPECT_GE(timer.interval(), due - 100) << "step " << k;
        if (k < 8) clock.Next();
    }
}

TEST(StepClock, ZeroLengthAndNoStepsFireAtOnce) {
    QCoreApplication app(argc, argv);
    QTimer timer;
    StepClock clock(timer);
    clock.Start(0, 4);
    EXPECT_EQ(timer.interval(), 0);
    clock.Start(100, 0);  // no steps counts as one
    EXPECT_LE(timer.interval(), 100);
    EXPECT_GE(timer.interval(), 0);
}

}  // namespace
