// The sender thread that sends window messages for a thread that must not wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/Event.h"
#include "platform/UiQueue.h"
#include "platform/UiSender.h"

using namespace platform;

namespace {

constexpr int64_t kBoundMs = 10000;  // real time; only a stuck test waits that long

// Handles messages on the UI thread; message 1 is held until the test lets it go.
class Holding : public MessageTarget {
public:
    intptr_t OnMessage(const Message& m) override {
        {
            std::lock_guard<std::mutex> lk(mu_);
            started_.push_back(m.id);
            ++inside_;
            maxInside_ = std::max(maxInside_, inside_);
        }
        entered.Set();
        if (m.id == 1) WaitOne(release, kBoundMs);
        std::lock_guard<std::mutex> lk(mu_);
        --inside_;
        finished_.push_back(m.id);
        if (finished_.size() == 3) allDone.Set();
        return 0;
    }
    std::vector<uint32_t> Started() {
        std::lock_guard<std::mutex> lk(mu_);
        return started_;
    }
    std::vector<uint32_t> Finished() {
        std::lock_guard<std::mutex> lk(mu_);
        return finished_;
    }
    int MaxInside() {
        std::lock_guard<std::mutex> lk(mu_);
        return maxInside_;
    }
    Event entered, release, allDone;

private:
    std::mutex mu_;
    std::vector<uint32_t> started_, finished_;
    int inside_ = 0, maxInside_ = 0;
};

// A UI queue bound to the test's thread, installed as the current one while it lives.
struct CurrentQueue {
    CurrentQueue() { UiQueue::SetCurrent(&queue); }
    ~CurrentQueue() { UiQueue::SetCurrent(nullptr); }
    UiQueue queue;
};

}  // namespace

TEST(UiSender, QueuesWithoutWaitingAndSendsOneAtATimeInOrder) {
    PlainUiThread ui;
    Holding target;
    UiSender sender;
    EXPECT_FALSE(sender.Queue(&target, 1)) << "not started";
    ASSERT_TRUE(sender.Start());
    EXPECT_FALSE(sender.Start()) << "one thread";

    ASSERT_TRUE(sender.Queue(&target, 1));
    ASSERT_TRUE(WaitOne(target.entered, kBoundMs));
    // The UI thread holds message 1; the queuing thread goes on.
    EXPECT_TRUE(sender.Queue(&target, 2));
    EXPECT_TRUE(sender.Queue(&target, 3));
    EXPECT_EQ(sender.Pending(), 3);
    EXPECT_TRUE(sender.Busy());
    EXPECT_EQ(target.Started(), std::vector<uint32_t>{1}) << "the next one waits until the one before is handled";

    target.release.Set();
    ASSERT_TRUE(WaitOne(target.allDone, kBoundMs));
    EXPECT_EQ(target.Finished(), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(target.MaxInside(), 1);
}

TEST(UiSender, StopOnTheUiThreadLetsTheMessageBeingSentBeHandledAndDropsTheRest) {
    CurrentQueue ui;  // handled by hand on this thread
    UiQueue& queue = ui.queue;
    Holding target;
    target.release.Set();  // nothing is held here
    UiSender sender;
    ASSERT_TRUE(sender.Start());
    ASSERT_TRUE(sender.Queue(&target, 7));
    ASSERT_TRUE(WaitOne(queue.SentPending(), kBoundMs));  // the sender waits in its Send
    int queued = 1;
    while (queued < UiSender::kCapacity && sender.Queue(&target, 8)) ++queued;
    EXPECT_EQ(queued, UiSender::kCapacity);
    EXPECT_FALSE(sender.Queue(&target, 9)) << "full";
    EXPECT_EQ(sender.Pending(), UiSender::kCapacity);

    sender.Stop();
    EXPECT_EQ(target.Finished(), std::vector<uint32_t>{7});
    EXPECT_EQ(sender.Pending(), 0);
    EXPECT_FALSE(sender.Queue(&target, 10)) << "stopped";
    EXPECT_EQ(queue.ProcessPending(), 0);

    // Started again, it sends again.
    ASSERT_TRUE(sender.Start());
    ASSERT_TRUE(sender.Queue(&target, 11));
    ASSERT_TRUE(WaitOne(queue.SentPending(), kBoundMs));
    EXPECT_EQ(queue.ProcessPending(), 1);
    EXPECT_EQ(target.Finished(), (std::vector<uint32_t>{7, 11}));
    sender.Stop();
}
