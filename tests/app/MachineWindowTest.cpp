// The machine window: only with the simulated card, its switches held while pressed, its
// fault buttons in both directions, redraws that follow the model; and, when
// ZORV_SCREENSHOT_DIR is set, its picture in the middle of a run for the documentation.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QtTest/QTest>
#include <cstdlib>

#include "ConsoleFixture.h"
#include "app/MachineWindow.h"
#include "app/console/ConsoleIds.h"
#include "drivers/SimCard.h"
#include "line/IoMap.h"
#include "line/LinerHost.h"
#include "widgets/MessageBox.h"

using namespace console;

namespace {

class MachineWindowTest : public ConsoleTest {
protected:
    void StartSim(uint32_t options = 0) {
        realLine = true;
        Start("[IO]\nDriver=sim\n[CONFIGURATION]\nINTERFACE=" + std::to_string(options) +
              "\n[TIMES]\nProgramSimulate=4\nBuzzer=3\nBlower=5\nRepeat=3\nMarkerWork=500\n");
        ASSERT_TRUE(clock->AdvanceUntil([&] { return Ctl<QPushButton>(IDC_START)->isEnabled(); }, 5000));
        Pump();
        window = Window();
        ASSERT_NE(window, nullptr);
    }
    void Show() {
        QAction* a = frame->findChild<QAction*>("showMachineWindow");
        ASSERT_NE(a, nullptr);
        a->trigger();
        Pump();
    }
    void Run(int64_t ms) {
        clock->Advance(ms);
        Pump();
    }
    machine::MachineSnapshot Snap() { return view->Logic().Machine()->Snapshot(); }
    // The window has no meta-object of its own: it is found by its object name.
    MachineWindow* Window() { return dynamic_cast<MachineWindow*>(frame->findChild<QWidget*>("MachineWindow")); }
    MachineWindow* window = nullptr;
};

bool ViewMenuHasMachineEntry(CMainFrame* frame) {
    for (QAction* a : frame->menuBar()->actions())
        if (a->menu() && a->text() == "&View")
            for (QAction* e : a->menu()->actions())
                if (e->text() == "Simulated &machine...") return true;
    return false;
}

}  // namespace

class MachineEntry : public MachineWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MachineEntry, IsInTheViewMenuOnlyWithTheSimulatedCard) {
    const std::string driver = GetParam();
    realLine = true;
    Start(driver.empty() ? "" : "[IO]\nDriver=" + driver + "\n");
    const bool sim = driver == "sim";
    EXPECT_EQ(ViewMenuHasMachineEntry(frame), sim);
    EXPECT_EQ(Window() != nullptr, sim);
    EXPECT_EQ(view->Logic().Machine() != nullptr, sim);
}

INSTANTIATE_TEST_SUITE_P(Drivers, MachineEntry, ::testing::Values("sim", "comedi", ""));

TEST_F(MachineWindowTest, SwitchesAreHeldWhileTheirButtonIsHeld) {
    StartSim();
    Show();
    struct Case {
        const char* name;
        int input;
        bool machine::MachineSnapshot::*pressed;
    };
    const Case cases[] = {{"RUN", DI_RUN, &machine::MachineSnapshot::runPressed},
                          {"EMER.", DI_EMER, &machine::MachineSnapshot::emergencyPressed},
                          {"INPUT/HOME", DI_INPUT_HOME, &machine::MachineSnapshot::inputHomePressed}};
    for (const Case& c : cases) {
        QAbstractButton* b = window->Button(c.name);
        ASSERT_NE(b, nullptr) << c.name;
        QTest::mousePress(b, Qt::LeftButton);
        EXPECT_TRUE(Snap().*c.pressed) << c.name;
        EXPECT_TRUE(drivers::SimCard::Default().InputActive(c.input)) << c.name;
        QTest::mouseRelease(b, Qt::LeftButton);
        EXPECT_FALSE(Snap().*c.pressed) << c.name;
        EXPECT_FALSE(drivers::SimCard::Default().InputActive(c.input)) << c.name;
        Run(100);  // let the line controller see the release
    }
}

