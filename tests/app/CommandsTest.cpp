// The operator's commands on the real form (offscreen), driven by clicks: with the real
// line controller on the simulated card and the simulated machine behind it, on the
// simulated clock; a few state rules against a line whose state the test sets.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <atomic>
#include <vector>

#include "../RecordedInputs.h"
#include "ConsoleFixture.h"
#include "SimConsole.h"
#include "app/MachineWindow.h"
#include "app/console/ConsoleIds.h"
#include "drivers/SimCard.h"
#include "line/IoMap.h"
#include "line/IoRecorder.h"
#include "line/LinerHost.h"
#include "records/Query.h"
#include "records/Statements.h"
#include "widgets/CColorStatic.h"
#include "widgets/MessageBox.h"

using namespace console;
using testsupport::RecordedAt;

namespace {

// The handler entries (group 1) as the operator finds them.
bool HandlerEntriesEnabled(CMainFrame* frame) {
    bool all = true, none = true;
    for (uint32_t id : {ID_MANUAL_IO, ID_GENERAL_OPTIONS, ID_SETUP, ID_RESET_PROGRAMMER, ID_RESET_HANDLER}) {
        const bool on = EntryEnabledWhenOpened(frame, id);
        all = all && on;
        none = none && !on;
    }
    EXPECT_TRUE(all || none) << "the handler entries disagree";
    return all;
}

// True when every text occurs in the log, each after the one before.
::testing::AssertionResult InOrder(const std::string& log, const std::vector<std::string>& texts) {
    size_t at = 0;
    for (const std::string& t : texts) {
        const size_t found = log.find(t, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << t << "\" missing after offset " << at << " in:\n" << log;
        at = found + t.size();
    }
    return ::testing::AssertionSuccess();
}

// What moves: the cylinders and the outputs that drive them (the lamps and the buzzer
// go on signalling while the machine stands).
std::vector<double> Motion(const machine::MachineSnapshot& s) {
    const uint16_t signalling = (1u << DO_LAMP1) | (1u << DO_LAMP2) | (1u << DO_BUZZER);
    return {s.slider, s.lade, s.gripper, s.release, s.marker, s.transfer, s.inputCylinder,
            static_cast<double>(s.outputs & ~signalling)};
}

}  // namespace

class Commands : public SimConsole {
protected:
    static constexpr uint32_t kPilot = OPT_PILOT;
    static constexpr uint32_t kLockHome = OPT_LOCK_HOME;

    Commands() {
        pilotAnswer = ui::Answer::No;
        simTimes.clear();
    }
    // Start on an empty machine (pilot mode needs an empty queue and ingress).
    void StartPilotRun() {
        ASSERT_FALSE(Line().GetInput(DI_QUEUE));
        answers = {ui::Answer::Yes};
        Click(IDC_START);
        ASSERT_EQ(State(), LINE_RUN);
        ASSERT_TRUE(Line().Flags() & LF_PILOT);
    }
    // A menu entry chosen as the operator does: its popup opens (the entry must be enabled
    // then) and the entry is triggered.
    void Menu(uint32_t id) {
        ASSERT_TRUE(EntryEnabledWhenOpened(frame, id)) << id;
        frame->MenuAction(id)->trigger();
        Pump();
    }
};

// A line controller whose state and flags the test sets; Start runs or pauses it as the
// line controller would with busy sequences.
class ScriptedLine : public TestLine {
public:
    int StartOrPause() override {
        ++starts;
        if (state == LINE_RUN) state = LINE_STOP;
        else state = LINE_RUN;
        return 1;
    }
    int starts = 0;
};

// --- Cycle End and Tube End ----------------------------------------------------------------

TEST_F(Commands, CycleEndWhileReadyUnchecksItselfSilently) {
    StartSim();
    const size_t mark = Mark();
    Click(IDC_CYCLE_END);
    EXPECT_FALSE(Button(IDC_CYCLE_END)->isChecked());
    EXPECT_EQ(Line().Flags() & LF_CYCLE_END, 0u);
    EXPECT_TRUE(Button(IDC_TUBE_END)->isEnabled());
    EXPECT_EQ(LogSince(mark), "");
    Click(IDC_TUBE_END);
    EXPECT_FALSE(Button(IDC_TUBE_END)->isChecked());
    EXPECT_EQ(Line().Flags() & LF_TUBE_END, 0u);
    EXPECT_EQ(LogSince(mark), "");
}

struct EndCase {
    ControlId pressed;
    ControlId other;
    uint32_t flag;
    const char* name;
};

class EndButtons : public Commands, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndButtons, DisableEachOtherAndLogTheirState) {
    const EndCase& c = GetParam();
    Start();
    Ready();
    line.state = LINE_RUN;
    const size_t mark = Mark();
    Click(c.pressed);
    EXPECT_TRUE(Button(c.pressed)->isChecked());
    EXPECT_EQ(line.flags & c.flag, c.flag);
    EXPECT_FALSE(Button(c.other)->isEnabled());
    Click(c.other);  // disabled: nothing happens
    EXPECT_FALSE(Button(c.other)->isChecked());
    Click(c.pressed);
    EXPECT_FALSE(Button(c.pressed)->isChecked());
    EXPECT_EQ(line.flags & c.flag, 0u);
    EXPECT_TRUE(Button(c.other)->isEnabled());
    EXPECT_EQ(LogSince(mark), std::string("LOG > ") + c.name + " Checked.\nLOG > " + c.name + " UnChecked.\n");
}

