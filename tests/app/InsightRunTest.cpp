// The production insight in the whole console on the simulated machine: a run of five
// devices with "Skip program" shows its figures in the status bar while it goes, logs them
// at its end, counts the socket's insertions into the workspace and writes no alarm trace.
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest/QTest>
#include <cstdio>
#include <fstream>

#include "ClickConsole.h"
#include "app/console/ConsoleIds.h"
#include "widgets/MessageBox.h"

class InsightRun : public ClickConsole {};

TEST_F(InsightRun, FiveDevicesShowTheirFiguresCountTheSocketAndLogTheRun) {
    realLine = true;
    Start("[IO]\nDriver=sim\n[CONFIGURATION]\nINTERFACE=" + std::to_string(OPT_SKIP_PROGRAM) +
          "\n[SIM]\nInputDevices=5\n[TIMES]\nProgramSimulate=4\n");
    ASSERT_TRUE(clock->AdvanceUntil([&] { return Button(console::IDC_START)->isEnabled(); }, 5000));
    Pump();
    // With the remote-control link in use a run needs a project; "Skip program" loads none.
    view->Logic().SetProjectLoaded(true);
    Click(console::IDC_START);
    ASSERT_EQ(view->Logic().Line().State(), LINE_RUN) << LogText();
    Click(console::IDC_TUBE_END);
    auto* figures = frame->statusBar()->findChild<QLabel*>("statusFigures");
    ASSERT_NE(figures, nullptr);
    // Until the third device is counted: the figures show while the run goes.
    ASSERT_TRUE(clock->AdvanceUntil(
        [&] {
            Pump();
            return view->Logic().Insight().Meter().Current().devices >= 3;
        },
        120000, 50));
    clock->Advance(250);
    Pump();
    EXPECT_TRUE(figures->isVisible());
    EXPECT_TRUE(figures->text().startsWith("Run 3 \u00B7 ")) << figures->text().toStdString();

    ASSERT_TRUE(clock->AdvanceUntil(
        [&] {
            Pump();
            return view->Logic().Line().State() == LINE_READY;
        },
        120000, 50));
    Pump();
    const insight::Figures f = view->Logic().Insight().Meter().Current();
    EXPECT_EQ(f.devices, 5);
    EXPECT_EQ(f.pass, 5);
    char expected[80];
    std::snprintf(expected, sizeof expected, "LOG > Run: 5 devices, %.0f /h, 100.0 %%", f.perHourRun);
    EXPECT_NE(LogText().find(expected), std::string::npos) << LogText();
    EXPECT_FALSE(figures->isVisible());
    EXPECT_EQ(view->Logic().Insight().Wear().Count(), 5u);
    std::ifstream wear(std::filesystem::current_path() / "socket-wear.txt");  // the workspace
    std::string word;
    uint64_t count = 0;
    wear >> word >> count;
    EXPECT_EQ(word, "insertions");
    EXPECT_EQ(count, 5u);
    // No alarm stopped the run: no alarm trace.
    int traces = 0;
    if (std::filesystem::exists("logs"))
        for (const auto& e : std::filesystem::directory_iterator("logs")) traces += e.path().extension() == ".iotrace";
    EXPECT_EQ(traces, 0);
    // Five stage records, each with its lade and sorting.
    const auto h = view->Logic().Insight().Meter().History();
    ASSERT_EQ(h.size(), 5u);
    for (const auto& c : h) {
        EXPECT_GT(c.stageMs[insight::STAGE_FEED], 0u);
        EXPECT_GT(c.stageMs[insight::STAGE_SORT], 0u);
    }
}

// With "Fast hand-off" the egress takes the device out as soon as the console sets the
// result: the production meter must hold the result by then, or the device's course is
// lost from the cycle-time chart. Ten devices, ten courses.
TEST_F(InsightRun, WithFastHandOffEveryDeviceKeepsItsCourse) {
    realLine = true;
    Start("[IO]\nDriver=sim\n[CONFIGURATION]\nINTERFACE=" + std::to_string(OPT_SKIP_PROGRAM | OPT_FAST_HANDOFF) +
          "\n[SIM]\nInputDevices=10\n[TIMES]\nProgramSimulate=4\n");
    ASSERT_TRUE(clock->AdvanceUntil([&] { return Button(console::IDC_START)->isEnabled(); }, 5000));
    Pump();
    view->Logic().SetProjectLoaded(true);
    Click(console::IDC_START);
    ASSERT_EQ(view->Logic().Line().State(), LINE_RUN) << LogText();
    Click(console::IDC_TUBE_END);
    ASSERT_TRUE(clock->AdvanceUntil(
        [&] {
            Pump();
            return view->Logic().Line().State() == LINE_READY;
        },
        180000, 50));
    EXPECT_EQ(view->Logic().Insight().Meter().Current().devices, 10);
    const auto h = view->Logic().Insight().Meter().History();
    EXPECT_EQ(h.size(), 10u);
    for (const auto& c : h) EXPECT_GT(c.stageMs[insight::STAGE_PROGRAM], 0u);
}
