// The supply sequence on the simulated machine: its timings, the course from Start to
// the first ZIF_INSERTED with and without a project load, the device already waiting at
// the lade, the socket overflow check, the vibrator and the queue alarm.
#include "SequenceFixture.h"

using namespace seqtest;

class SupplyTest : public SequenceFixture {
protected:
    std::vector<std::string> SupplyTraces(uint32_t untilMs) const {
        std::vector<std::string> out;
        for (const TracePiece& t : Traces())
            if (t.atMs <= untilMs && t.text.rfind("SUPPLY", 0) == 0) out.push_back(t.text);
        return out;
    }
};

TEST_F(SupplyTest, TimingsTakeTheSettingsAndDefaultsForZero) {
    StartUp(Devices(1));
    CSupply::Timings d = Supply().GetTimings();
    EXPECT_EQ(d.CylinderWork, 300);
    EXPECT_EQ(d.SliderWork, 300);
    EXPECT_EQ(d.ZifferClose, 300);
    EXPECT_EQ(d.InputWait, 3000);
    EXPECT_EQ(d.SliderWait, 600);
    EXPECT_EQ(d.Repeat, 3);
    settings::TimingSettings t;
    t.CylinderWork = 11;
    t.SliderWork = 12;
    t.ZifferClose = 13;
    t.InputWait = 14;
    t.SliderWait = 15;
    t.Repeat = 1;
    t.BlowerWork = 99;  // not the supply's
    host.SetTimings(t);
    OnUi([&] { liner->DistributeTimings(); });  // as every Start does
    d = Supply().GetTimings();
    EXPECT_EQ(d.CylinderWork, 11);
    EXPECT_EQ(d.SliderWork, 12);
    EXPECT_EQ(d.ZifferClose, 13);
    EXPECT_EQ(d.InputWait, 14);
    EXPECT_EQ(d.SliderWait, 15);
    EXPECT_EQ(d.Repeat, 1);
}

struct FirstFeedCase {
    const char* name;
    uint32_t options;
    std::vector<CConsoleHost::Load> loads;
    size_t requests;
    uint32_t insertedAfterMs;  // from Start
    std::vector<std::string> traces;
};

std::ostream& operator<<(std::ostream& os, const FirstFeedCase& c) { return os << c.name; }

class FirstFeed : public SupplyTest, public ::testing::WithParamInterface<FirstFeedCase> {};

// Start: the 250 ms look at the stop event, then the project load (answered after
// kLoadMs) and SliderWait, push 300, pull-back 150, gripper 300.
TEST_P(FirstFeed, FromStartToTheFirstInsertion) {
    const FirstFeedCase& c = GetParam();
    host.options = OPT_VOICE | c.options;
    StartUp(Devices(2));
    host.ScriptLoads(c.loads);
    ASSERT_EQ(Start(), 1);
    const uint32_t start = Now();
    ASSERT_TRUE(RunUntil([&] { return !host.Insertions().empty(); }, 10000, 1));
    const uint32_t at = host.Insertions()[0].atMs;
    EXPECT_EQ(at - start, c.insertedAfterMs);
    EXPECT_EQ(host.LoadRequests().size(), c.requests);
    EXPECT_EQ(SupplyTraces(at), c.traces);
    EXPECT_TRUE(Out(DO_GRIPPER));
    EXPECT_FALSE(Out(DO_SLIDER));
    EXPECT_EQ(Snap().Count(machine::Place::Lade), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Supply, FirstFeed,
    ::testing::Values(
        FirstFeedCase{"ProjectLoad",
                      0,
                      {},
                      1,
                      250 + kSupplyLoadToInsertMs,
                      {"SUPPLY  >>  LOADPROJECT --------\r\n", "SUPPLY  >> Load project event - OK\r\n",
                       "SUPPLY  >> LOADPROJECT < Event : Success > - 0.05\r\n"}},
        FirstFeedCase{"LoadErrorThenSuccess",
                      0,
                      {CConsoleHost::Load::Error, CConsoleHost::Load::Ok},
                      2,
                      250 + kLoadMs + kSupplyLoadToInsertMs,
                      {"SUPPLY  >>  LOADPROJECT --------\r\n", "SUPPLY  >> Load project event - ERROR\r\n",
                       "SUPPLY  >> LOADPROJECT < Event : Error > - 0.05\r\n", "SUPPLY  >>  LOADPROJECT --------\r\n",
                       "SUPPLY  >> Load project event - OK\r\n",
                       "SUPPLY  >> LOADPROJECT < Event : Success > - 0.05\r\n"}},
        // No project load and no pause after it.
        FirstFeedCase{"SkipProgram", OPT_SKIP_PROGRAM, {}, 0, 250 + 300 + 150 + 300, {}}),
    [](const ::testing::TestParamInfo<FirstFeedCase>& i) { return std::string(i.param.name); });

TEST_F(SupplyTest, DeviceAlreadyAtTheLadeIsGrippedAtOnce) {
    // Before the console starts, somebody has pushed a device onto the lade by hand.
    beforeOpen = [] {
        drivers::SimCard& card = drivers::SimCard::Default();
        card.WriteOutputPort(0, 0xFFFF, 1u << DO_SLIDER);
        platform::SimClock::Get().Advance(300);
        card.WriteOutputPort(0, 0xFFFF, 0);
        platform::SimClock::Get().Advance(300);
    };
    StartUp(Devices(2));
    ASSERT_EQ(Snap().Count(machine::Place::Lade), 1);
    ASSERT_EQ(Start(), 1);
    const uint32_t start = Now();
    ASSERT_TRUE(RunUntil([&] { return !host.Insertions().empty(); }, 5000, 1));
    EXPECT_EQ(host.Insertions()[0].atMs - start, 250u + 300u);  // look at stop, gripper
    EXPECT_TRUE(host.LoadRequests().empty());
    EXPECT_EQ(Snap().sliderStrokes, 1);  // the hand's push only
    PressTubeEnd();
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(host.Insertions().size(), 2u);
    ExpectSorted(false);
}

struct OverflowCase {
    const char* name;
    uint32_t options;
    int overflows;
};

std::ostream& operator<<(std::ostream& os, const OverflowCase& c) { return os << c.name; }

class SocketOverflow : public SupplyTest, public ::testing::WithParamInterface<OverflowCase> {};

// A push that brings a second device along to the ingress.
TEST_P(SocketOverflow, CheckOverflowZifFailsTheDeviceWhenTheIngressIsOccupied) {
    const OverflowCase& c = GetParam();
    host.options = OPT_VOICE | c.options;
    StartUp(Devices(2));
    machine::Faults f;
    f.doubleFeed = true;
    machine->SetFaults(f);
    ASSERT_EQ(Start(), 1);
    PressTubeEnd();
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(host.overflows.load(), c.overflows);
    EXPECT_EQ(host.LogText().find("ZIF > device overflow.\r\n") != std::string::npos, c.overflows > 0);
    const auto v = host.Verdicts();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v.at(1), c.overflows ? ZIF_FAIL : ZIF_PASS);
    EXPECT_EQ(v.at(2), ZIF_PASS);  // slid from the ingress onto the lade: nothing behind it
    EXPECT_EQ(Snap().sliderStrokes, 2 + 3);
    EXPECT_TRUE(host.Alarms().empty()) << host.LogText();
    ExpectSorted(false);
}