INSTANTIATE_TEST_SUITE_P(Both, EndButtons,
                         ::testing::Values(EndCase{IDC_CYCLE_END, IDC_TUBE_END, LF_CYCLE_END, "Cycle End"},
                                           EndCase{IDC_TUBE_END, IDC_CYCLE_END, LF_TUBE_END, "Tube End"}));

TEST_F(Commands, TubeEndInPilotModeLogsThePilotLineAndUnchecks) {
    StartSim(kPilot, 0);
    StartPilotRun();
    const size_t mark = Mark();
    Click(IDC_TUBE_END);
    EXPECT_FALSE(Button(IDC_TUBE_END)->isChecked());
    EXPECT_EQ(Line().Flags() & LF_TUBE_END, 0u);
    EXPECT_TRUE(Button(IDC_CYCLE_END)->isEnabled());
    EXPECT_EQ(LogSince(mark), "LOG > Running pilot mode. please press the cycleend button\n");
}

// --- Start -----------------------------------------------------------------------------------

struct StartCase {
    uint32_t options;
    std::vector<ui::Answer> answers;
    int asked;
    int32_t state;
};

class StartWithoutProject : public Commands, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartWithoutProject, OnlyPilotModeRunsOverTheRemoteLink) {
    const StartCase& c = GetParam();
    StartSim(c.options, 0);
    ASSERT_TRUE(view->Logic().LinkInUse());
    ASSERT_FALSE(view->Logic().ProjectLoaded());
    answers = c.answers;
    const size_t mark = Mark();
    Click(IDC_START);
    EXPECT_EQ(pilotAsked, c.asked);
    EXPECT_EQ(State(), c.state);
    const bool ran = c.state == LINE_RUN;
    EXPECT_EQ(LogSince(mark), ran ? "LOG > Run Pilot mode...\n" : "");
    EXPECT_EQ(HandlerEntriesEnabled(frame), !ran);
}

INSTANTIATE_TEST_SUITE_P(
    Options, StartWithoutProject,
    ::testing::Values(StartCase{0, {}, 0, LINE_READY},                            // refused silently
                      StartCase{OPT_PILOT, {ui::Answer::No}, 1, LINE_READY},      // the operator says no
                      StartCase{OPT_PILOT, {ui::Answer::Yes}, 1, LINE_RUN}));     // a pilot run

