// The alarm paths of the supply and egress sequences, by fault injection on the simulated
// machine or the console's answers. Each case: the alarm that stops the line (its text,
// voice and the step the next Start continues with), then the operator clears the fault
// and presses Start, and every device still ends in the tube of its result.
#include "SequenceFixture.h"

using namespace seqtest;

class AlarmTest;

namespace {

enum class Who { Supply, Egress };

struct AlarmCase {
    const char* name;
    int devices;
    uint32_t options;  // besides "Voice" and "Making"
    int32_t verdict;   // the result of every device
    std::function<void(AlarmTest&)> arrange;  // after start-up, before Start
    std::function<bool(AlarmTest&)> when;     // the moment of the fault (null: arranged)
    std::function<void(AlarmTest&)> inject;
    const char* alarm;  // the ALM text that stops the line; null: the run ends without one
    int voice;
    Who who;
    int32_t resume;
    const char* firstTrace;  // the alarming sequence's first trace after Start (or null)
    std::function<void(AlarmTest&)> check;  // at the alarm (at the end of a run without one)
    std::function<void(AlarmTest&)> clear;
};

std::ostream& operator<<(std::ostream& os, const AlarmCase& c) { return os << c.name; }

}  // namespace

class AlarmTest : public SequenceFixture, public ::testing::WithParamInterface<AlarmCase> {
public:
    void Faults(const std::function<void(machine::Faults&)>& change) {
        machine::Faults f = machine->GetFaults();
        change(f);
        machine->SetFaults(f);
    }
    bool Logged(const char* text) const { return host.LogText().find(text) != std::string::npos; }
    uint32_t FirstTrace(const std::string& text) const {
        for (const TracePiece& t : Traces())
            if (t.text == text) return t.atMs;
        return 0;
    }
    void SetTubeCount(int tube, int32_t count) {
        OnUi([&] { liner->SetTubeCount(tube, count); });
    }
    void RunCase(const AlarmCase& c);
};

