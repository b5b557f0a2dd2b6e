#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "common/Messages.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/QtUiAdapter.h"
#include "platform/Thread.h"
#include "platform/UiQueue.h"

using namespace platform;

namespace {
// Tells when it has been handled.
class Fence : public MessageTarget {
public:
    intptr_t OnMessage(const Message&) override {
        handled.Set();
        return 0;
    }
    Event handled;
};

// Records every message with the thread it was handled on.
class Recorder : public MessageTarget {
public:
    intptr_t OnMessage(const Message& m) override {
        std::lock_guard<std::mutex> lk(mu);
        ids.push_back(m.id);
        threads.push_back(std::this_thread::get_id());
        return static_cast<intptr_t>(m.wParam * 2);
    }
    std::vector<uint32_t> Ids() {
        std::lock_guard<std::mutex> lk(mu);
        return ids;
    }
    std::mutex mu;
    std::vector<uint32_t> ids;
    std::vector<std::thread::id> threads;
};
}  // namespace

TEST(UiQueue, SendFromWorkerBlocksUntilHandledAndReturnsResult) {
    PlainUiThread ui;
    Recorder r;
    std::thread::id uiId;
    ui.Invoke([&] { uiId = std::this_thread::get_id(); });
    intptr_t res = 0;
    std::thread w([&] { res = ui.Queue().Send(&r, 0x500, 21); });
    w.join();
    EXPECT_EQ(res, 42);
    ASSERT_EQ(r.Ids().size(), 1u);
    EXPECT_EQ(r.threads[0], uiId);
}

TEST(UiQueue, SendOnTheUiThreadRunsAtOnce) {
    PlainUiThread ui;
    Recorder r;
    ui.Invoke([&] {
        EXPECT_EQ(ui.Queue().Send(&r, 0x501, 5), 10);
        EXPECT_EQ(r.ids.size(), 1u) << "handled before Send returned";
    });
}

TEST(UiQueue, PostsKeepTheirOrderAndSentOnesGoFirst) {
    UiQueue q;  // bound to this thread; handled by hand
    Recorder r;
    std::thread w([&] {
        q.Post(&r, 1);
        q.Post(&r, 2);
        q.Post(&r, 3);
    });
    w.join();
    std::thread sender([&] { q.Send(&r, 9); });
    while (!q.SentPending().IsSet()) std::this_thread::yield();
    q.ProcessPending();
    sender.join();
    EXPECT_EQ(r.Ids(), (std::vector<uint32_t>{9, 1, 2, 3}));
    EXPECT_FALSE(q.Pending().IsSet());
}

TEST(UiQueue, NotifyReturnsAtOnceAndKeepsItsPlaceAmongTheSentMessages) {
    UiQueue q;  // bound to this thread; handled by hand
    Recorder r;
    std::atomic<bool> notified{false};
    std::thread w([&] {
        q.Post(&r, 1);
        // Nothing handles the queue yet: these return at once or the test never ends.
        q.Notify(&r, [&] { r.OnMessage(Message{10}); });
        q.Notify(&r, [&] { r.OnMessage(Message{11}); });
        notified = true;
        q.Send(&r, 9);
    });
    const int64_t end = NowMs() + 10000;
    while (r.Ids().size() < 3 && NowMs() < end) {
        q.ProcessSent();
        std::this_thread::yield();
    }
    w.join();
    EXPECT_TRUE(notified);
    q.ProcessPending();
    // The notifications and the Send after them go before the earlier post, in their order.
    EXPECT_EQ(r.Ids(), (std::vector<uint32_t>{10, 11, 9, 1}));
    EXPECT_FALSE(q.Pending().IsSet());
}

