// Production insight on the simulated machine and clock: the figures and the stage
// times of a known run, and the flight recorder's alarm trace (what it holds, and that
// replaying it on the simulated card brings the line to the same alarm).
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "../SmallTmpfs.h"
#include "SequenceFixture.h"
#include "insight/ProductionMeter.h"
#include "insight/ShiftRecord.h"
#include "line/IoTrace.h"
#include "sim/machine/TraceReplay.h"

using namespace seqtest;

namespace {

int32_t EveryFifthFails(uint32_t id) { return id % 5 == 0 ? ZIF_FAIL : ZIF_PASS; }

// The mechanical courses of the stages with the default timings and option "Making".
constexpr uint32_t kFeedMs = 300 + 150 + 300;  // slider push, pull-back, gripper
// From the gripper opening to the count: the egress course without the transfer's return
// to the pass side (which a passed device does not need).
constexpr uint32_t kSortPassMs = kPassCourseMarkingMs;
constexpr uint32_t kSortFailMs = kFailCourseMs - 600;

}  // namespace

class Insight : public SequenceFixture {
protected:
    void SetUp() override {
        SequenceFixture::SetUp();
        afterCreate = [this] { liner->SetObserver(&meter); };
        host.onResult = [this](int32_t v) { meter.Result(platform::NowMs(), v == ZIF_PASS); };
    }
    void TearDown() override {
        if (liner) liner->SetObserver(nullptr);
        SequenceFixture::TearDown();
    }
    // 50 devices, every fifth failing, marking on; the run ends with the input tube.
    void RunFifty() {
        host.options = OPT_VOICE | OPT_MAKING;
        host.verdict = EveryFifthFails;
        StartUp(Devices(50));
        ASSERT_EQ(Start(), 1);
        PressTubeEnd();
        ASSERT_TRUE(RunUntilEnded(1'000'000));
        ASSERT_TRUE(host.Alarms().empty()) << host.Alarms().front();
    }
    std::vector<uint32_t> CountTimes() const {
        std::vector<uint32_t> t;
        for (const CConsoleHost::Msg& m : host.Messages())
            if (m.id == msg::WMU_TUBE_COUNT) t.push_back(m.atMs);
        return t;
    }

    insight::CProductionMeter meter;
};

TEST_F(Insight, FiftyDevicesGiveExactlyTheFiguresOfTheirCountTimes) {
    RunFifty();
    const std::vector<uint32_t> counted = CountTimes();
    ASSERT_EQ(counted.size(), 50u);
    const insight::Figures f = meter.Current(30);
    EXPECT_FALSE(f.running);
    EXPECT_EQ(f.devices, 50);
    EXPECT_EQ(f.pass, 40);
    EXPECT_EQ(f.fail, 10);
    EXPECT_DOUBLE_EQ(f.yieldPercent, 80.0);
    const uint32_t runStart = starts.front();
    EXPECT_DOUBLE_EQ(f.perHourRun, 50 * 3600000.0 / (counted[49] - runStart));
    EXPECT_DOUBLE_EQ(f.perHourRecent, 20 * 3600000.0 / (counted[49] - counted[29]));
    // 30 more devices at the pace of the last 20.
    EXPECT_EQ(f.secondsToTarget, std::llround(30.0 * (counted[49] - counted[29]) / 20 / 1000));

    // The egress sets the pace: between two counts lies the earlier device's egress
    // course, corrected by the difference of their sorting times.
    const auto ins = host.Insertions();
    ASSERT_EQ(ins.size(), 50u);
    auto course = [](int32_t v) { return v == ZIF_PASS ? kPassCourseMarkingMs : kFailCourseMs; };
    auto sort = [](int32_t v) { return v == ZIF_PASS ? kSortPassMs : kSortFailMs; };
    int64_t expected = 0;
    for (int k = 29; k < 49; ++k) expected += course(ins[k].verdict);
    expected += static_cast<int64_t>(sort(ins[49].verdict)) - sort(ins[29].verdict);
    EXPECT_NEAR(static_cast<double>(counted[49] - counted[29]), static_cast<double>(expected), 2.0 * 20);

    // The figures as the status bar and the log show them.
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.0f", f.perHourRun);
    EXPECT_EQ(insight::CProductionMeter::RunLogText(f), "LOG > Run: 50 devices, " + std::string(rate) + " /h, 80.0 %\r\n");
}