TEST_F(Commands, StartPausesWritesTheWorkReportAndResumesTheSameWorkClock) {
    StartSim(kPilot, 0);
    // A work report row with counts not yet written: the pause writes them.
    ConsoleLogic& logic = view->Logic();
    logic.Project().deviceName = "AT89C51";
    logic.Project().projectLogName = "demo.eprj";
    ASSERT_TRUE(logic.OpenWorkReportRow());
    logic.Day().pass = 7;
    logic.Day().fail = 2;
    logic.MarkCountsChanged();

    StartPilotRun();
    const uint32_t runStart = logic.RunStart();
    EXPECT_FALSE(HandlerEntriesEnabled(frame));
    Run(3000);
    auto* workTime = Ctl<CColorStatic>(IDC_WORK_TIME);
    EXPECT_EQ(workTime->text(), QString("00 : 00 : 03"));

    Click(IDC_START);  // pause
    EXPECT_EQ(State(), LINE_STOP);
    EXPECT_TRUE(HandlerEntriesEnabled(frame));
    records::WorkReportRow row;
    const records::WorkReportKey key{"AT89C51", "demo.eprj",
                                     records::ReportDate(logic.Day().year, logic.Day().month, logic.Day().day)};
    ASSERT_EQ(records::FindWorkReport(*logic.Query(), key, row), records::Lookup::Found);
    EXPECT_EQ(row.pass, 7);
    EXPECT_EQ(row.fail, 2);
    Run(250);
    EXPECT_EQ(Button(IDC_START)->property("picture").toInt(), PIC_RUN);

    Run(2000);
    Click(IDC_START);  // resume
    EXPECT_EQ(State(), LINE_RUN);
    EXPECT_EQ(logic.RunStart(), runStart) << "the work clock goes on";
    EXPECT_FALSE(HandlerEntriesEnabled(frame));
    EXPECT_EQ(pilotAsked, 1) << "a resumed run asks nothing";
    Run(1000);
    EXPECT_EQ(workTime->text(), QString("00 : 00 : 06"));
    EXPECT_EQ(Button(IDC_START)->property("picture").toInt(), PIC_PAUSE);
}

TEST_F(Commands, RunSwitchStartIsTheStartButton) {
    // The same command arrives from the RUN switch: sent by the scan thread, which waits.
    Start("[CONFIGURATION]\nINTERFACE=4096\n");
    Ready();
    ScriptedLine scripted;
    scripted.state = LINE_READY;
    view->Logic().SetLineStatus(&scripted);
    SendFromWorker(msg::WM_COMMAND, IDC_START);
    EXPECT_EQ(scripted.starts, 1);
    EXPECT_FALSE(view->Logic().CommandGroup(1));
    SendFromWorker(msg::WM_COMMAND, IDC_START);
    EXPECT_EQ(scripted.state, LINE_STOP);
    EXPECT_TRUE(view->Logic().CommandGroup(1));
    view->Logic().SetLineStatus(&line);
}

// --- Input / Home --------------------------------------------------------------------------

TEST_F(Commands, InputHomeWithLockHomeAndADeviceAtTheQueueOnlyLogs) {
    StartSim(kLockHome);  // the first device waits at the queue, the cylinder at its input side
    ASSERT_TRUE(Line().GetInput(DI_QUEUE));
    ASSERT_TRUE(Line().GetInput(DI_INPUT_SIDE));
    const int picture = Button(IDC_INPUT_HOME)->property("picture").toInt();
    const uint16_t outputs = drivers::SimCard::Default().GetOutputs();

    const size_t mark = Mark();
    Click(IDC_INPUT_HOME);
    Run(500);
    EXPECT_EQ(LogSince(mark), "LOG > Check queue sensor.\n");
    EXPECT_EQ(drivers::SimCard::Default().GetOutputs(), outputs) << "the cylinder stays";
    EXPECT_EQ(Button(IDC_INPUT_HOME)->property("picture").toInt(), picture);
    EXPECT_TRUE(Line().GetInput(DI_INPUT_SIDE));
}

TEST_F(Commands, InputHomeWithoutTheLockTogglesTheCylinder) {
    StartSim();
    ASSERT_TRUE(Line().GetInput(DI_QUEUE));  // does not matter without the lock
    EXPECT_EQ(Button(IDC_INPUT_HOME)->property("picture").toInt(), PIC_HOME) << "at the input side";
    Click(IDC_INPUT_HOME);
    EXPECT_EQ(Button(IDC_INPUT_HOME)->property("picture").toInt(), PIC_INPUT);
    EXPECT_TRUE(drivers::SimCard::Default().GetOutput(DO_HOME));
    EXPECT_TRUE(clock->AdvanceUntil([&] { return !Line().GetInput(DI_INPUT_SIDE); }, 2000));
    Click(IDC_INPUT_HOME);  // and back
    EXPECT_EQ(Button(IDC_INPUT_HOME)->property("picture").toInt(), PIC_HOME);
    EXPECT_TRUE(drivers::SimCard::Default().GetOutput(DO_INPUT));
    EXPECT_TRUE(clock->AdvanceUntil([&] { return Line().GetInput(DI_INPUT_SIDE); }, 2000));
}

