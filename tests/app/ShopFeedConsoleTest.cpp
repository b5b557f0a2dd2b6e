// The console's live feed in the whole console on the simulated machine: with [MQTT]
// pointed at a real mosquitto broker on loopback, a real MQTT reader sees the retained
// state follow START, a pause and the queue alarm, and the alarm as an event; a password
// file that others may read keeps the feed off with one clear line.
#include <QPushButton>
#include <QtTest/QTest>
#include <fstream>
#include <sys/stat.h>

#include "ConsoleFixture.h"
#include "app/console/ConsoleIds.h"
#include "app/console/ShopFeed.h"
#include "fleet/TestBroker.h"
#include "fleet/TestSubscriber.h"
#include "widgets/MessageBox.h"

using fleet::test::JsonField;
using fleet::test::Received;
using namespace std::chrono_literals;

namespace {

constexpr const char* kPrefix = "kolvar7100/line07";

// The newest state the reader has, or "" before the first.
std::string LastState(const std::vector<Received>& m) {
    for (auto it = m.rbegin(); it != m.rend(); ++it)
        if (it->topic == std::string(kPrefix) + "/state") return it->payload;
    return {};
}

}  // namespace

class ShopFeedConsole : public ConsoleTest {
protected:
    void SetUp() override {
        if (fleet::test::BrokerProgram().empty()) GTEST_SKIP() << "mosquitto is not installed (Debian package mosquitto)";
        ConsoleTest::SetUp();
        broker = std::make_unique<fleet::test::TestBroker>(dir / "broker");
        std::string why;
        ASSERT_TRUE(broker->Start(why)) << why;
    }
    void TearDown() override {
        reader.reset();
        if (broker) ConsoleTest::TearDown();
        broker.reset();
    }
    std::string Ini(const std::string& more = "") const {
        return "[IO]\nDriver=sim\n[JOURNAL]\nHandler=line07\n[CONFIGURATION]\nINTERFACE=" + std::to_string(OPT_SKIP_PROGRAM) +
               "\n[SIM]\nInputDevices=2\n[TIMES]\nProgramSimulate=4\nInputWait=1000\n[MQTT]\nHost=127.0.0.1\nPort=" +
               std::to_string(broker->Port()) + "\n" + more;
    }
    void Read(const std::vector<std::string>& topics) {
        reader = std::make_unique<fleet::test::TestSubscriber>("dashboard", broker->Port(), topics);
        std::string why;
        ASSERT_TRUE(reader->Connect(why)) << why;
    }
    void Click(console::ControlId id) {
        QTest::mouseClick(Ctl<QPushButton>(id), Qt::LeftButton);
        Pump();
    }
    // Runs the console until the line is in state, then one refresh of the feed further.
    void RunUntilLine(int32_t state) {
        ASSERT_TRUE(clock->AdvanceUntil(
            [&] {
                Pump();
                return view->Logic().Line().State() == state;
            },
            120000, 50))
            << LogText();
        clock->Advance(console::ShopFeed::kRefreshMs + 50);
        Pump();
    }
    // Waits (real time) until the reader's newest state is the given one.
    bool StateArrives(const std::string& state) {
        return reader->WaitFor([&](const std::vector<Received>& m) { return JsonField(LastState(m), "state") == state; });
    }

    std::unique_ptr<fleet::test::TestBroker> broker;
    std::unique_ptr<fleet::test::TestSubscriber> reader;
};

