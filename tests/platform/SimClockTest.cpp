#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Thread.h"
#include "platform/TimerService.h"
#include "platform/UiQueue.h"

using namespace platform;

class SimClockTest : public ::testing::Test {
protected:
    void SetUp() override { clock = &SimClock::Install(); }
    void TearDown() override { SimClock::Uninstall(); }
    SimClock* clock = nullptr;
};

TEST_F(SimClockTest, TimeStandsStillUntilAdvanced) {
    uint32_t t0 = NowMs();
    EXPECT_EQ(NowMs(), t0);
    clock->Advance(250);
    EXPECT_EQ(NowMs(), t0 + 250);
}

TEST_F(SimClockTest, OneShotFiresAtItsDeadlineOnly) {
    Event e;
    uint32_t id = timers::StartOneShot(300, e);
    EXPECT_NE(id, 0u);
    clock->Advance(299);
    EXPECT_FALSE(e.IsSet());
    clock->Advance(1);
    EXPECT_TRUE(e.IsSet());
    EXPECT_FALSE(timers::Stop(id)) << "a finished one-shot is unknown";
}

TEST_F(SimClockTest, PeriodicTimerTicksEveryPeriodAndStops) {
    std::atomic<int> ticks{0};
    uint32_t id = timers::StartPeriodic(1, [&] { ++ticks; });
    clock->Advance(1000);
    EXPECT_EQ(ticks, 1000);
    EXPECT_TRUE(timers::Stop(id));
    clock->Advance(10);
    EXPECT_EQ(ticks, 1000);
}

TEST_F(SimClockTest, TimerIdsAreNonZeroAndDistinct) {
    uint32_t a = timers::StartOneShot(5, [] {});
    uint32_t b = timers::StartOneShot(5, [] {});
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(timers::Stop(a));
    EXPECT_FALSE(timers::Stop(a));
}