INSTANTIATE_TEST_SUITE_P(Supply, SocketOverflow,
                         ::testing::Values(OverflowCase{"CheckOverflowZif", OPT_CHECK_OVERFLOW, 1},
                                           OverflowCase{"NoCheck", 0, 0},
                                           OverflowCase{"SkipProgram", OPT_CHECK_OVERFLOW | OPT_SKIP_PROGRAM, 0}),
                         [](const ::testing::TestParamInfo<OverflowCase>& i) { return std::string(i.param.name); });

class Vibrator : public SupplyTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Vibrator, RunsExactlyWhileTheSliderPushesWithItsOption) {
    const bool option = GetParam();
    host.options = OPT_VOICE | (option ? OPT_VIBRATOR : 0);
    StartUp(Devices(2));
    std::mutex m;
    std::vector<std::pair<uint32_t, bool>> slider, vibrator;  // changes with their times
    bool s = false, v = false;
    link->SetTap([&](const drivers::SimCard::PortWrite& w) {
        const bool ns = w.outputs & (1u << DO_SLIDER), nv = w.outputs & (1u << DO_VIBRATOR);
        std::lock_guard<std::mutex> lk(m);
        if (ns != s) slider.emplace_back(platform::NowMs(), s = ns);
        if (nv != v) vibrator.emplace_back(platform::NowMs(), v = nv);
    });
    ASSERT_EQ(Start(), 1);
    PressTubeEnd();
    ASSERT_TRUE(RunUntilEnded());
    link->SetTap({});
    EXPECT_EQ(slider.size(), 2u * (2 + 3));  // two devices, three attempts at the end
    if (option)
        EXPECT_EQ(vibrator, slider);
    else
        EXPECT_TRUE(vibrator.empty());
    ExpectSorted(false);
}

INSTANTIATE_TEST_SUITE_P(Supply, Vibrator, ::testing::Bool());

// With "Alarm queuess." an empty queue raises the queue alarm without stopping; it ends
// when a device reaches the queue sensor again.
TEST_F(SupplyTest, QueueAlarmSoundsWithoutStoppingAndEndsWithTheNextDevice) {
    host.options = OPT_VOICE | OPT_ALARM_QUEUE;
    StartUp(Devices(1));
    ASSERT_EQ(Start(), 1);
    ASSERT_TRUE(RunUntil([&] { return Supply().QueueAlarmRaised(); }, 10000, 1));
    const uint32_t raised = Now();
    EXPECT_EQ(raised - host.Insertions().at(0).atMs, 250u);  // the next look at the queue
    EXPECT_EQ(host.Alarms(), std::vector<std::string>{"ALM > Not found device at queue-sensor.\r\n"});
    Advance(5);
    EXPECT_EQ(liner->GetState(), LINE_RUN);
    EXPECT_TRUE(Out(DO_BUZZER));
    EXPECT_TRUE(Out(DO_LAMP2));
    EXPECT_EQ(Voices(), std::vector<int>{1});
    machine->LoadInputTube(1);
    ASSERT_TRUE(RunUntil([&] { return !Supply().QueueAlarmRaised(); }, 2000, 1));
    Advance(5);
    EXPECT_FALSE(Out(DO_BUZZER));
    EXPECT_FALSE(Out(DO_LAMP2));
    Advance(2000);  // lamp 2 no longer blinks
    EXPECT_FALSE(Out(DO_LAMP2));
    EXPECT_EQ(liner->GetState(), LINE_RUN);
    PressTubeEnd();
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(host.Insertions().size(), 2u);
    EXPECT_EQ(host.Alarms().size(), 1u) << host.LogText();
    ExpectSorted(false);
}
