/*
 * Checks events that stay set until reset, alone and in arrays, and the thread wrapper that runs a
 * callable. A time-out of 0 turns a wait into a poll. The waits without a time-out depend on
 * another thread's Set, so a lost wake-up hangs the test instead of failing it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Thread.h"

using namespace platform;

TEST(Event, ManualResetStaysSetUntilReset) {
    Event e;
    EXPECT_FALSE(e.IsSet());
    e.Set();
    EXPECT_TRUE(WaitOne(e, 0));
    EXPECT_TRUE(WaitOne(e, 0)) << "a wait must not consume a manual-reset event";
    e.Reset();
    EXPECT_FALSE(WaitOne(e, 0));
}

TEST(Event, WaitAnyReportsLowestSetIndex) {
    Event a, b, c;
    Event* evs[3] = {&a, &b, &c};
    EXPECT_EQ(WaitAny(evs, 3, 0), kWaitTimeout);
    c.Set();
    b.Set();
    EXPECT_EQ(WaitAny(evs, 3, 0), 1);
    b.Reset();
    EXPECT_EQ(WaitAny(evs, 3, 0), 2);
    a.Set();
    EXPECT_EQ(WaitAny(evs, 3, 0), 0);
}

TEST(Event, SetFromAnotherThreadWakesTheWaiter) {
    Event e0, e1;
    Event* evs[2] = {&e0, &e1};
    std::thread t([&] { e1.Set(); });
    // Set may come before or after this wait begins; the event stays set, so both orders give
    // index 1.
    EXPECT_EQ(WaitAny(evs, 2), 1);
    t.join();
}

TEST(Event, TimeoutInRealTime) {
    Event e;
    int64_t t0 = NowUs();
    EXPECT_FALSE(WaitOne(e, 20));
    EXPECT_GE(NowUs() - t0, 19000);
}

TEST(Thread, StartTwiceFailsAndJoinWaits) {
    Thread t;
    Event go;
    std::atomic<bool> ran{false};
    ASSERT_TRUE(t.Start([&] {
        WaitOne(go);
        ran = true;
    }));
    EXPECT_FALSE(t.Start([] {}));
    EXPECT_NE(t.Handle(), 0u);
    // Until here the thread is blocked on go, so the second Start meets a running thread; Join
    // before this Set would never return.
    go.Set();
    t.Join();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(t.Running());
}

TEST(Thread, HighestPriorityNeverFails) {
    Thread t;
    std::atomic<bool> ran{false};
    ASSERT_TRUE(t.Start([&] { ran = true; }, Priority::Highest));
    t.Join();
    EXPECT_TRUE(ran);  // granted or not, the thread runs
}