// A worker that sleeps in a loop: every step happens at an exact virtual time.
TEST_F(SimClockTest, WorkerSleepsRunOnVirtualTime) {
    std::vector<uint32_t> stamps;
    Thread t;
    t.Start([&] {
        for (int i = 0; i < 5; ++i) {
            SleepMs(100);
            stamps.push_back(NowMs());
        }
    });
    uint32_t t0 = NowMs();
    clock->Advance(1000);
    t.Join();
    ASSERT_EQ(stamps.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(stamps[i], t0 + 100 * (i + 1));
}

// A chain through several threads and timers: a worker waits on an event that a timer
// sets, then starts a one-shot for a second worker. Time moves on only when both wait.
TEST_F(SimClockTest, ChainsAcrossThreadsAreDeterministic) {
    Event tick, done;
    std::atomic<uint32_t> doneAt{0};
    Thread a, b;
    Event handOver;
    a.Start([&] {
        WaitOne(tick);
        timers::StartOneShot(40, handOver);
    });
    b.Start([&] {
        WaitOne(handOver);
        doneAt = NowMs();
        done.Set();
    });
    uint32_t t0 = NowMs();
    timers::StartOneShot(10, tick);
    clock->Advance(100);
    EXPECT_TRUE(done.IsSet());
    EXPECT_EQ(doneAt.load(), t0 + 50);
    a.Join();
    b.Join();
}

TEST_F(SimClockTest, WaitTimeoutsAreVirtual) {
    Event never;
    std::atomic<int> result{99};
    std::atomic<uint32_t> at{0};
    Thread t;
    t.Start([&] {
        result = WaitOne(never, 3000) ? 0 : kWaitTimeout;
        at = NowMs();
    });
    uint32_t t0 = NowMs();
    clock->Advance(2999);
    EXPECT_EQ(result, 99);
    clock->Advance(1);
    t.Join();
    EXPECT_EQ(result, kWaitTimeout);
    EXPECT_EQ(at.load(), t0 + 3000);
}

TEST_F(SimClockTest, AdvanceUntilStopsWhenThePredicateHolds) {
    Event e;
    timers::StartOneShot(1234, e);
    uint32_t t0 = NowMs();
    EXPECT_TRUE(clock->AdvanceUntil([&] { return e.IsSet(); }, 5000));
    EXPECT_EQ(NowMs(), t0 + 1234);
    EXPECT_FALSE(clock->AdvanceUntil([] { return false; }, 50, 10));
}

// A timed wait on a thread outside the simulation (a test thread acting as the UI thread)
// drives simulated time itself: nobody else would.
TEST(SimClockDriving, SleepOnANonParticipantThreadEnds) {
    SimClock::Install();
    uint32_t t0 = NowMs();
    SleepMs(100);
    EXPECT_EQ(NowMs(), t0 + 100);
    SimClock::Uninstall();
}

TEST(SimClockDriving, NonParticipantWaitEndsWhenAWorkerSetsItsEvent) {
    SimClock::Install();
    Event e;
    Thread t;
    t.Start([&] {
        SleepMs(30);
        e.Set();
    });
    uint32_t t0 = NowMs();
    EXPECT_TRUE(WaitOne(e, 1000));
    EXPECT_EQ(NowMs(), t0 + 30);
    t.Join();
    SimClock::Uninstall();
}

TEST(SimClockDriving, UninstallLetsPendingWaitsGoOnInRealTime) {
    SimClock::Install();
    std::atomic<bool> done{false};
    Thread t;
    t.Start([&] {
        SleepMs(20);
        done = true;
    });
    SimClock::Get().Settle();
    SimClock::Uninstall();
    t.Join();  // ends in about 20 ms of real time
    EXPECT_TRUE(done);
}

// A periodic timer on an event: the event sets itself each period and stays set until
// reset; a worker that resets and waits sees every tick exactly once.
TEST_F(SimClockTest, PeriodicEventTicksWithoutATimerThread) {
    Event tick, stop;
    std::vector<uint32_t> stamps;
    Thread t;
    t.Start([&] {
        Event* evs[2] = {&stop, &tick};
        while (WaitAny(evs, 2) == 1) {
            tick.Reset();
            stamps.push_back(NowMs());
        }
    });
    uint32_t t0 = NowMs();
    uint32_t id = timers::StartPeriodic(1, tick);
    clock->Advance(10);
    EXPECT_TRUE(timers::Stop(id));
    clock->Advance(10);
    stop.Set();
    t.Join();
    ASSERT_EQ(stamps.size(), 10u);
    for (size_t i = 0; i < stamps.size(); ++i) EXPECT_EQ(stamps[i], t0 + 1 + i);
}

// The same with the worker already blocked on the event when the timer starts: the clock
// must not run past the first tick before the worker has taken its new wake-up time.
TEST_F(SimClockTest, PeriodicEventStartedUnderAWaitingWorkerTicksEveryPeriod) {
    Event tick, stop;
    std::vector<uint32_t> stamps;
    Thread t;
    t.Start([&] {
        Event* evs[2] = {&stop, &tick};
        while (WaitAny(evs, 2) == 1) {
            tick.Reset();
            stamps.push_back(NowMs());
        }
    });
    clock->Settle();  // the worker waits, with no deadline yet
    uint32_t t0 = NowMs();
    uint32_t id = timers::StartPeriodic(1, tick);
    clock->Advance(5);
    EXPECT_TRUE(timers::Stop(id));
    clock->Advance(5);
    stop.Set();
    t.Join();
    ASSERT_EQ(stamps.size(), 5u);
    for (size_t i = 0; i < stamps.size(); ++i) EXPECT_EQ(stamps[i], t0 + 1 + i);
}

TEST(PeriodicEvent, RealTimeTicksAndStops) {
    Event tick;
    uint32_t id = timers::StartPeriodic(2, tick);
    int ticks = 0;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(WaitOne(tick, 1000));
        tick.Reset();
        ++ticks;
    }
    EXPECT_TRUE(timers::Stop(id));
    EXPECT_FALSE(WaitOne(tick, 20));
    EXPECT_EQ(ticks, 5);
}

// Passing idle ticks: a worker waits on a 1 ms periodic event and counts down from 10 on
// every tick, noting the time whenever it reaches 0. Its idle check calls the ticks
// before that quiet; a timer 35 ms in makes every tick matter (an input changed). Each
// case gives the same notes and the same count of ticks, woken or passed, as waking for
// every tick; only the wake-ups differ.
namespace {

struct SkipCase {
    const char* name;
    bool skip;
    bool countsDown;    // false: every tick is quiet (a settled scan)
    bool changeAt35;    // a one-shot at 35 ms ends the quiet
    int wakes;          // tick wake-ups in 100 ms
};

std::ostream& operator<<(std::ostream& os, const SkipCase& c) { return os << c.name; }

class IdleTicks : public SimClockTest, public ::testing::WithParamInterface<SkipCase> {};

const SkipCase kSkipCases[] = {
    {"EveryTickWithoutSkipping", false, true, false, 100},
    {"SettledPassesEveryTick", true, false, false, 0},
    {"CountingDownWakesOnlyForTheLastTick", true, true, false, 10},
    // From 35 ms on every tick wakes: 35..100, and the countdown's 3 before it.
    {"AChangeEndsTheQuiet", true, true, true, 66 + 3},
};

}  // namespace

