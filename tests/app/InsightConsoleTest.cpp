// The console's production insight on its logic, without widgets, on the simulated
// clock: the run's figures in the status bar and the log, the socket's wear across a
// restart with its warnings, and the tube warnings with their voice, which never stop
// the line.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../SmallTmpfs.h"
#include "CycleTestSupport.h"
#include "app/console/ConsoleInsight.h"

using namespace cycletest;
using Ev = CLineObserver::Event;

namespace {

// The fake line with tube counts and the voices it was asked to speak.
class TubeLine : public Line {
public:
    int32_t TubeCount(int tube) const override { return tube == 1 ? pass : tube == 2 ? fail : 0; }
    void Speak(int voice) override { voices.push_back(voice); }
    void NoteAlarmText(const std::string& text) override { alarmText = text; }
    int32_t pass = 0, fail = 0;
    std::vector<int> voices;
    std::string alarmText;
};

}  // namespace

class InsightConsole : public CycleFixture {
protected:
    void SetUp() override {
        CycleFixture::SetUp();
        logic->SetLineStatus(&tubes);
    }
    // A new console on the same workspace, as after a restart.
    void Restart() {
        logic.reset();
        form = Form();
        logic = std::make_unique<ConsoleLogic>(form);
        logic->SetLineStatus(&tubes);
        logic->ReadRunningSettings();
    }
    insight::CProductionMeter& Meter() { return logic->Insight().Meter(); }
    void Event(Ev e, int arg = 0) { Meter().OnLineEvent(e, platform::NowMs(), arg); }
    // One device through the socket: fed, laded, its result, taken out and counted.
    void Device(bool pass) {
        Event(Ev::FeedBegins);
        clock->Advance(750);
        Event(Ev::Inserted);
        clock->Advance(1000);
        logic->Cycle().SetZifState(ZIF_PROGRAMMING);
        logic->Cycle().SetZifState(pass ? ZIF_PASS : ZIF_FAIL);
        Event(Ev::TakeOut);
        clock->Advance(200);
        Event(Ev::SocketFree);
        clock->Advance(1050);
        (pass ? tubes.pass : tubes.fail) += 1;
        Event(Ev::Counted, pass ? 0 : 1);
    }
    std::string Notice() const { return form.warnings; }

    TubeLine tubes;
};

TEST_F(InsightConsole, TheRunsFiguresShowWhileItGoesAndAreLoggedAtItsEnd) {
    logic->ReadRunningSettings();
    logic->SetTarget(6);
    logic->BeginRun();
    Event(Ev::RunBegins);
    for (bool pass : {true, true, false, true}) Device(pass);  // 3 s each, after the run's start
    Tick();
    // 4 devices in 12 s: 1200 /h, also over the last 4; 6 more take 18 s.
    EXPECT_EQ(form.notice, "");  // the figures and warnings have their own panes
    const insight::Figures f = Meter().Current(6);
    EXPECT_DOUBLE_EQ(f.perHourRun, 1200.0);
    EXPECT_EQ(f.secondsToTarget, 18);
    EXPECT_EQ(logic->Insight().FiguresText(),
              "Run 4 \xC2\xB7 1200 /h \xC2\xB7 last 4: 1200 /h \xC2\xB7 75.0 % \xC2\xB7 target 0:00:18");
    Event(Ev::RunEnds);
    queue->Post(logic.get(), msg::WMU_RUN_ENDED);
    Tick();
    EXPECT_EQ(form.Count("LOG > Run: 4 devices, 1200 /h, 75.0 %\r\n"), 1);
    EXPECT_TRUE(logic->Insight().FiguresText().empty());
}

