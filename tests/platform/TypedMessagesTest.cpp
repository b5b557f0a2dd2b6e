// The console's messages built and read by their typed helpers (common/MessageData.h)
// through a real UI queue, and the ownership rules: a message that points at the sender's
// data can only be sent, a call the queue owns is destroyed exactly once, run or not.
// The ASan build checks that nothing is read after it was freed, freed twice or leaked.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/MessageData.h"
#include "platform/Event.h"
#include "platform/UiQueue.h"
#include "platform/UiSender.h"

using namespace platform;

namespace {

// Keeps every message it handles, and the texts of the text messages as copies.
class Keeper : public MessageTarget {
public:
    intptr_t OnMessage(const Message& m) override {
        std::lock_guard<std::mutex> lk(mu);
        kept.push_back(m);
        if (m.id == msg::WMU_LOG_LINE) texts.emplace_back(msg::ReadLogLine(m).text);
        if (m.id == msg::WMU_REMOTE_LINE) {
            const msg::RemoteLineData line = msg::ReadRemoteLine(m);
            texts.emplace_back(line.text, line.length);
        }
        return 7;
    }
    std::vector<Message> Kept() {
        std::lock_guard<std::mutex> lk(mu);
        return kept;
    }
    std::mutex mu;
    std::vector<Message> kept;
    std::vector<std::string> texts;
};

// What may go where, decided by the compiler: the detection idiom on the queue's calls.
template <typename M>
concept Postable = requires(UiQueue& q, MessageTarget* t, M m) { q.Post(t, m); };
template <typename M>
concept Notifiable = requires(UiQueue& q, MessageTarget* t, M m) { q.SendNotify(t, m); };
template <typename M>
concept Queueable = requires(UiSender& s, MessageTarget* t, M m) { s.Queue(t, m); };
template <typename M>
concept Sendable = requires(UiQueue& q, MessageTarget* t, M m) { q.Send(t, m); };

// A text or the dialog would be read after the sender freed it if such a message could be
// queued: only Send, which waits for the handler, takes it.
static_assert(Sendable<SentMessage> && !Postable<SentMessage> && !Notifiable<SentMessage> &&
              !Queueable<SentMessage>);
static_assert(Sendable<Message> && Postable<Message> && Notifiable<Message> && Queueable<Message>);
static_assert(std::is_same_v<decltype(msg::LogLine(LOG_FAULT, "")), SentMessage>);
static_assert(std::is_same_v<decltype(msg::RemoteLine(0, "")), SentMessage>);

}  // namespace

// Every value a plain data message can carry, at its limits, comes back as it was sent
// after a trip through the queue (posted from another thread, handled on the UI thread).
TEST(TypedMessages, PlainMessagesReadBackWhatWasPosted) {
    struct Case {
        const char* what;
        Message sent;
        std::function<void(const Message&)> check;
    };
    const int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
    const std::vector<Case> cases = {
        {"tube count below zero", msg::TubeCount(2, -1),
         [](const Message& m) {
             EXPECT_EQ(msg::ReadTubeCount(m).tube, 2);
             EXPECT_EQ(msg::ReadTubeCount(m).count, -1);
         }},
        {"tube count at the lowest", msg::TubeCount(1, kMin),
         [&](const Message& m) { EXPECT_EQ(msg::ReadTubeCount(m).count, kMin); }},
        {"tube count at the highest", msg::TubeCount(1, kMax),
         [&](const Message& m) { EXPECT_EQ(msg::ReadTubeCount(m).count, kMax); }},
        {"tube taken out", msg::TubeChanged(2, false),
         [](const Message& m) {
             EXPECT_EQ(msg::ReadTubeChanged(m).tube, 2);
             EXPECT_FALSE(msg::ReadTubeChanged(m).present);
         }},
        {"tube put in", msg::TubeChanged(1, true), [](const Message& m) { EXPECT_TRUE(msg::ReadTubeChanged(m).present); }},
        {"every lamp and the top blink bit", msg::TowerLamp(0xFFFFFFFFu, 0x80000000u),
         [](const Message& m) {
             EXPECT_EQ(msg::ReadTowerLamp(m).lamps, 0xFFFFFFFFu);
             EXPECT_EQ(msg::ReadTowerLamp(m).blink, 0x80000000u);
         }},
        {"byte 0xFF is 255, not -1", msg::SerialRx(0xFF, 12),
         [](const Message& m) {
             EXPECT_EQ(msg::ReadSerialRx(m).byte, 0xFF);
             EXPECT_EQ(msg::ReadSerialRx(m).port, 12);
         }},
        {"ticket past 32 bits", msg::JournalWritten((uint64_t{1} << 40) | 5),
         [](const Message& m) { EXPECT_EQ(msg::ReadJournalWritten(m), (uint64_t{1} << 40) | 5); }},
    };
    PlainUiThread ui;
    Keeper keeper;
    std::thread poster([&] {
        for (const Case& c : cases) ui.Queue().Post(&keeper, c.sent);
    });
    poster.join();
    // A posted call runs after everything posted before it (sent ones, Invoke's, may not).
    Event handled;
    ui.Queue().PostCall(&keeper, [&handled] { handled.Set(); });
    ASSERT_TRUE(WaitOne(handled, 10000));
    const std::vector<Message> kept = keeper.Kept();
    ASSERT_EQ(kept.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(kept[i].id, cases[i].sent.id);
        cases[i].check(kept[i]);
    }
}