TEST_P(IdleTicks, GiveTheSameCourseAsEveryTick) {
    const SkipCase& c = GetParam();
    clock->SetSkipIdleTicks(c.skip);
    Event tick, stop;
    std::atomic<int> countdown{10}, wakes{0};
    std::atomic<int64_t> passed{0};
    std::atomic<bool> changed{false};
    std::vector<uint32_t> notes;
    const uint32_t t0 = NowMs();
    tick.SetIdleCheck(
        [&]() -> int64_t {
            if (changed) return 0;
            return c.countsDown ? countdown - 1 : Event::kAllTicks;
        },
        [&](int64_t n) {
            passed += n;
            if (c.countsDown) countdown -= static_cast<int>(n);
        });
    Thread worker;
    worker.Start([&] {
        Event* evs[2] = {&stop, &tick};
        while (WaitAny(evs, 2) == 1) {
            tick.Reset();
            ++wakes;
            if (c.countsDown && --countdown == 0) {
                countdown = 10;
                notes.push_back(NowMs() - t0);
            }
        }
    });
    const uint32_t id = timers::StartPeriodic(1, tick);
    if (c.changeAt35) timers::StartOneShot(35, [&] { changed = true; });
    clock->Advance(100);
    EXPECT_EQ(wakes.load(), c.wakes);
    EXPECT_EQ(wakes + passed, 100);
    if (c.countsDown) {
        std::vector<uint32_t> every10;
        for (uint32_t t = 10; t <= 100; t += 10) every10.push_back(t);
        EXPECT_EQ(notes, every10);
    }
    EXPECT_EQ(clock->SkippedTicks(), passed.load());
    stop.Set();
    worker.Join();
    timers::Stop(id);
    tick.SetIdleCheck(nullptr);
}

INSTANTIATE_TEST_SUITE_P(SimClock, IdleTicks, ::testing::ValuesIn(kSkipCases),
                         [](const ::testing::TestParamInfo<SkipCase>& i) { return std::string(i.param.name); });

// One thread at a time: a worker that wakes others goes on alone until it waits itself;
// then the woken run one after the other, in the order they were woken.
TEST_F(SimClockTest, WokenThreadsRunWhenTheWakerWaitsInTheOrderWoken) {
    Event go, forB, forC, stop;
    std::mutex lock;
    std::vector<std::string> log;
    auto note = [&](const char* what) {
        std::lock_guard<std::mutex> lk(lock);
        log.push_back(what);
    };
    std::atomic<int> ranBeforeAWaited{0};
    std::atomic<bool> aWaits{false};
    Thread a, b, c;
    auto woken = [&](Event& mine, const char* name) {
        return [&, name] {
            Event* evs[2] = {&stop, &mine};
            while (WaitAny(evs, 2) == 1) {
                mine.Reset();
                if (!aWaits) ++ranBeforeAWaited;
                note(name);
            }
        };
    };
    b.Start(woken(forB, "B"));
    c.Start(woken(forC, "C"));
    a.Start([&] {
        WaitOne(go);
        forC.Set();
        forB.Set();
        // Offered the processor, the woken threads still do not run: they wait for their turn.
        for (int i = 0; i < 100; ++i) std::this_thread::yield();
        note("A");
        aWaits = true;
        WaitOne(stop);
    });
    timers::StartOneShot(10, go);
    clock->Advance(20);
    EXPECT_EQ(ranBeforeAWaited.load(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "C", "B"}));
    stop.Set();
    a.Join();
    b.Join();
    c.Join();
}