namespace {

using A = AlarmTest;
using machine::Faults;

const char* kQueueText = "Not found device at queue-sensor.\r\n";
const char* kLadeText = "Not found device at lade-sensor.\r\n";

const AlarmCase kCases[] = {
    {"QueueEmpty", 0, 0, ZIF_PASS, nullptr, nullptr, nullptr, kQueueText, 1, Who::Supply, 1, nullptr,
     nullptr, [](A& t) { t.machine->LoadInputTube(2); }},
    // With "Alarm queuess." the empty queue only raises the queue alarm; the feed attempts
    // that follow find nothing at the lade and stop the line.
    {"QueueEmptyAlarmQueue", 0, OPT_ALARM_QUEUE, ZIF_PASS, nullptr, nullptr, nullptr, kLadeText, 4, Who::Supply,
     10, nullptr,
     [](A& t) {
         ASSERT_EQ(t.host.Alarms().size(), 2u);
         EXPECT_EQ(t.host.Alarms()[0], std::string("ALM > ") + kQueueText);
         EXPECT_TRUE(t.Supply().QueueAlarmRaised());
         EXPECT_EQ(t.Snap().sliderStrokes, 3);
     },
     [](A& t) { t.machine->LoadInputTube(2); }},
    {"FeedMiss", 2, 0, ZIF_PASS, [](A& t) { t.Faults([](Faults& f) { f.feedMiss = true; }); }, nullptr, nullptr,
     kLadeText, 4, Who::Supply, 10, nullptr, [](A& t) { EXPECT_EQ(t.Snap().sliderStrokes, 3); },
     [](A& t) { t.Faults([](Faults& f) { f.feedMiss = false; }); }},
    {"LoadErrors", 1, 0, ZIF_PASS,
     [](A& t) {
         using L = CConsoleHost::Load;
         t.host.ScriptLoads({L::Error, L::Error, L::Error, L::Error});
     },
     nullptr, nullptr, "Load project Timeover.\r\n", 3, Who::Supply, 6, "SUPPLY  >>  LOADPROJECT --------\r\n",
     [](A& t) { EXPECT_EQ(t.host.LoadRequests().size(), 4u); }, nullptr},
    {"LoadUnanswered", 1, 0, ZIF_PASS, [](A& t) { t.host.ScriptLoads({CConsoleHost::Load::Silent}); }, nullptr,
     nullptr, "Load project Time over.\r\n", 3, Who::Supply, 6, "SUPPLY  >>  LOADPROJECT --------\r\n",
     [](A& t) {
         ASSERT_EQ(t.host.LoadRequests().size(), 1u);
         EXPECT_EQ(t.host.TimedAlarms().back().first - t.host.LoadRequests()[0], 16000u);
     },
     nullptr},
    // Two load errors leave the shared count at 2: one feed attempt before the alarm.
    {"LoadErrorsUseFeedAttempts", 1, 0, ZIF_PASS,
     [](A& t) {
         t.host.ScriptLoads({CConsoleHost::Load::Error, CConsoleHost::Load::Error});
         t.Faults([](Faults& f) { f.feedMiss = true; });
     },
     nullptr, nullptr, kLadeText, 4, Who::Supply, 10, nullptr,
     [](A& t) {
         EXPECT_EQ(t.host.LoadRequests().size(), 3u);
         EXPECT_EQ(t.Snap().sliderStrokes, 1);
     },
     [](A& t) { t.Faults([](Faults& f) { f.feedMiss = false; }); }},
    {"StuckAtLade", 1, 0, ZIF_PASS,
     [](A& t) { t.Faults([](Faults& f) { f.ladeStuckBlows = machine::kStuckForGood; }); }, nullptr, nullptr,
     "Can not push(lade) device!\r\n", 11, Who::Egress, 7, "EGEST_07 >  check leader sensor.\r\n",
     [](A& t) {
         EXPECT_EQ(t.Snap().blowerPulses, 6);
         const uint32_t found = t.FirstTrace("EGEST_04 >  GRIPPERUP.\r\n");
         EXPECT_EQ(t.host.TimedAlarms().back().first - found, 600u + 6 * 800u);  // blow and scan
     },
     [](A& t) { t.Faults([](Faults& f) { f.ladeStuckBlows = 0; }); }},
    {"StuckAtLadeSkipBlower", 1, OPT_SKIP_BLOWER, ZIF_PASS,
     [](A& t) { t.Faults([](Faults& f) { f.ladeStuckBlows = machine::kStuckForGood; }); }, nullptr, nullptr,
     "Can not push(lade) device!\r\n", 11, Who::Egress, 7, "EGEST_07 >  check leader sensor.\r\n",
     [](A& t) {
         EXPECT_EQ(t.Snap().blowerPulses, 0);
         const uint32_t found = t.FirstTrace("EGEST_04 >  GRIPPERUP.\r\n");
         EXPECT_EQ(t.host.TimedAlarms().back().first - found, 600u + 6 * 600u);  // scans only
     },
     [](A& t) { t.Faults([](Faults& f) { f.ladeStuckBlows = 0; }); }},
    {"FreedByThreeBlows", 1, 0, ZIF_PASS, [](A& t) { t.Faults([](Faults& f) { f.ladeStuckBlows = 3; }); }, nullptr,
     nullptr, nullptr, 0, Who::Egress, 0, nullptr, [](A& t) { EXPECT_EQ(t.Snap().blowerPulses, 3); }, nullptr},
    {"TransferStallsToFail", 2, 0, ZIF_FAIL, nullptr, [](A& t) { return t.Logged("find program zif - FAIL"); },
     [](A& t) { t.Faults([](Faults& f) { f.transferStall = true; }); }, "Can not push tranfer!\r\n", 10,
     Who::Egress, 27, "EGEST_27 >  move to fail position.\r\n", nullptr,
     [](A& t) { t.Faults([](Faults& f) { f.transferStall = false; }); }},
    {"TransferStallsToPass", 2, 0, ZIF_FAIL, nullptr,
     [](A& t) { return t.host.Count(msg::WMU_TUBE_COUNT, 2) > 0; },
     [](A& t) { t.Faults([](Faults& f) { f.transferStall = true; }); }, "Can not pull tranfer!\r\n", 10,
     Who::Egress, 25, "EGEST_25 >  move to pass position.\r\n", nullptr,
     [](A& t) { t.Faults([](Faults& f) { f.transferStall = false; }); }},
    {"EgressJam", 2, 0, ZIF_PASS, [](A& t) { t.Faults([](Faults& f) { f.egressJam = true; }); }, nullptr, nullptr,
     "Device jam egress!\r\n", 8, Who::Egress, 18, "EGEST_18 >  egress overflow check\r\n", nullptr,
     [](A& t) { t.Faults([](Faults& f) { f.egressJam = false; }); }},
    {"EgressJamUncheckEgress", 1, OPT_UNCHECK_EGRESS, ZIF_FAIL,
     [](A& t) { t.Faults([](Faults& f) { f.egressJam = true; }); }, nullptr, nullptr, "Device jam egress!\r\n", 8,
     Who::Egress, 18, "EGEST_18 >  egress overflow check\r\n", nullptr,
     [](A& t) { t.Faults([](Faults& f) { f.egressJam = false; }); }},
    {"FallNotSeen", 2, 0, ZIF_PASS, [](A& t) { t.Faults([](Faults& f) { f.unseenFall = true; }); }, nullptr,
     nullptr, "Can not capture egress-sensor.\r\n", 8, Who::Egress, 23, "EGEST_23 >  RELEASEUP.\r\n",
     [](A& t) { EXPECT_EQ(t.Snap().Count(machine::Place::PassTube), 1); },
     [](A& t) { t.Faults([](Faults& f) { f.unseenFall = false; }); }},
    {"FallNotSeenUncheckEgress", 2, OPT_UNCHECK_EGRESS, ZIF_PASS,
     [](A& t) { t.Faults([](Faults& f) { f.unseenFall = true; }); }, nullptr, nullptr, nullptr, 0, Who::Egress, 0,
     nullptr, [](A& t) { EXPECT_NE(t.FirstTrace("Uncheck.\r\n"), 0u); }, nullptr},
    // The 52nd device with the tube length 51: the console's count says 50 are in.
    {"PassTubeFull", 2, 0, ZIF_PASS, [](A& t) { t.SetTubeCount(CLiner::kPassTube, 50); }, nullptr, nullptr,
     "Pass-tube full!.\r\n", 13, Who::Egress, 15, "EGEST_15 >  tube score check.\r\n",
     [](A& t) {
         EXPECT_EQ(t.liner->TubeCount(CLiner::kPassTube), 51);
         EXPECT_EQ(t.Snap().Count(machine::Place::Transfer), 1);  // not released
     },
     [](A& t) { t.EmptyTube(machine::Tube::Pass); }},
    {"FailTubeFull", 1, 0, ZIF_FAIL, [](A& t) { t.SetTubeCount(CLiner::kFailTube, 51); }, nullptr, nullptr,
     "Fail-tube full!.\r\n", 13, Who::Egress, 15, "EGEST_15 >  tube score check.\r\n",
     [](A& t) {
         EXPECT_EQ(t.Snap().transfer, 1.0);  // stopped at the fail side, after the move
         EXPECT_EQ(t.Snap().Count(machine::Place::Transfer), 1);
     },
     [](A& t) { t.EmptyTube(machine::Tube::Fail); }},
    {"PassTubeMissing", 1, 0, ZIF_PASS,
     [](A& t) {
         t.machine->SetTubePresent(machine::Tube::Pass, false);
         t.Advance(1000);
     },
     nullptr, nullptr, "Not found Pass-tube.\r\n", 12, Who::Egress, 15, "EGEST_15 >  tube score check.\r\n",
     [](A& t) { EXPECT_EQ(t.host.Insertions().size(), 1u); },  // the run went on until the check
     [](A& t) {
         t.machine->SetTubePresent(machine::Tube::Pass, true);
         t.Advance(1000);
     }},
    {"FailTubeMissing", 1, 0, ZIF_FAIL,
     [](A& t) {
         t.machine->SetTubePresent(machine::Tube::Fail, false);
         t.Advance(1000);
     },
     nullptr, nullptr, "Not found Fail-tube.\r\n", 12, Who::Egress, 15, "EGEST_15 >  tube score check.\r\n",
     nullptr,
     [](A& t) {
         t.machine->SetTubePresent(machine::Tube::Fail, true);
         t.Advance(1000);
     }},
};

}  // namespace