TEST_F(InsightConsole, SocketWearSurvivesARestartWarnsAtNinetyAndAtAHundredPercentAndStartsAgainWhenChanged) {
    WriteIni("[INSIGHT]\nSocketLife=10\n");
    logic->ReadRunningSettings();
    logic->BeginRun();
    Event(Ev::RunBegins);
    for (int i = 0; i < 8; ++i) Device(i != 3);
    Tick();
    EXPECT_EQ(logic->Insight().Wear().Count(), 8u);
    EXPECT_EQ(Notice().find("Socket"), std::string::npos);

    Restart();
    EXPECT_EQ(logic->Insight().Wear().Count(), 8u);
    logic->BeginRun();
    Event(Ev::RunBegins);
    Device(true);
    Tick();
    EXPECT_EQ(form.Count("LOG > Socket wear: 90 % of its life (9 of 10 insertions).\r\n"), 1);
    EXPECT_NE(Notice().find("Socket 90 % worn"), std::string::npos) << Notice();
    Device(true);
    Tick();
    const int worn = form.Find("LOG > Socket worn out: 10 of 10 insertions, change the socket.\r\n");
    ASSERT_GE(worn, 0);
    EXPECT_EQ(form.log[worn].kind, LOG_FAULT);
    EXPECT_NE(Notice().find("Socket worn out 10/10"), std::string::npos) << Notice();
    EXPECT_TRUE(tubes.alarms.empty());  // a warning, not a stop
    // The yield over the socket's stretches (of one insertion each here), the restart included.
    const auto points = logic->Insight().Wear().YieldOverInsertions();
    ASSERT_EQ(points.size(), 10u);
    EXPECT_DOUBLE_EQ(points[3].yieldPercent, 0.0);
    EXPECT_DOUBLE_EQ(points[4].yieldPercent, 100.0);

    logic->Insight().SocketChanged();
    EXPECT_EQ(form.Count("LOG > Socket changed after 10 insertions.\r\n"), 1);
    EXPECT_EQ(Notice().find("Socket"), std::string::npos);
    Restart();
    EXPECT_EQ(logic->Insight().Wear().Count(), 0u);
    EXPECT_TRUE(logic->Insight().Wear().YieldOverInsertions().empty());
}

TEST_F(InsightConsole, AnUnreadableWearFileIsReportedAndTheCountStartsAtZero) {
    std::ofstream(dir / ConsoleInsight::kWearFile) << "garbage\n";
    logic->ReadRunningSettings();
    EXPECT_EQ(form.Count("ERR > Socket wear: cannot read socket-wear.txt.\r\n"), 1);
    EXPECT_EQ(logic->Insight().Wear().Count(), 0u);
}

TEST_F(InsightConsole, AWearFileThatCannotBeWrittenIsReportedOnceAndLeavesNothingBesideIt) {
    SmallTmpfs disk("64k");
    SKIP_UNLESS_MOUNTED(disk);
    namespace fs = std::filesystem;
    auto read = [] {
        std::ifstream f(ConsoleInsight::kWearFile, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    };
    fs::current_path(disk.Dir());  // the workspace on a small disk
    logic->ReadRunningSettings();
    logic->BeginRun();
    Event(Ev::RunBegins);
    Device(true);
    Tick();
    const std::string before = read();
    ASSERT_NE(before.find("insertions 1\n"), std::string::npos) << before;
    ASSERT_TRUE(disk.Fill());
    for (bool pass : {true, false, true}) {
        Device(pass);
        Tick();
    }
    const std::string failed =
        "ERR > Socket wear: cannot write socket-wear.txt (No space left on device); the count is kept until it can be.\r\n";
    EXPECT_EQ(form.Count(failed), 1) << form.LogText();
    const int at = form.Find(failed);
    EXPECT_TRUE(at >= 0 && form.log[at].kind == LOG_ERROR);
    EXPECT_EQ(read(), before);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(disk.Dir()))
        if (e.path().filename() != "filler" && e.path().filename() != ConsoleInsight::kWearFile)
            left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();

    // With room again the count goes in at the next look, without waiting for a device.
    fs::remove(fs::path(disk.Dir()) / "filler");
    Tick();
    EXPECT_EQ(form.Count("LOG > Socket wear: socket-wear.txt written again.\r\n"), 1) << form.LogText();
    Restart();
    EXPECT_EQ(logic->Insight().Wear().Count(), 4u);
    fs::current_path(dir);
}