// A thread with the turn keeps it however long it runs in real time: the clock's own
// sleep ends now and then (it is bounded in real time), and then it must not hand a turn
// to a woken thread, nor take the pump's, while the waker still runs. Case: the waker runs
// for 50 ms of real time (far beyond the clock's sleep slice) before it waits, with the
// pump's turn queued behind the woken worker or not.
class LongTurn : public SimClockTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LongTurn, StaysWithTheWakerUntilItWaits) {
    const bool withPump = GetParam();
    UiQueue queue;
    queue.BindToCurrentThread();
    UiQueue::SetCurrent(&queue);
    if (withPump) clock->SetPump([&] { return queue.ProcessPending() > 0; }, &queue.Pending());
    std::mutex lock;
    std::vector<std::string> order;
    auto note = [&](const char* what) {
        std::lock_guard<std::mutex> lk(lock);
        order.push_back(what);
    };
    struct Target : MessageTarget {
        std::function<void()> on;
        intptr_t OnMessage(const Message&) override {
            on();
            return 0;
        }
    } target;
    target.on = [&] { note("ui"); };
    Event go, forB, stop;
    Thread a, b;
    b.Start([&] {
        Event* evs[2] = {&stop, &forB};
        while (WaitAny(evs, 2) == 1) {
            forB.Reset();
            note("B");
        }
    });
    a.Start([&] {
        WaitOne(go);
        forB.Set();
        if (withPump) queue.Post(&target, 1);
        // Busy in real time, without waiting on the clock (bounded by the same time).
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
        note("A");
        WaitOne(stop);
    });
    timers::StartOneShot(10, go);
    clock->Advance(20);
    if (withPump) EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "ui"}));
    else EXPECT_EQ(order, (std::vector<std::string>{"A", "B"}));
    stop.Set();
    a.Join();
    b.Join();
    if (withPump) clock->SetPump(nullptr);
    UiQueue::SetCurrent(nullptr);
}

INSTANTIATE_TEST_SUITE_P(SimClock, LongTurn, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "WithPump" : "WithoutPump");
                         });

// A tick whose work the clock does itself: a worker waits on a 1 ms periodic event and
// counts its ticks; every tenth sets an event that wakes the worker to note the time.
// Worked by the clock or woken for every tick, the notes and the count are the same; with
// the clock working the ticks the worker wakes only for the notes.
class TickWork : public SimClockTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TickWork, GivesTheSameCourseAsWakingTheWaiterForEveryTick) {
    const bool skip = GetParam();
    clock->SetSkipIdleTicks(skip);
    Event tick, tenth, stop;
    std::atomic<int> ticks{0}, wakes{0};
    std::vector<uint32_t> notes;
    const uint32_t t0 = NowMs();
    auto work = [&] {
        if (++ticks % 10 == 0) tenth.Set();
    };
    tick.SetTickWork(work);
    Thread worker;
    worker.Start([&] {
        Event* evs[3] = {&stop, &tick, &tenth};
        for (;;) {
            const int i = WaitAny(evs, 3);
            if (i == 0) return;
            evs[i]->Reset();
            ++wakes;
            if (i == 1) work();
            else notes.push_back(NowMs() - t0);
        }
    });
    const uint32_t id = timers::StartPeriodic(1, tick);
    clock->Advance(100);
    EXPECT_EQ(ticks.load(), 100);
    std::vector<uint32_t> every10;
    for (uint32_t t = 10; t <= 100; t += 10) every10.push_back(t);
    EXPECT_EQ(notes, every10);
    EXPECT_EQ(wakes.load(), skip ? 10 : 110);
    EXPECT_EQ(clock->TicksRunByClock(), skip ? 100 : 0);
    stop.Set();
    worker.Join();
    timers::Stop(id);
    tick.SetTickWork(nullptr);
}

INSTANTIATE_TEST_SUITE_P(SimClock, TickWork, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "WorkedByTheClock" : "EveryTickWakesTheWaiter");
                         });