// A call posted to an empty queue is found by the pump's look without the lock: one round
// runs it and the queue is empty again, so a loop that waits on Pending() does not spin.
TEST(TypedMessages, APostedCallAloneIsRunByOneRoundOfThePump) {
    UiQueue queue;
    queue.BindToCurrentThread();
    Keeper keeper;
    int runs = 0;
    queue.PostCall(&keeper, [&runs] { ++runs; });
    EXPECT_TRUE(queue.Pending().IsSet());
    EXPECT_EQ(queue.ProcessPending(), 1);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(queue.Pending().IsSet());
}

// A text sent from another thread lives on that thread's heap only until Send returns: the
// receiver has read it by then and keeps a copy (the ASan build fails on a later read).
TEST(TypedMessages, TextsAreReadWhileTheSenderWaitsAndCopiedByTheReceiver) {
    PlainUiThread ui;
    Keeper keeper;
    std::vector<intptr_t> results;
    std::thread sender([&] {
        for (const char* line : {"ERR > first\r\n", "", "RMT > a line of its own"}) {
            auto text = std::make_unique<char[]>(std::strlen(line) + 1);
            std::strcpy(text.get(), line);
            results.push_back(ui.Queue().Send(&keeper, msg::LogLine(LOG_FAULT, text.get())));
            results.push_back(ui.Queue().Send(&keeper, msg::RemoteLine(std::strlen(line), text.get())));
            text.reset();  // freed as soon as the receiver is done with it
        }
    });
    sender.join();
    EXPECT_EQ(results, std::vector<intptr_t>(6, 7));
    const std::vector<std::string> expected = {"ERR > first\r\n", "ERR > first\r\n", "", "",
                                               "RMT > a line of its own", "RMT > a line of its own"};
    EXPECT_EQ(keeper.texts, expected);
    const std::vector<Message> kept = keeper.Kept();
    ASSERT_EQ(kept.size(), 6u);
    EXPECT_EQ(msg::ReadLogLine(kept[0]).kind, LOG_FAULT);
    EXPECT_EQ(msg::ReadRemoteLine(kept[5]).length, std::strlen("RMT > a line of its own"));
}

// A posted call owns what it carries: run once, or dropped with its target or its queue,
// and in every case destroyed exactly once (a shared count of the carried text's owners
// tells; LeakSanitizer reports a copy never destroyed).
TEST(TypedMessages, APostedCallIsDestroyedOnceWhetherItRunsOrIsDropped) {
    enum class End { Runs, TargetForgotten, TargetDestroyed, QueueDestroyed };
    const std::pair<End, const char*> ends[] = {{End::Runs, "runs"},
                                                {End::TargetForgotten, "target forgotten"},
                                                {End::TargetDestroyed, "target destroyed"},
                                                {End::QueueDestroyed, "queue destroyed"}};
    for (const auto& [end, what] : ends) {
        SCOPED_TRACE(what);
        auto text = std::make_shared<std::string>("LOG > carried by the call");
        std::weak_ptr<std::string> watch = text;
        int runs = 0;
        std::string seen;
        {
            auto queue = std::make_unique<UiQueue>();  // this thread is its UI thread
            auto target = std::make_unique<Keeper>();
            queue->PostCall(target.get(), [text = std::move(text), &runs, &seen] {
                ++runs;
                seen = *text;
            });
            EXPECT_FALSE(watch.expired()) << "the queue holds the call";
            switch (end) {
                case End::Runs: EXPECT_EQ(queue->ProcessPending(), 1); break;
                case End::TargetForgotten: queue->Forget(target.get()); break;
                case End::TargetDestroyed:
                    UiQueue::SetCurrent(queue.get());  // a target forgets itself in the current queue
                    target.reset();
                    UiQueue::SetCurrent(nullptr);
                    break;
                case End::QueueDestroyed: queue.reset(); break;
            }
            if (end != End::QueueDestroyed) {
                EXPECT_TRUE(watch.expired()) << "destroyed once it has run or was dropped";
                EXPECT_EQ(queue->ProcessPending(), 0) << "a dropped call never runs";
            }
        }
        EXPECT_TRUE(watch.expired());
        EXPECT_EQ(runs, end == End::Runs ? 1 : 0);
        EXPECT_EQ(seen, end == End::Runs ? "LOG > carried by the call" : "");
    }
}