TEST_P(AlarmTest, StopsWithItsAlarmAndStartContinuesAtTheResumeStep) { RunCase(GetParam()); }

// Passing the idle scan ticks changes nothing of the course of the alarm, its clearing
// and the run after it.
TEST_P(AlarmTest, TakesTheSameCourseWhenIdleTicksArePassed) {
    ExpectSameCourseWithAndWithoutSkipping([&] { RunCase(GetParam()); });
}

// Nor does running it as the soak does.
TEST_P(AlarmTest, TakesTheSameCourseAsTheSoakRunsIt) {
    ExpectSameCourseAsTheSoakRunsIt([&] { RunCase(GetParam()); });
}

void AlarmTest::RunCase(const AlarmCase& c) {
    host.options = OPT_VOICE | OPT_MAKING | c.options;
    const int32_t verdict = c.verdict;
    host.verdict = [verdict](uint32_t) { return verdict; };
    StartUp(Devices(c.devices));
    if (c.arrange) c.arrange(*this);
    ASSERT_EQ(Start(), 1);
    // Tube End ends each run once the input tube is empty (and keeps the queue alarm out);
    // the cases of an empty queue press it only after the operator has refilled.
    const bool emptyQueue = c.devices == 0;
    if (!emptyQueue) PressTubeEnd();
    if (c.when) {
        ASSERT_TRUE(RunUntil([&] { return c.when(*this); }, 60000));
        c.inject(*this);
    }
    size_t alarms = 0;
    if (c.alarm) {
        ASSERT_TRUE(RunUntil([&] { return Stopped(); }, 60000)) << "no alarm";
        ASSERT_TRUE(RunUntil([&] { return Idle(); }, 20000));
        alarms = host.Alarms().size();
        ASSERT_GE(alarms, 1u);
        EXPECT_EQ(host.Alarms().back(), std::string("ALM > ") + c.alarm);
        ASSERT_FALSE(Voices().empty());
        EXPECT_EQ(Voices().back(), c.voice);
        EXPECT_TRUE(Out(DO_LAMP2));
        const CSequencer& s = c.who == Who::Supply ? static_cast<CSequencer&>(Supply()) : Egress();
        EXPECT_EQ(s.ResumeStep(), c.resume);
        if (c.check) c.check(*this);
        if (c.clear) c.clear(*this);
        Advance(500);  // the operator walks back to the console
        const size_t before = Traces().size();
        ASSERT_EQ(RestartAfterAlarm(), 1);
        if (c.firstTrace) {
            const char* prefix = c.who == Who::Supply ? "SUPPLY" : "EGEST_";
            auto first = [&]() -> std::string {
                const std::vector<TracePiece> t = Traces();
                for (size_t i = before; i < t.size(); ++i)
                    if (t[i].text.rfind(prefix, 0) == 0) return t[i].text;
                return {};
            };
            ASSERT_TRUE(RunUntil([&] { return !first().empty(); }, 5000));
            EXPECT_EQ(first(), c.firstTrace);
        }
    }
    if (emptyQueue) PressTubeEnd();
    ASSERT_TRUE(RunUntilEnded(120000)) << host.LogText();
    EXPECT_EQ(host.Alarms().size(), alarms) << host.LogText();
    if (!c.alarm && c.check) c.check(*this);
    EXPECT_EQ(static_cast<int>(host.Verdicts().size()), Snap().created);
    ExpectSorted(true);
    EXPECT_FALSE(Supply().QueueAlarmRaised());
}

INSTANTIATE_TEST_SUITE_P(Faults, AlarmTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AlarmCase>& i) { return std::string(i.param.name); });