namespace {

struct TubeCase {
    const char* name;
    const char* ini;
    int32_t pass, fail, fed;  // tube counts and devices fed since the last refill
    const char* warning;      // the notice's warning; "" none
};
std::ostream& operator<<(std::ostream& os, const TubeCase& c) { return os << c.name; }

const TubeCase kTubeCases[] = {
    {"PassOneShortOfTheDistance", "TubeWarning=3\n", 6, 0, 0, ""},
    {"PassAtTheDistance", "TubeWarning=3\n", 7, 0, 0, "PASS nearly full 7/10"},
    {"FailAtTheDefaultDistance", "", 0, 5, 0, "FAIL nearly full 5/10"},
    {"DistanceZeroWarnsWhenFull", "TubeWarning=0\n", 9, 10, 0, "FAIL full 10/10"},
    {"PassOneBelowTheLength", "TubeWarning=2\n", 9, 0, 0, "PASS nearly full 9/10"},
    {"PassAtTheLength", "TubeWarning=2\n", 10, 0, 0, "PASS full 10/10"},
    {"InputOneShortOfTheDistance", "InputTube=20\nTubeWarning=3\n", 0, 0, 16, ""},
    {"InputAtTheDistance", "InputTube=20\nTubeWarning=3\n", 0, 0, 17, "Input nearly empty 17/20"},
    {"NoInputTubeSet", "TubeWarning=3\n", 0, 0, 500, ""},
    {"Both", "InputTube=20\n", 6, 0, 16, "PASS nearly full 6/10 \xC2\xB7 Input nearly empty 16/20"},
};

}  // namespace

class TubeWarningConsole : public InsightConsole, public ::testing::WithParamInterface<TubeCase> {};

TEST_P(TubeWarningConsole, WarnsAtTheSetDistanceAndStopsNothing) {
    const TubeCase& c = GetParam();
    WriteIni(std::string("[CONFIGURATION]\nTUBE LENGTH=10\n[INSIGHT]\nTubeVoice=1\n") + c.ini);
    logic->ReadRunningSettings();
    logic->BeginRun();
    Event(Ev::RunBegins);
    for (int i = 0; i < c.fed; ++i) Event(Ev::FeedBegins), Event(Ev::Inserted);
    tubes.pass = c.pass;
    tubes.fail = c.fail;
    Tick();
    EXPECT_EQ(Notice(), c.warning);
    EXPECT_EQ(tubes.voices, *c.warning ? std::vector<int>{ConsoleInsight::kTubeWarningVoice} : std::vector<int>{});
    Tick(4);  // the warning stays, and is spoken once
    EXPECT_EQ(tubes.voices.size(), *c.warning ? 1u : 0u);
    EXPECT_TRUE(tubes.alarms.empty());
    EXPECT_EQ(tubes.state, LINE_RUN);
}