// --- Emergency and Reset > Handler -----------------------------------------------------------

struct ResetCase {
    bool switchHeld;  // EMER. switch held on (else the operator pressed the button)
    bool checkedAfter;
};

class ResetHandler : public Commands, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetHandler, KeepsEmergencyCheckedOnlyWhileTheSwitchIsOn) {
    const ResetCase& c = GetParam();
    StartSim();
    if (c.switchHeld) {
        Machine()->SetSwitch(machine::Switch::Emergency, true);  // the scan clicks the button
        ASSERT_TRUE(clock->AdvanceUntil([&] { return Button(IDC_EMERGENCY)->isChecked(); }, 500));
    } else {
        Click(IDC_EMERGENCY);
    }
    ASSERT_TRUE(Button(IDC_EMERGENCY)->isChecked());
    EXPECT_TRUE(HandlerEntriesEnabled(frame));

    const size_t mark = Mark();
    Menu(ID_RESET_HANDLER);
    EXPECT_EQ(Button(IDC_EMERGENCY)->isChecked(), c.checkedAfter);
    EXPECT_EQ(LogSince(mark), "LOG > Reset handler...\n");
    // The line controller initialises again and reports ready about a second later.
    Run(1500);
    EXPECT_EQ(State(), LINE_READY);
    EXPECT_TRUE(InOrder(LogSince(mark), {"LOG > Initialize. just wait...OK\n"}));
    EXPECT_EQ(Button(IDC_EMERGENCY)->isChecked(), c.checkedAfter);
    if (c.switchHeld) {
        Machine()->SetSwitch(machine::Switch::Emergency, false);  // the scan unchecks the button
        EXPECT_TRUE(clock->AdvanceUntil([&] { return !Button(IDC_EMERGENCY)->isChecked(); }, 500));
    }
}

INSTANTIATE_TEST_SUITE_P(Switch, ResetHandler, ::testing::Values(ResetCase{true, true}, ResetCase{false, false}));

TEST_F(Commands, EmergencyStopsTheRunAndStartIsRefusedUntilItIsReleased) {
    StartSim(kPilot, 0);
    StartPilotRun();
    Run(1000);
    Click(IDC_EMERGENCY);
    EXPECT_EQ(State(), LINE_EMERGENCY);
    EXPECT_TRUE(Button(IDC_EMERGENCY)->isChecked());
    EXPECT_TRUE(HandlerEntriesEnabled(frame));
    EXPECT_NE(LogText().find("ALM > user Emergency switch.\nrelease emergency switch and press run switch.\n"),
              std::string::npos);
    Run(500);  // the sequences come to rest

    size_t mark = Mark();
    Click(IDC_START);
    EXPECT_EQ(State(), LINE_EMERGENCY);
    EXPECT_EQ(LogSince(mark),
              "ALM > pressed emergency switch.\npress run switch after release emergency switch at control screen.\n");
    // Released on the screen: the line stays stopped until the next accepted Start.
    Click(IDC_EMERGENCY);
    EXPECT_FALSE(Button(IDC_EMERGENCY)->isChecked());
    EXPECT_EQ(State(), LINE_EMERGENCY);
    EXPECT_FALSE(HandlerEntriesEnabled(frame));
    mark = Mark();
    Click(IDC_START);
    EXPECT_EQ(State(), LINE_RUN);
    EXPECT_EQ(pilotAsked, 1) << "the interrupted run goes on";
    EXPECT_FALSE(HandlerEntriesEnabled(frame));
}

// --- The scan while the console asks ---------------------------------------------------------