TEST_F(MachineWindowTest, FaultButtonsSetTheModelAndFollowIt) {
    StartSim();
    Show();
    struct Case {
        const char* name;
        bool (*on)(const machine::MachineSnapshot&);
    };
    const Case cases[] = {
        {"stuckBlows", [](const machine::MachineSnapshot& s) { return s.faults.ladeStuckBlows == 2; }},
        {"stuckForGood", [](const machine::MachineSnapshot& s) { return s.faults.ladeStuckBlows == machine::kStuckForGood; }},
        {"egressJam", [](const machine::MachineSnapshot& s) { return s.faults.egressJam; }},
        {"unseenFall", [](const machine::MachineSnapshot& s) { return s.faults.unseenFall; }},
        {"coveredEgress", [](const machine::MachineSnapshot& s) { return ((s.faults.coveredMask >> DI_EGRESS) & 1) != 0; }},
        {"transferStall", [](const machine::MachineSnapshot& s) { return s.faults.transferStall; }},
        {"doubleFeed", [](const machine::MachineSnapshot& s) { return s.faults.doubleFeed; }},
        {"feedMiss", [](const machine::MachineSnapshot& s) { return s.faults.feedMiss; }},
        {"bounce", [](const machine::MachineSnapshot& s) { return s.faults.bounceMask == 0xFFFF; }},
        {"passTubeAway", [](const machine::MachineSnapshot& s) { return !s.passTubePresent; }},
        {"failTubeAway", [](const machine::MachineSnapshot& s) { return !s.failTubePresent; }},
    };
    for (const Case& c : cases) {
        QAbstractButton* b = window->Button(c.name);
        ASSERT_NE(b, nullptr) << c.name;
        ASSERT_TRUE(b->isCheckable()) << c.name;
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_TRUE(b->isChecked()) << c.name;
        EXPECT_TRUE(c.on(Snap())) << c.name;
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_FALSE(c.on(Snap())) << c.name;
    }
    // A fault set elsewhere (a test, a script) shows on its button at the next refresh.
    machine::Faults f;
    f.egressJam = true;
    view->Logic().Machine()->SetFaults(f);
    window->Refresh();
    EXPECT_TRUE(window->Button("egressJam")->isChecked());
    // The pass tube taken away shows at its sensor: a missing tube lights input 8.
    QTest::mouseClick(window->Button("passTubeAway"), Qt::LeftButton);
    EXPECT_TRUE(drivers::SimCard::Default().InputActive(DI_PASS_TUBE));
    QTest::mouseClick(window->Button("passTubeAway"), Qt::LeftButton);
    EXPECT_FALSE(drivers::SimCard::Default().InputActive(DI_PASS_TUBE));
}

TEST_F(MachineWindowTest, InputTubeButtonsLoadAndEmptyIt) {
    StartSim();
    Show();
    const int before = Snap().Count(machine::Place::InputTube);
    QTest::mouseClick(window->Button("loadInput"), Qt::LeftButton);
    EXPECT_EQ(Snap().Count(machine::Place::InputTube), before + MachineWindow::kLoadCount);
    QTest::mouseClick(window->Button("emptyInput"), Qt::LeftButton);
    EXPECT_EQ(Snap().Count(machine::Place::InputTube), 0);
}

TEST_F(MachineWindowTest, RedrawsFollowTheModelOnly) {
    StartSim();
    Show();
    window->Refresh();
    const int idle = window->Redraws();
    window->Refresh();
    Run(200);
    window->Refresh();
    EXPECT_EQ(window->Redraws(), idle) << "nothing changed, nothing redrawn";
    // Input / Home moves the input cylinder: redrawn on the way, not only at its end.
    QTest::mouseClick(Ctl<QPushButton>(IDC_INPUT_HOME), Qt::LeftButton);
    Pump();
    int redraws = window->Redraws();
    for (int i = 0; i < 6; ++i) {
        Run(MachineWindow::kRefreshMs);
        window->Refresh();
    }
    EXPECT_GE(window->Redraws() - redraws, 5) << "the cylinder's travel is drawn";
}

TEST_F(MachineWindowTest, PictureInTheMiddleOfARun) {
    const char* dirEnv = std::getenv("ZORV_SCREENSHOT_DIR");
    // Real devices without a programmer: "Skip program" simulates each programming step;
    // "Making" marks the passed ones.
    StartSim(OPT_PILOT | OPT_SKIP_PROGRAM | OPT_MAKING);
    Show();
    // The first device waits at the queue, so Start runs the devices rather than a pilot run.
    ASSERT_TRUE(view->Logic().Line().GetInput(DI_QUEUE));
    QTest::mouseClick(Ctl<QPushButton>(IDC_START), Qt::LeftButton);
    Pump();
    ASSERT_EQ(view->Logic().Line().State(), LINE_RUN);
    ASSERT_TRUE(clock->AdvanceUntil([&] { return Snap().Count(machine::Place::PassTube) >= 6; }, 120000)) << LogText();
    // On the way: a device just laded, the next one at the queue.
    ASSERT_TRUE(clock->AdvanceUntil([&] { return Snap().Count(machine::Place::Lade) == 1 && Snap().slider > 0.2; }, 10000));
    Pump();
    window->Refresh();
    const machine::MachineSnapshot s = Snap();
    EXPECT_EQ(s.Count(machine::Place::Floor), 0);
    for (uint32_t id : s.devicesIn[static_cast<int>(machine::Place::PassTube)])
        EXPECT_GT(s.devices[id - 1].marks, 0) << "device " << id << " passed unmarked";
    if (!dirEnv || !*dirEnv) return;
    const QPixmap shot = window->grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QString::fromStdString((std::filesystem::path(dirEnv) / "machine-window.png").string())));
}