TEST(UiQueue, NotifyOnTheUiThreadRunsAtOnceAndForgetDropsIt) {
    UiQueue q;
    Recorder r;
    int ran = 0;
    q.Notify(&r, [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    std::thread w([&] { q.Notify(&r, [&] { ++ran; }); });
    w.join();
    EXPECT_TRUE(q.SentPending().IsSet());
    q.Forget(&r);
    EXPECT_EQ(q.ProcessPending(), 0);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(q.Pending().IsSet());
}

TEST(UiQueue, SendNotifyGoesAsASentMessageWithoutWaiting) {
    UiQueue q;  // bound to this thread; handled by hand
    Recorder r;
    std::thread w([&] {
        q.Post(&r, 1);
        // Nothing handles the queue yet: these return at once or the join never ends.
        q.SendNotify(&r, 2, 5);
        q.SendNotify(&r, 3);
    });
    w.join();
    EXPECT_TRUE(r.Ids().empty());
    q.ProcessPending();
    EXPECT_EQ(r.Ids(), (std::vector<uint32_t>{2, 3, 1}));
    q.SendNotify(&r, 4);  // on the UI thread: at once
    EXPECT_EQ(r.Ids().back(), 4u);
    std::thread gone([&] { q.SendNotify(&r, 5); });
    gone.join();
    q.Forget(&r);  // dropped with its target
    EXPECT_EQ(q.ProcessPending(), 0);
    EXPECT_EQ(r.Ids().size(), 4u);
}

TEST(UiQueue, ForgetDropsPostsAndReleasesSenders) {
    UiQueue q;
    Recorder r;
    q.Post(&r, 1);
    intptr_t res = -1;
    std::thread sender([&] { res = q.Send(&r, 2, 7); });
    while (!q.SentPending().IsSet()) std::this_thread::yield();
    q.Forget(&r);
    sender.join();
    EXPECT_EQ(res, 0);
    EXPECT_EQ(q.ProcessPending(), 0);
    EXPECT_TRUE(r.Ids().empty());
}

TEST(UiQueue, ManyThreadsSendingKeepEachProducersOrder) {
    PlainUiThread ui;
    Recorder r;
    std::vector<std::thread> ws;
    for (int t = 0; t < 4; ++t)
        ws.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                if (i % 2) ui.Queue().Send(&r, t * 1000 + i);
                else ui.Queue().Post(&r, t * 1000 + i);
            }
        });
    for (auto& w : ws) w.join();
    // Sent messages overtake posted ones, so only a post queued last shows that every post
    // before it has been handled.
    Fence fence;
    ui.Queue().Post(&fence, 1);
    ASSERT_TRUE(WaitOne(fence.handled, 10000));
    auto ids = r.Ids();
    ASSERT_EQ(ids.size(), 800u);
    // Within one producer a Send follows the Posts before it only once those are handled,
    // so the order of one producer's sends is kept, and of its posts.
    for (int t = 0; t < 4; ++t) {
        int lastSent = -1, lastPosted = -1;
        for (uint32_t id : ids) {
            if (static_cast<int>(id) / 1000 != t) continue;
            int i = id % 1000;
            int& last = (i % 2) ? lastSent : lastPosted;
            EXPECT_GT(i, last);
            last = i;
        }
    }
}

TEST(UiQueue, JoinOnTheUiThreadServesAWorkerBlockedInSend) {
    UiQueue q;
    UiQueue::SetCurrent(&q);
    Recorder r;
    Thread w;
    w.Start([&] { q.Send(&r, 77); });
    w.Join();  // would deadlock if the join did not handle sent messages
    EXPECT_EQ(r.Ids(), std::vector<uint32_t>{77});
    UiQueue::SetCurrent(nullptr);
}

class UiTimerSim : public ::testing::Test {
protected:
    void SetUp() override { clock = &SimClock::Install(); }
    void TearDown() override { SimClock::Uninstall(); }
    SimClock* clock = nullptr;
};

TEST_F(UiTimerSim, WindowTimerDeliversWmTimerThroughTheQueue) {
    PlainUiThread ui;
    Recorder r;
    ui.Queue().SetTimer(&r, msg::CYCLE_TIMER, 250);
    clock->Advance(1000);
    auto ids = r.Ids();
    EXPECT_EQ(ids.size(), 4u);
    for (auto id : ids) EXPECT_EQ(id, msg::WM_TIMER);
    ui.Queue().KillTimer(&r, msg::CYCLE_TIMER);
    clock->Advance(1000);
    EXPECT_EQ(r.Ids().size(), 4u);
    ui.Queue().KillTimer(&r, 12345);  // unknown: harmless
}

TEST_F(UiTimerSim, QtAdapterRunsTheQueueOnTheEventLoop) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    UiQueue q;
    QtUiAdapter adapter(q);
    Recorder r;
    q.SetTimer(&r, msg::PACE_TIMER, 200);
    Thread w;
    intptr_t res = 0;
    w.Start([&] { res = q.Send(&r, 0x600, 4); });
    clock->Advance(1000);  // the pump handles the send and the timers on this thread
    w.Join();
    EXPECT_EQ(res, 8);
    auto ids = r.Ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), msg::WM_TIMER), 5);
    q.KillTimer(&r, msg::PACE_TIMER);
    UiQueue::SetCurrent(nullptr);
}