TEST_F(Commands, TheScanGoesOnWhileThePilotQuestionIsOpenAndYesThenStartsNothing) {
    StartSim(kPilot, 0);  // an empty machine: the RUN switch's Start asks the pilot question
    ui::SetAnswerHook(nullptr);  // the real modal box, which the test keeps open
    const std::shared_ptr<machine::CMachine> m = Machine();
    const line::CIoRecorder* recorder = view->Logic().IoRecorder();
    ASSERT_NE(recorder, nullptr);
    const size_t mark = Mark();
    auto now = [] { return platform::NowMs(); };

    // What happens while the first box is open: the RUN switch let go and pressed again,
    // then EMER. pressed; the box stays open all the while.
    auto whileOpen = [&](QMessageBox* box) {
        EXPECT_EQ(box->text().toStdString(), kPilotQuestionText);
        const uint32_t runReleased = now();
        m->SetSwitch(machine::Switch::Run, false);
        clock->Advance(50);
        const uint32_t runAgain = now();
        m->SetSwitch(machine::Switch::Run, true);  // let go: the console still answers the first Start
        clock->Advance(100);
        m->SetSwitch(machine::Switch::Run, false);
        clock->Advance(50);
        const uint32_t emer = now();
        m->SetSwitch(machine::Switch::Emergency, true);
        EXPECT_TRUE(clock->AdvanceUntil([&] { return Button(IDC_EMERGENCY)->isChecked(); }, 500))
            << "the scan stood still while the question was open";
        EXPECT_LE(now() - emer, 25u) << "more than the switch's 5 ms settling and 15 ms hold";
        // The flight recorder has every change at the next tick: no gap.
        const std::vector<line::IoSample> w = recorder->Window(now());
        EXPECT_EQ(RecordedAt(w, DI_RUN, false, runReleased), runReleased + 1);
        EXPECT_EQ(RecordedAt(w, DI_RUN, true, runAgain), runAgain + 1);
        EXPECT_EQ(RecordedAt(w, DI_RUN, false, runAgain + 100), runAgain + 101);
        EXPECT_EQ(RecordedAt(w, DI_EMER, true, emer), emer + 1);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(State(), LINE_READY);
    };
    int boxes = 0;
    QTimer answering;  // answers each box Yes on the box's own event loop
    answering.setInterval(0);
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("answering").toBool()) return;
        box->setProperty("answering", true);
        if (++boxes == 1) whileOpen(box);
        box->button(QMessageBox::Yes)->click();
    });
    answering.start();

    m->SetSwitch(machine::Switch::Run, true);
    ASSERT_TRUE(clock->AdvanceUntil([&] { return boxes == 1 && Mark() > mark; }, 1000));
    Run(100);
    // Yes with EMER. held since: the line refuses, as a Start with EMER. held does.
    EXPECT_EQ(boxes, 1) << "the second RUN press was let go";
    EXPECT_EQ(State(), LINE_READY);
    EXPECT_EQ(Line().Flags() & (LF_RUNNING | LF_PILOT), 0u);
    EXPECT_EQ(LogSince(mark),
              "ALM > pressed emergency switch.\npress run switch after release emergency switch at left side.\n");
    EXPECT_TRUE(Button(IDC_EMERGENCY)->isChecked());

    // EMER. released: the next Start asks again and Yes runs the pilot run.
    m->SetSwitch(machine::Switch::Emergency, false);
    ASSERT_TRUE(clock->AdvanceUntil([&] { return !Button(IDC_EMERGENCY)->isChecked(); }, 500));
    Click(IDC_START);
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(State(), LINE_RUN);
    EXPECT_TRUE(Line().Flags() & LF_PILOT);
}

TEST_F(Commands, ResetProgrammerOnlyLogs) {
    StartSim();
    const size_t mark = Mark();
    Menu(ID_RESET_PROGRAMMER);
    EXPECT_EQ(LogSince(mark), "LOG > Programmer reset...OK\n");
    EXPECT_EQ(State(), LINE_READY);
}

// --- End of a run ----------------------------------------------------------------------------