TEST_F(ShopFeedConsole, TheStateFollowsStartPauseAndTheQueueAlarm) {
    realLine = true;
    Read({std::string(kPrefix) + "/#"});
    Start(Ini());
    ASSERT_TRUE(clock->AdvanceUntil([&] { return Ctl<QPushButton>(console::IDC_START)->isEnabled(); }, 5000));
    clock->Advance(console::ShopFeed::kRefreshMs + 50);
    Pump();
    ASSERT_TRUE(StateArrives("ready")) << LogText();
    EXPECT_NE(LogText().find("LOG > MQTT: connected to 127.0.0.1:" + std::to_string(broker->Port()) +
                             ", topics kolvar7100/line07/#."),
              std::string::npos)
        << LogText();

    // With the remote-control link in use a run needs a project; "Skip program" loads none.
    view->Logic().SetProjectLoaded(true);
    view->Logic().Project().projectName = "demo";
    Click(console::IDC_START);
    RunUntilLine(LINE_RUN);
    ASSERT_TRUE(StateArrives("running")) << LogText();
    const std::string running = LastState(reader->Messages());
    EXPECT_EQ(JsonField(running, "member"), "op1");
    EXPECT_EQ(JsonField(running, "memberName"), "Operator One");
    EXPECT_EQ(JsonField(running, "project"), "demo");
    EXPECT_EQ(JsonField(running, "handler"), "line07");
    EXPECT_EQ(JsonField(running, "alarm"), "");

    // A reader that comes now finds the running state kept by the broker.
    {
        fleet::test::TestSubscriber late("late", broker->Port(), {std::string(kPrefix) + "/state"});
        std::string why;
        ASSERT_TRUE(late.Connect(why)) << why;
        ASSERT_TRUE(late.WaitFor([](const std::vector<Received>& m) { return !m.empty(); }));
        EXPECT_TRUE(late.Messages().front().retained);
        EXPECT_EQ(JsonField(late.Messages().front().payload, "state"), "running");
    }

    Click(console::IDC_START);  // a pause while the supply works
    RunUntilLine(LINE_STOP);
    ASSERT_TRUE(StateArrives("paused")) << LogText();
    Click(console::IDC_START);
    RunUntilLine(LINE_RUN);
    ASSERT_TRUE(StateArrives("running"));

    // The two devices go, then the input tube is empty: the queue alarm stops the line.
    ASSERT_TRUE(clock->AdvanceUntil(
        [&] {
            Pump();
            return view->Logic().Line().State() == LINE_STOP;
        },
        120000, 50))
        << LogText();
    clock->Advance(console::ShopFeed::kRefreshMs + 50);
    Pump();
    ASSERT_TRUE(StateArrives("alarm")) << LogText();
    const std::string alarmed = LastState(reader->Messages());
    EXPECT_EQ(JsonField(alarmed, "alarm"), "Not found device at queue-sensor.");
    // The run's figures as the console has them ("Skip program": every device passes).
    const insight::Figures f = view->Logic().Insight().Meter().Current();
    ASSERT_GE(f.devices, 1);
    EXPECT_EQ(JsonField(alarmed, "runDevices"), std::to_string(f.devices));
    EXPECT_EQ(JsonField(alarmed, "runPass"), std::to_string(f.pass));
    EXPECT_EQ(JsonField(alarmed, "runFail"), "0");
    EXPECT_EQ(JsonField(alarmed, "yield"), "100");
    ASSERT_TRUE(reader->WaitFor([](const std::vector<Received>& m) {
        for (const Received& r : m)
            if (r.topic == std::string(kPrefix) + "/alarm") return true;
        return false;
    }));
    for (const Received& r : reader->Messages()) {
        if (r.topic != std::string(kPrefix) + "/alarm") continue;
        EXPECT_EQ(JsonField(r.payload, "text"), "Not found device at queue-sensor.");
        EXPECT_EQ(JsonField(r.payload, "seq"), "1");
        EXPECT_FALSE(r.retained);
    }

    // Each device of the run, as the console's journal holds it, in order.
    journal::DeviceJournal* j = view->Logic().Journal().Journal();
    ASSERT_NE(j, nullptr);
    const int64_t last = j->LastSeq();
    ASSERT_GE(last, 1);
    const auto devices = [](const std::vector<Received>& m) {
        std::vector<std::string> payloads;
        for (const Received& r : m)
            if (r.topic == std::string(kPrefix) + "/device") payloads.push_back(r.payload);
        return payloads;
    };
    ASSERT_TRUE(reader->WaitFor([&](const std::vector<Received>& m) {
        return devices(m).size() >= static_cast<size_t>(last);
    })) << LogText();
    const std::vector<std::string> got = devices(reader->Messages());
    for (int64_t seq = 1; seq <= last; ++seq) {
        const std::string& p = got[static_cast<size_t>(seq - 1)];
        EXPECT_EQ(JsonField(p, "uid"), "line07:" + std::to_string(seq)) << p;
        EXPECT_EQ(JsonField(p, "member"), "op1") << p;
        EXPECT_EQ(JsonField(p, "project"), "demo") << p;
        EXPECT_EQ(JsonField(p, "result"), "skip") << p;  // "Skip program" counts nothing
    }
}

TEST_F(ShopFeedConsole, APasswordFileThatOthersMayReadKeepsTheFeedOff) {
    const std::string file = (dir / "mqtt.pw").string();
    std::ofstream(file) << "s3cret pass\n";
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    Read({std::string(kPrefix) + "/#"});
    Start(Ini("User=line07\nPasswordFile=" + file + "\n"));
    Ready();
    clock->Advance(console::ShopFeed::kRefreshMs + 50);
    Pump();
    EXPECT_NE(LogText().find("ERR > MQTT: password file " + file +
                             " may be read by others (mode 0644); make it readable by its owner only (chmod 600); "
                             "the feed stays off."),
              std::string::npos)
        << LogText();
    EXPECT_EQ(LogText().find("s3cret"), std::string::npos);
    EXPECT_EQ(LogText().find("LOG > MQTT: connected"), std::string::npos);
    EXPECT_TRUE(reader->Messages().empty());
}