INSTANTIATE_TEST_SUITE_P(Cases, TubeWarningConsole, ::testing::ValuesIn(kTubeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InsightConsole, TheInputTubeCountStartsAgainAfterTheTubeRanEmpty) {
    WriteIni("[INSIGHT]\nInputTube=5\nTubeWarning=1\n");
    logic->ReadRunningSettings();
    logic->BeginRun();
    Event(Ev::RunBegins);
    for (int i = 0; i < 4; ++i) Device(true);
    Tick();
    EXPECT_EQ(Notice(), "Input nearly empty 4/5");
    Event(Ev::QueueAlarm);  // the tube ran empty; the operator refills it
    Tick();
    EXPECT_EQ(Notice(), "");
    Device(true);
    Tick();
    EXPECT_EQ(Meter().FedSinceRefill(), 1);
    EXPECT_EQ(Notice(), "");
}

TEST_F(InsightConsole, TheConsolesOwnAlarmNamesTheAlarmStopForItsTrace) {
    UseRemoteLink(20, 3);
    logic->BeginRun();
    for (int i = 0; i < 3; ++i) {
        logic->Cycle().SetZifState(ZIF_PROGRAMMING);
        logic->Cycle().SetProgramResult(ZIF_FAIL);
    }
    ASSERT_EQ(tubes.alarms, std::vector<int>{15});
    EXPECT_EQ(tubes.alarmText, "ALM > ZIF defected : 03\r\n\r\n");
}

// The stages of a device up to its result, which go into its journal record, are kept at
// the result: the egress (woken at once with fast hand-off) may take the device out before
// the console asks for them.
TEST_F(InsightConsole, TheCourseAtTheResultOutlivesAnEarlyTakeOut) {
    Event(Ev::RunBegins);
    clock->Advance(300);
    Event(Ev::FeedBegins);
    clock->Advance(750);
    Event(Ev::Inserted);
    clock->Advance(1000);
    Meter().Result(platform::NowMs(), true);
    Event(Ev::TakeOut);
    insight::DeviceCourse c;
    ASSERT_TRUE(Meter().ResultCourse(c));
    EXPECT_EQ(c.stageMs[insight::STAGE_QUEUE], 300u);
    EXPECT_EQ(c.stageMs[insight::STAGE_FEED], 750u);
    EXPECT_EQ(c.stageMs[insight::STAGE_PROGRAM], 1000u);
    EXPECT_TRUE(c.pass);
    // A result with no device in the socket has no course.
    Meter().Result(platform::NowMs(), false);
    EXPECT_FALSE(Meter().ResultCourse(c));
}

// --- Where the line is, as the Production window tells it ------------------------------

namespace {

struct RunStateCase {
    const char* name;
    int32_t lineState;
    std::vector<std::pair<Ev, const char*>> events;  // an alarm where the text is set
    ConsoleInsight::RunState state;
    const char* alarm;
};
std::ostream& operator<<(std::ostream& os, const RunStateCase& c) { return os << c.name; }

using RS = ConsoleInsight::RunState;
const char* kJamAlarm = "ALM > Device jam egress!\r\n";
const char* kEmergencyAlarm = "ALM > user Emergency switch.\r\nrelease emergency switch and press run switch.\r\n";

const RunStateCase kRunStates[] = {
    {"NoRunYet", LINE_READY, {}, RS::NoRun, ""},
    {"Running", LINE_RUN, {{Ev::RunBegins, nullptr}}, RS::Running, ""},
    {"StoppedByAnAlarm", LINE_STOP, {{Ev::RunBegins, nullptr}, {Ev::RunBegins, kJamAlarm}}, RS::AlarmStop,
     "Device jam egress!"},
    {"PausedByStart", LINE_STOP, {{Ev::RunBegins, nullptr}}, RS::Paused, ""},
    {"RunningAgainAfterTheAlarm", LINE_RUN, {{Ev::RunBegins, nullptr}, {Ev::RunBegins, kJamAlarm}, {Ev::Resumed, nullptr}},
     RS::Running, ""},
    {"PausedAfterAClearedAlarm", LINE_STOP,
     {{Ev::RunBegins, nullptr}, {Ev::RunBegins, kJamAlarm}, {Ev::Resumed, nullptr}}, RS::Paused, ""},
    {"EmergencyStop", LINE_EMERGENCY, {{Ev::RunBegins, nullptr}, {Ev::RunBegins, kEmergencyAlarm}}, RS::Emergency,
     "user Emergency switch."},
    {"AfterTheRun", LINE_READY, {{Ev::RunBegins, nullptr}, {Ev::Counted, nullptr}, {Ev::RunEnds, nullptr}},
     RS::LastRun, ""},
    {"AHandlerResetEndsTheAlarmStop", LINE_READY,
     {{Ev::RunBegins, nullptr}, {Ev::RunBegins, kJamAlarm}, {Ev::Initialized, nullptr}}, RS::NoRun, ""},
};

}  // namespace

class RunStateConsole : public InsightConsole, public ::testing::WithParamInterface<RunStateCase> {};

TEST_P(RunStateConsole, FollowsTheLinesStateAndTheAlarmThatStopsIt) {
    const RunStateCase& c = GetParam();
    for (const auto& [e, alarm] : c.events) {
        clock->Advance(1000);
        if (alarm) logic->Insight().Observer().OnLineAlarm(platform::NowMs(), alarm);
        else logic->Insight().Observer().OnLineEvent(e, platform::NowMs(), 0);
    }
    tubes.state = c.lineState;
    std::string alarm = "unset";
    EXPECT_EQ(logic->Insight().CurrentRunState(&alarm), c.state);
    EXPECT_EQ(alarm, c.alarm);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunStateConsole, ::testing::ValuesIn(kRunStates),
                         [](const auto& info) { return std::string(info.param.name); });