TEST_F(Insight, StageTimesAgreeWithTheMechanicalCourseAndTheEgressSetsThePace) {
    RunFifty();
    const std::vector<insight::DeviceCourse> h = meter.History();
    ASSERT_EQ(h.size(), 50u);
    const auto ins = host.Insertions();
    for (size_t i = 0; i < h.size(); ++i) {
        const bool pass = ins[i].verdict == ZIF_PASS;
        EXPECT_EQ(h[i].pass, pass) << "device " << i + 1;
        EXPECT_NEAR(h[i].stageMs[insight::STAGE_FEED], kFeedMs, 2) << "device " << i + 1;
        EXPECT_NEAR(h[i].stageMs[insight::STAGE_PROGRAM], kProgramMs, 2) << "device " << i + 1;
        EXPECT_NEAR(h[i].stageMs[insight::STAGE_SORT], pass ? kSortPassMs : kSortFailMs, 2) << "device " << i + 1;
        EXPECT_EQ(h[i].insertion, i + 1);
    }
    // A device that waited longer for the egress than its idle poll found it busy with
    // the one before: it was taken out exactly that one's egress course later.
    int waited = 0;
    for (size_t i = 1; i < h.size(); ++i) {
        if (h[i].stageMs[insight::STAGE_EGRESS_WAIT] <= CEgest::kPollMs + 2) continue;
        ++waited;
        const uint32_t takeOut = h[i].countedMs - h[i].stageMs[insight::STAGE_SORT];
        const uint32_t before = h[i - 1].countedMs - h[i - 1].stageMs[insight::STAGE_SORT];
        EXPECT_NEAR(takeOut - before, ins[i - 1].verdict == ZIF_PASS ? kPassCourseMarkingMs : kFailCourseMs, 2)
            << "device " << i + 1;
    }
    EXPECT_GE(waited, 35);  // every device after a pass
    EXPECT_EQ(meter.PaceStage(), insight::STAGE_SORT);
    EXPECT_EQ(meter.Insertions(), 50u);
}

// --- The shift's record ------------------------------------------------------------------

// The shift's record on the line: the stops it hears of are the alarm stops and the
// emergency stop, each from the alarm to the Start that runs the line again, and its
// quarters hold the devices as the line counted them.
class ShiftOnTheLine : public SequenceFixture {
protected:
    void SetUp() override {
        SequenceFixture::SetUp();
        afterCreate = [this] {
            shift = std::make_unique<insight::ShiftRecord>(Now(), Now());
            liner->SetObserver(shift.get());
        };
    }
    void TearDown() override {
        if (liner) liner->SetObserver(nullptr);
        SequenceFixture::TearDown();
    }
    void Faults(const std::function<void(machine::Faults&)>& change) {
        machine::Faults f = machine->GetFaults();
        change(f);
        machine->SetFaults(f);
    }
    // Runs until an alarm stops the line; the moment of its ALM line.
    uint32_t RunToAlarm(const char* text) {
        const size_t before = host.Alarms().size();
        EXPECT_TRUE(RunUntil([&] { return Stopped() && host.Alarms().size() > before; }, 120000)) << text;
        EXPECT_EQ(host.Alarms().back(), std::string("ALM > ") + text);
        return host.TimedAlarms().back().first;
    }

    std::unique_ptr<insight::ShiftRecord> shift;
};