// A polling wait: a worker looks every 250 ms and notes the time when it finds the flag
// that one-shots raise at 1100 ms and 2600 ms. The clock passes the looks that would find
// nothing: the same notes, with wake-ups only for them.
class PollingWait : public SimClockTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PollingWait, PassesTheLooksThatFindNothing) {
    const bool skip = GetParam();
    clock->SetSkipIdleTicks(skip);
    Event stop;
    std::atomic<bool> flag{false};
    std::atomic<int> looks{0};
    std::vector<uint32_t> notes;
    const uint32_t t0 = NowMs();
    Thread worker;
    worker.Start([&] {
        Event* evs[1] = {&stop};
        const std::function<bool()> idle = [&] { return !flag; };
        while (WaitAnyPolling(evs, 1, 250, &idle) != 0) {
            ++looks;
            if (flag.exchange(false)) notes.push_back(NowMs() - t0);
        }
    });
    timers::StartOneShot(1100, [&] { flag = true; });
    timers::StartOneShot(2600, [&] { flag = true; });
    clock->Advance(3000);
    EXPECT_EQ(notes, (std::vector<uint32_t>{1250, 2750}));
    EXPECT_EQ(looks.load(), skip ? 2 : 12);
    EXPECT_EQ(clock->LooksPassed(), skip ? 10 : 0);
    stop.Set();
    worker.Join();
}

INSTANTIATE_TEST_SUITE_P(SimClock, PollingWait, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "IdleLooksPassed" : "EveryLookWakesTheThread");
                         });

// Work in place: a worker waits for work that a timer brings every 10 ms. Switched on, the
// clock takes it in the worker's place, as the worker (every third time it goes only part
// of the way and the worker goes on itself); switched off, the worker wakes for each.
class WorkInPlace : public SimClockTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WorkInPlace, TakesTheEventInTheWaitersPlace) {
    const bool on = GetParam();
    clock->SetWorkInPlace(on);
    Event stop, work;
    std::atomic<int> done{0}, ownWakes{0}, resumed{0};
    std::atomic<bool> actedAsWorker{true};
    std::thread::id worker;
    const std::function<InPlace(int)> take = [&](int i) {
        if (i != 1) return InPlace::Wake;
        work.Reset();
        if (ActingThreadId() != worker) actedAsWorker = false;
        return ++done % 3 == 0 ? InPlace::Resume : InPlace::Taken;
    };
    Thread t;
    Event started;
    t.Start([&] {
        worker = std::this_thread::get_id();
        started.Set();
        Event* evs[2] = {&stop, &work};
        for (;;) {
            const int i = WaitAnyInPlace(evs, 2, &take);
            if (i == 0) return;
            if (i == kWaitResumed) {
                ++resumed;
                continue;
            }
            work.Reset();
            ++ownWakes;
            ++done;
        }
    });
    clock->Settle();
    ASSERT_TRUE(started.IsSet());
    const uint32_t id = timers::StartPeriodic(10, [&] { work.Set(); });
    clock->Advance(100);
    timers::Stop(id);
    EXPECT_EQ(done.load(), 10);
    EXPECT_EQ(ownWakes.load(), on ? 0 : 10);
    EXPECT_EQ(resumed.load(), on ? 3 : 0);
    EXPECT_TRUE(actedAsWorker.load());
    EXPECT_EQ(clock->WorkDoneInPlace(), on ? 10 : 0);
    stop.Set();
    t.Join();
}

INSTANTIATE_TEST_SUITE_P(SimClock, WorkInPlace, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "SwitchedOn" : "SwitchedOff");
                         });

// A pump with its queue's pending event takes its turn as a UI thread of its own would:
// a message that a timer posts after it woke a worker is handled after that worker ran.
TEST_F(SimClockTest, APumpWithItsReadyEventTakesItsTurnAfterTheThreadsWokenBeforeIt) {
    UiQueue queue;
    queue.BindToCurrentThread();
    UiQueue::SetCurrent(&queue);
    clock->SetPump([&] { return queue.ProcessPending() > 0; }, &queue.Pending());
    std::mutex lock;
    std::vector<std::string> order;
    auto note = [&](const char* what) {
        std::lock_guard<std::mutex> lk(lock);
        order.push_back(what);
    };
    struct Target : MessageTarget {
        std::function<void()> on;
        intptr_t OnMessage(const Message&) override {
            on();
            return 0;
        }
    } target;
    target.on = [&] { note("ui"); };
    Event go, stop;
    Thread worker;
    worker.Start([&] {
        Event* evs[2] = {&stop, &go};
        while (WaitAny(evs, 2) == 1) {
            go.Reset();
            note("worker");
        }
    });
    timers::StartOneShot(10, [&] {
        go.Set();
        queue.Post(&target, 1);
    });
    clock->Advance(20);
    EXPECT_EQ(order, (std::vector<std::string>{"worker", "ui"}));
    stop.Set();
    worker.Join();
    clock->SetPump(nullptr);
    UiQueue::SetCurrent(nullptr);
}