TEST_F(Commands, RunEndedResetsTheButtons) {
    Start();
    Ready();
    line.state = LINE_RUN;
    view->Logic().BeginRun();
    Click(IDC_TUBE_END);
    ASSERT_TRUE(Button(IDC_TUBE_END)->isChecked());
    ASSERT_FALSE(Button(IDC_CYCLE_END)->isEnabled());
    Run(250);
    ASSERT_EQ(Button(IDC_START)->property("picture").toInt(), PIC_PAUSE);

    line.state = LINE_READY;
    Post(msg::WMU_RUN_ENDED);
    EXPECT_FALSE(Button(IDC_TUBE_END)->isChecked());
    EXPECT_FALSE(Button(IDC_CYCLE_END)->isChecked());
    EXPECT_TRUE(Button(IDC_TUBE_END)->isEnabled());
    EXPECT_TRUE(Button(IDC_CYCLE_END)->isEnabled());
    EXPECT_EQ(Button(IDC_START)->property("picture").toInt(), PIC_START);
    EXPECT_EQ(Ctl<CColorStatic>(IDC_WORK_TIME)->BkColor(), view->palette().color(QPalette::Button));
    EXPECT_TRUE(HandlerEntriesEnabled(frame));
    const QString clockText = Ctl<CColorStatic>(IDC_WORK_TIME)->text();
    Run(3000);
    EXPECT_EQ(Ctl<CColorStatic>(IDC_WORK_TIME)->text(), clockText) << "the run timer is off";
}

// --- A pilot run on the simulated machine ----------------------------------------------------

TEST_F(Commands, PilotRunFromTheRunSwitchPausedResumedAndEndedByCycleEnd) {
    StartSim(kPilot, 0);
    frame->findChild<QAction*>("showMachineWindow")->trigger();
    auto* window = dynamic_cast<MachineWindow*>(frame->findChild<QWidget*>("MachineWindow"));
    ASSERT_NE(window, nullptr);
    Pump();
    ASSERT_TRUE(window->isVisible());

    // The RUN switch of the machine, held about 100 ms.
    answers = {ui::Answer::Yes};
    const size_t mark = Mark();
    QAbstractButton* runSwitch = window->Button("RUN");
    ASSERT_NE(runSwitch, nullptr);
    QTest::mousePress(runSwitch, Qt::LeftButton);
    Run(100);
    QTest::mouseRelease(runSwitch, Qt::LeftButton);
    Pump();
    EXPECT_EQ(pilotAsked, 1);
    ASSERT_EQ(State(), LINE_RUN);

    Run(4000);  // pilot cycles: the socket is simulated, nothing is counted
    Click(IDC_START);
    ASSERT_EQ(State(), LINE_STOP);
    Run(1000);  // a stroke under way ends
    const std::vector<double> standing = Motion(Machine()->Snapshot());
    Run(2000);
    EXPECT_EQ(Motion(Machine()->Snapshot()), standing) << "a paused machine stands still";
    Click(IDC_START);
    ASSERT_EQ(State(), LINE_RUN);
    Run(3000);

    Click(IDC_CYCLE_END);
    EXPECT_TRUE(Button(IDC_CYCLE_END)->isChecked());
    EXPECT_FALSE(Button(IDC_TUBE_END)->isEnabled());
    ASSERT_TRUE(clock->AdvanceUntil([&] { return State() == LINE_READY; }, 60000)) << LogSince(mark);
    Pump();
    EXPECT_TRUE(InOrder(LogSince(mark), {"LOG > Run Pilot mode...\n", "ZIF > Insertion.\n", "ZIF > Programming... OK(",
                                         "LOG > find program zif - PASS\n", "LOG > Cycle End Checked.\n",
                                         "LOG > close..\n"}));
    // WMU_RUN_ENDED has reset the buttons.
    EXPECT_FALSE(Button(IDC_CYCLE_END)->isChecked());
    EXPECT_TRUE(Button(IDC_TUBE_END)->isEnabled());
    EXPECT_EQ(Button(IDC_START)->property("picture").toInt(), PIC_START);
    EXPECT_TRUE(HandlerEntriesEnabled(frame));
    EXPECT_EQ(Ctl<CColorStatic>(IDC_SUCCESS)->text(), QString("0")) << "pilot passes are not counted";
    window->Refresh();
    EXPECT_EQ(Machine()->Snapshot().Count(machine::Place::Floor), 0);
}