TEST_F(ShiftOnTheLine, AFullTubeAJamLeftForTwentyMinutesAndAnEmergencyAreItsStops) {
    host.options = OPT_VOICE | OPT_MAKING;
    host.verdict = EveryFifthFails;
    StartUp(Devices(20));
    OnUi([&] { liner->SetTubeLength(10); });
    ASSERT_EQ(Start(), 1);
    PressTubeEnd();

    // The eleventh passed device finds the pass tube full; the operator empties it.
    const uint32_t fullAt = RunToAlarm("Pass-tube full!.\r\n");
    std::string alarm;
    EXPECT_TRUE(shift->Stopped(&alarm));
    EXPECT_EQ(alarm, "Pass-tube full!.");
    EmptyTube(machine::Tube::Pass);
    ASSERT_EQ(RestartAfterAlarm(), 1);
    const uint32_t fullEnd = starts.back();
    EXPECT_FALSE(shift->Stopped());

    // A device jams at the egress; the line stands for twenty minutes until it is freed.
    Faults([](machine::Faults& f) { f.egressJam = true; });
    const uint32_t jamAt = RunToAlarm("Device jam egress!\r\n");
    ASSERT_TRUE(RunUntil([&] { return Idle(); }, 20000));
    Advance(20 * 60'000);
    EXPECT_TRUE(shift->Stopped(&alarm));
    EXPECT_EQ(alarm, "Device jam egress!");
    Faults([](machine::Faults& f) { f.egressJam = false; });
    Advance(500);  // the device falls; the operator walks back to the console
    ASSERT_EQ(RestartAfterAlarm(), 1);
    const uint32_t jamEnd = starts.back();

    // The emergency button while a device is under way, and Start after half a minute.
    ASSERT_TRUE(RunUntil([&] { return liner->GetState() == LINE_RUN && Egress().IsBusy() > 2; }, 60000)) << liner->GetState() << " " << Egress().IsBusy() << host.LogText();
    OnUi([&] { liner->UserEmergency(); });
    const uint32_t emergencyAt = host.TimedAlarms().back().first;
    EXPECT_EQ(liner->GetState(), LINE_EMERGENCY);
    Advance(30'000);
    ASSERT_EQ(RestartAfterAlarm(), 1);
    const uint32_t emergencyEnd = starts.back();
    ASSERT_TRUE(RunUntilEnded(600000)) << host.LogText();
    const uint32_t now = Now();

    // By lost time: the jam, the emergency stop, the full tube (each stop's own time, from
    // its alarm to the Start that ran the line again).
    const std::vector<insight::StopRow> lost = shift->Stops(now, insight::ParetoBy::LostTime);
    ASSERT_EQ(lost.size(), 3u);
    EXPECT_EQ(lost[0].alarm, "Device jam egress!");
    EXPECT_EQ(lost[0].lostMs, jamEnd - jamAt);
    EXPECT_GE(lost[0].lostMs, 20u * 60'000u);
    EXPECT_EQ(lost[1].alarm, "user Emergency switch.");
    EXPECT_EQ(lost[1].lostMs, emergencyEnd - emergencyAt);
    EXPECT_EQ(lost[2].alarm, "Pass-tube full!.");
    EXPECT_EQ(lost[2].lostMs, fullEnd - fullAt);
    const double total = static_cast<double>(lost[0].lostMs + lost[1].lostMs + lost[2].lostMs);
    EXPECT_NEAR(lost[0].cumulativePercent, 100.0 * lost[0].lostMs / total, 1e-9);
    EXPECT_NEAR(lost[2].cumulativePercent, 100.0, 1e-9);
    for (const insight::StopRow& r : lost) {
        EXPECT_EQ(r.count, 1) << r.alarm;
        EXPECT_FALSE(r.open) << r.alarm;
    }
    EXPECT_FALSE(shift->Stopped());

    // The quarters hold the devices as the line counted them, and the stops' time.
    const std::vector<insight::Quarter> q = shift->Quarters(now);
    ASSERT_GE(q.size(), 2u);  // the jam reached into the next quarter
    std::map<uint32_t, std::pair<int, int>> counted;  // quarter start -> devices, passed
    for (const CConsoleHost::Msg& m : host.Messages())
        if (m.id == msg::WMU_TUBE_COUNT) {
            auto& c = counted[shift->QuarterStart(m.atMs)];
            ++c.first;
            c.second += m.w == 1;
        }
    int devices = 0;
    uint64_t stopped = 0;
    for (const insight::Quarter& x : q) {
        EXPECT_EQ(x.devices, counted[x.startMs].first) << x.startMs;
        EXPECT_EQ(x.pass, counted[x.startMs].second) << x.startMs;
        devices += x.devices;
        stopped += x.stoppedMs;
    }
    EXPECT_EQ(devices, 20);
    EXPECT_EQ(stopped, static_cast<uint64_t>(total));
}

// --- The flight recorder ----------------------------------------------------------------

namespace {

struct TraceCase {
    const char* name;
    int devices;
    std::function<void(machine::Faults&)> fault;
    const char* alarm;
    // What the last changes before the alarm must show.
    std::function<void(const line::IoTrace&)> check;
};
std::ostream& operator<<(std::ostream& os, const TraceCase& c) { return os << c.name; }

// ".../logs/alarm-YYYYMMDD-HHMMSS.iotrace"
bool TraceName(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string shape = "alarm-dddddddd-dddddd.iotrace";
    if (std::filesystem::path(path).parent_path().filename() != "logs" || name.size() != shape.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(name[i])) : name[i] != shape[i]) return false;
    return true;
}

// The last sample in which input bit changed, or -1.
int LastInputChange(const line::IoTrace& t, int bit) {
    for (int i = static_cast<int>(t.samples.size()) - 1; i > 0; --i)
        if (t.samples[i].InputActive(bit) != t.samples[i - 1].InputActive(bit)) return i;
    return -1;
}
int LastInputChangeOfAny(const line::IoTrace& t) {
    for (int i = static_cast<int>(t.samples.size()) - 1; i > 0; --i)
        if (t.samples[i].in[0] != t.samples[i - 1].in[0] || t.samples[i].in[1] != t.samples[i - 1].in[1]) return i;
    return -1;
}

const TraceCase kTraceCases[] = {
    {"JamAtTheEgress", 2, [](machine::Faults& f) { f.egressJam = true; }, "ALM > Device jam egress!\r\n",
     [](const line::IoTrace& t) {
         // The device reached the egress sensor and stayed there: that is the last input
         // change, with the release open, and it holds to the end.
         const int i = LastInputChangeOfAny(t);
         ASSERT_GT(i, 0);
         EXPECT_EQ(i, LastInputChange(t, DI_EGRESS));
         EXPECT_TRUE(t.samples[i].InputActive(DI_EGRESS));
         EXPECT_TRUE(t.samples[i].OutputOn(DO_RELEASE));
         EXPECT_TRUE(t.samples.back().InputActive(DI_EGRESS));
         EXPECT_GE(t.alarmMs - t.samples[i].ms, 100u);  // the egress waited for it to clear
     }},
    {"StuckAtTheLade", 1, [](machine::Faults& f) { f.ladeStuckBlows = machine::kStuckForGood; },
     "ALM > Can not push(lade) device!\r\n",
     [](const line::IoTrace& t) {
         // The lade sensor stays on through the lade's push and every blow: the last
         // changes are the blower's pulses.
         ASSERT_FALSE(t.samples.empty());
         EXPECT_TRUE(t.samples.back().InputActive(DI_LADE));
         int blows = 0;
         for (size_t i = 1; i < t.samples.size(); ++i)
             blows += t.samples[i].OutputOn(DO_SBLOWER) && !t.samples[i - 1].OutputOn(DO_SBLOWER);
         EXPECT_GE(blows, 1);
         int lastOutput = -1;
         for (int i = static_cast<int>(t.samples.size()) - 1; i > 0 && lastOutput < 0; --i)
             if (t.samples[i].out[1] != t.samples[i - 1].out[1] || t.samples[i].out[0] != t.samples[i - 1].out[0])
                 lastOutput = i;
         ASSERT_GT(lastOutput, 0);
         // After the last blow the lade sensor did not change again.
         int lastBlowOff = -1;
         for (int i = static_cast<int>(t.samples.size()) - 1; i > 0 && lastBlowOff < 0; --i)
             if (!t.samples[i].OutputOn(DO_SBLOWER) && t.samples[i - 1].OutputOn(DO_SBLOWER)) lastBlowOff = i;
         ASSERT_GT(lastBlowOff, 0);
         EXPECT_LT(LastInputChange(t, DI_LADE), lastBlowOff);
     }},
};

}  // namespace

class AlarmTrace : public SequenceFixture, public ::testing::WithParamInterface<TraceCase> {
protected:
    void SetUp() override {
        SequenceFixture::SetUp();
        afterCreate = [this] { liner->SetTraceFolder((dir / "logs").string()); };
        // The RUN switch starts the line, as the console does.
        host.onMessage = [this](const CConsoleHost::Msg& m) {
            if (m.id == msg::WM_COMMAND && m.w == msg::IDC_START) liner->StartOrPause();
        };
    }
    // The RUN switch has started the line (Tube End is pressed once it runs).
    bool RunUntilRunning() {
        return RunUntil([&] { return liner->GetState() == LINE_RUN; }, 2000, 1);
    }
    // Runs until an alarm stops the line; the alarm's text.
    std::string RunToAlarm() {
        const size_t before = host.Alarms().size();
        if (!RunUntil([&] { return Stopped() && host.Alarms().size() > before; }, 120000)) return "no alarm";
        return host.Alarms().back();
    }
};

TEST_P(AlarmTrace, HoldsTheChangesThatCausedTheAlarmAndItsReplayReachesTheSameAlarm) {
    const TraceCase& c = GetParam();
    StartUp(Devices(c.devices));
    machine::Faults f = machine->GetFaults();
    c.fault(f);
    machine->SetFaults(f);
    Advance(500);
    machine->PressSwitch(machine::Switch::Run, 100);
    ASSERT_TRUE(RunUntilRunning());
    PressTubeEnd();
    ASSERT_EQ(RunToAlarm(), c.alarm);
    const uint32_t alarmAt = host.TimedAlarms().back().first;

    const std::string path = liner->LastTracePath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(TraceName(path)) << path;
    line::IoTrace trace;
    std::string why;
    ASSERT_TRUE(line::ReadIoTrace(path, trace, &why)) << why;
    // A copy for the documentation's pictures when asked for.
    if (const char* keep = std::getenv("ZORV_TRACE_SAMPLE_DIR"))
        std::filesystem::copy_file(path, std::filesystem::path(keep) / (std::string(c.name) + ".iotrace"),
                                   std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(trace.alarm, c.alarm);
    EXPECT_NEAR(trace.alarmMs, alarmAt, 1);
    ASSERT_GE(trace.samples.size(), 10u);
    EXPECT_LE(trace.alarmMs - trace.samples.front().ms, line::CIoRecorder::kWindowMs);
    c.check(trace);

    // The replay: a fresh line at rest, the machine taken away, the card's inputs from
    // the trace from just before the RUN switch was pressed.
    uint32_t pressed = 0;
    for (const line::IoSample& s : trace.samples)
        if (s.InputActive(DI_RUN)) {
            pressed = s.ms;
            break;
        }
    ASSERT_NE(pressed, 0u);
    DestroyLine();
    StartUp(Devices(c.devices));
    link->Detach();
    machine::CTraceReplay replay(drivers::SimCard::Default(),
                                 machine::CTraceReplay::FromTrace(trace, pressed - 100));
    const uint32_t replayStart = Now();
    replay.Start();
    ASSERT_TRUE(RunUntilRunning());
    PressTubeEnd();
    ASSERT_EQ(RunToAlarm(), c.alarm);
    // At the same moment of the course (the trace's times are the scan's ticks).
    EXPECT_NEAR(static_cast<double>(host.TimedAlarms().back().first - replayStart), static_cast<double>(trace.alarmMs - (pressed - 100)), 3.0);
    replay.Stop();
}

INSTANTIATE_TEST_SUITE_P(Causes, AlarmTrace, ::testing::ValuesIn(kTraceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AlarmTraceFile, RoundTripsAndRefusesACutFile) {
    line::IoTrace t;
    t.alarm = "ALM > a \\ b\r\n";
    t.alarmMs = 4000000000u;
    t.samples = {{10, {0xFE, 0xFF}, {0x81, 0x01}, 3, 0}, {4000000000u, {0x00, 0x7F}, {0xFF, 0x80}, 29, 47}};
    const std::string text = line::FormatIoTrace(t);
    EXPECT_EQ(text,
              "KOLVAR7100 IOTRACE 1\nalarm ALM > a \\\\ b\\r\\n\nalarm-ms 4000000000\n"
              "columns ms in0 in1 out0 out1 supply egress\n10 FE FF 81 01 3 0\n4000000000 00 7F FF 80 29 47\nend 2\n");
    line::IoTrace back;
    ASSERT_TRUE(line::ParseIoTrace(text, back));
    EXPECT_EQ(back.alarm, t.alarm);
    EXPECT_EQ(back.alarmMs, t.alarmMs);
    ASSERT_EQ(back.samples.size(), 2u);
    EXPECT_TRUE(back.samples[1].SameLines(t.samples[1]));
    EXPECT_EQ(back.samples[1].ms, t.samples[1].ms);
    std::string why;
    EXPECT_FALSE(line::ParseIoTrace(text.substr(0, text.size() - 6), back, &why));
    EXPECT_EQ(why, "no end line (cut short)");
    EXPECT_FALSE(line::ParseIoTrace("garbage\n", back, &why));
}

TEST_F(AlarmTrace, SwitchedOffTheRecorderWritesNoTrace) {
    afterCreate = [this] {
        liner->SetTraceFolder((dir / "logs").string());
        liner->Recorder().SetEnabled(false);
    };
    StartUp(Devices(2));
    machine::Faults f = machine->GetFaults();
    f.egressJam = true;
    machine->SetFaults(f);
    machine->PressSwitch(machine::Switch::Run, 100);
    ASSERT_TRUE(RunUntilRunning());
    PressTubeEnd();
    ASSERT_EQ(RunToAlarm(), "ALM > Device jam egress!\r\n");
    EXPECT_EQ(liner->LastTracePath(), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "logs"));
    EXPECT_EQ(liner->Recorder().Stored(), 0u);
}

TEST_F(AlarmTrace, ATraceThatCannotBeWrittenIsReportedAndLeavesNothingBehind) {
    SmallTmpfs disk("64k");
    SKIP_UNLESS_MOUNTED(disk);
    ASSERT_TRUE(disk.Fill());
    const std::string folder = disk.Dir() + "/logs";
    afterCreate = [&] { liner->SetTraceFolder(folder); };
    StartUp(Devices(2));
    machine::Faults f = machine->GetFaults();
    f.egressJam = true;
    machine->SetFaults(f);
    machine->PressSwitch(machine::Switch::Run, 100);
    ASSERT_TRUE(RunUntilRunning());
    PressTubeEnd();
    ASSERT_EQ(RunToAlarm(), "ALM > Device jam egress!\r\n");
    const std::string said = "ERR > Alarm trace " + folder + "/alarm-";
    ASSERT_TRUE(RunUntil([&] { return host.LogText().find(said) != std::string::npos; }, 1000)) << host.LogText();
    const std::string log = host.LogText();
    const std::string line = log.substr(log.find(said), log.find("\r\n", log.find(said)) + 2 - log.find(said));
    EXPECT_NE(line.find(".iotrace not written (No space left on device).\r\n"), std::string::npos) << line;
    EXPECT_EQ(liner->LastTracePath(), "");
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "nothing of the trace is left";
    DestroyLine();  // before the disk goes
}
