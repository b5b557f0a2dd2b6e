// The Production window on the whole console with the line on the simulated machine and
// clock: a run with faults (two full pass tubes, a jam at the egress left for sixteen
// minutes, an operator's pause and an emergency stop). What the window and the status bar
// tell at each moment, and what the shift's charts hold afterwards. Pictures of both
// pages go to ZORV_SCREENSHOT_DIR (the working directory when unset).
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest/QTest>
#include <cstdlib>

#include "../Screenshots.h"
#include "ClickConsole.h"
#include "app/ProductionWindow.h"
#include "app/ShiftCharts.h"
#include "app/console/ConsoleIds.h"
#include "sim/machine/Machine.h"
#include "widgets/MessageBox.h"


class ShiftCharts : public ClickConsole {
protected:
    void Run(int64_t ms) {
        for (int64_t t = 0; t < ms; t += 1000) {
            clock->Advance(std::min<int64_t>(1000, ms - t));
            Pump();
        }
    }
    // Runs until an alarm stops the line; the moment of its log line.
    uint32_t RunToAlarm(const std::string& alarm) {
        const size_t from = LogText().size();
        EXPECT_TRUE(RunUntil([&] { return State() == LINE_STOP && LogText().find(alarm, from) != std::string::npos; },
                             120000))
            << alarm << LogText().substr(from);
        return platform::NowMs();
    }
    // The operator presses Start once the sequences have come to rest; its moment.
    uint32_t StartAgain() {
        Run(1000);
        const uint32_t at = platform::NowMs();
        Click(console::IDC_START);
        EXPECT_EQ(State(), LINE_RUN) << LogText();
        return at;
    }
    void EmptyPassTube() {
        Machine()->SetTubePresent(machine::Tube::Pass, false);
        Run(1000);
        Machine()->SetTubePresent(machine::Tube::Pass, true);
        Run(1000);
    }
    QString Notice() { return frame->statusBar()->findChild<QLabel*>("statusWarnings")->text(); }
};

TEST_F(ShiftCharts, ARunWithFaultsIsToldAsItStandsAndChartedForTheShift) {
    realLine = true;
    Start("[IO]\nDriver=sim\n[CONFIGURATION]\nINTERFACE=" + std::to_string(OPT_SKIP_PROGRAM) +
          "\nTUBE LENGTH=3\n[SIM]\nInputDevices=8\n[TIMES]\nProgramSimulate=4\n[INSIGHT]\nTubeWarning=1\n");
    ASSERT_TRUE(clock->AdvanceUntil([&] { return Button(console::IDC_START)->isEnabled(); }, 5000));
    Pump();
    auto* window = frame->findChild<ProductionWindow*>("productionWindow");
    ASSERT_NE(window, nullptr);
    window->resize(window->sizeHint());
    window->show();
    Pump();
    EXPECT_EQ(window->StateText().toStdString(), "No run yet");

    view->Logic().SetProjectLoaded(true);  // "Skip program" loads none
    Click(console::IDC_START);
    ASSERT_EQ(State(), LINE_RUN) << LogText();
    Click(console::IDC_TUBE_END);
    EXPECT_EQ(window->StateText().toStdString(), "Run in progress");

    // The fourth device finds the pass tube full: the notice says full, not nearly.
    const uint32_t full1 = RunToAlarm("ALM > Pass-tube full!.");
    Pump();
    EXPECT_EQ(window->StateText().toStdString(), "Stopped by an alarm: Pass-tube full!.");
    EXPECT_TRUE(Notice().contains("PASS full 3/3")) << Notice().toStdString();
    EXPECT_FALSE(Notice().contains("nearly")) << Notice().toStdString();
    EmptyPassTube();
    const uint32_t full1End = StartAgain();
    EXPECT_EQ(window->StateText().toStdString(), "Run in progress");

    // The operator pauses and goes on.
    ASSERT_TRUE(RunUntil([&] { return view->Logic().Line().TubeCount(1) >= 1; }, 60000));
    Click(console::IDC_START);
    ASSERT_EQ(State(), LINE_STOP);
    EXPECT_EQ(window->StateText().toStdString(), "Paused");
    StartAgain();

    // A device jams at the egress and is freed sixteen minutes later.
    machine::Faults f = Machine()->GetFaults();
    f.egressJam = true;
    Machine()->SetFaults(f);
    const uint32_t jam = RunToAlarm("ALM > Device jam egress!");
    Pump();
    EXPECT_EQ(window->StateText().toStdString(), "Stopped by an alarm: Device jam egress!");
    Run(16 * 60'000);
    f.egressJam = false;
    Machine()->SetFaults(f);
    const uint32_t jamEnd = StartAgain();

    // The pass tube fills again; then the emergency button while it runs.
    const uint32_t full2 = RunToAlarm("ALM > Pass-tube full!.");
    EXPECT_TRUE(Notice().contains("PASS full 3/3")) << Notice().toStdString();
    EmptyPassTube();
    const uint32_t full2End = StartAgain();
    Run(500);
    ASSERT_EQ(State(), LINE_RUN);
    Click(console::IDC_EMERGENCY);
    ASSERT_EQ(State(), LINE_EMERGENCY) << LogText();
    const uint32_t emergency = platform::NowMs();
    EXPECT_EQ(window->StateText().toStdString(), "Emergency stop");
    Run(20'000);
    Click(console::IDC_EMERGENCY);  // released
    const uint32_t emergencyEnd = StartAgain();

    ASSERT_TRUE(RunUntil([&] { return State() == LINE_READY; }, 300000)) << LogText();
    EXPECT_EQ(window->StateText().toStdString(), "Last run");
    const uint32_t now = platform::NowMs();
    window->Refresh();
    Pump();

    // The quarter chart: every device of the run, in the quarters they were counted in,
    // with the stops' time.
    charts::ShiftPage* page = window->Shift();
    const std::vector<insight::Quarter>& q = page->Quarters()->Quarters();
    ASSERT_GE(q.size(), 2u);
    int devices = 0, pass = 0;
    uint64_t stopped = 0;
    for (const insight::Quarter& x : q) {
        devices += x.devices;
        pass += x.pass;
        stopped += x.stoppedMs;
        if (x.devices) EXPECT_DOUBLE_EQ(x.yieldPercent, 100.0);
        else EXPECT_LT(x.yieldPercent, 0);
    }
    EXPECT_EQ(devices, 8);
    EXPECT_EQ(pass, 8);
    const uint64_t lostJam = jamEnd - jam, lostFull = (full1End - full1) + (full2End - full2),
                   lostEmergency = emergencyEnd - emergency;
    EXPECT_EQ(stopped, lostJam + lostFull + lostEmergency);
    EXPECT_EQ(q.back().underWay, true);
    EXPECT_EQ(q.back().startMs, view->Logic().Insight().Shift().QuarterStart(now));

    // The Pareto by lost time: the jam, the emergency stop, the full tubes.
    const auto rowsOf = [&] { return page->Pareto()->Rows(); };
    std::vector<insight::StopRow> rows = rowsOf();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(page->Pareto()->By(), insight::ParetoBy::LostTime);
    EXPECT_EQ(rows[0].alarm, "Device jam egress!");
    EXPECT_EQ(rows[0].count, 1);
    EXPECT_EQ(rows[0].lostMs, lostJam);
    EXPECT_EQ(rows[1].alarm, "user Emergency switch.");
    EXPECT_EQ(rows[1].lostMs, lostEmergency);
    EXPECT_EQ(rows[2].alarm, "Pass-tube full!.");
    EXPECT_EQ(rows[2].count, 2);
    EXPECT_EQ(rows[2].lostMs, lostFull);
    EXPECT_NEAR(rows[0].cumulativePercent, 100.0 * lostJam / stopped, 1e-9);
    EXPECT_NEAR(rows[2].cumulativePercent, 100.0, 1e-9);
    EXPECT_TRUE(page->Heading().contains("8 devices")) << page->Heading().toStdString();
    EXPECT_TRUE(page->Heading().contains("4 alarm stops")) << page->Heading().toStdString();

    window->Pages()->setCurrentWidget(page);
    Pump();
    const QPixmap runShot = window->grab();
    ASSERT_TRUE(runShot.save(QString::fromStdString(shots::Path("production-shift-run.png"))));
    shots::ExpectShown(runShot.toImage().convertToFormat(QImage::Format_RGB32), *window, "productionPages");

    // By count: the full tubes come first.
    QTest::mouseClick(page->ByCount(), Qt::LeftButton);
    Pump();
    rows = rowsOf();
    EXPECT_EQ(page->Pareto()->By(), insight::ParetoBy::Count);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].alarm, "Pass-tube full!.");
    EXPECT_NEAR(rows[0].cumulativePercent, 50.0, 1e-9);
    EXPECT_EQ(rows[1].alarm, "Device jam egress!");
    window->hide();
}

// A whole shift for the picture: eight and a half hours of production at about 900 an
// hour with the stops of a working day, fed to the shift's record as the line reports
// them. The chart shows the last eight hours in 32 quarters, and the Pareto its alarms.
TEST_F(ShiftCharts, AnEightHourShiftShowsItsThirtyTwoQuartersAndItsAlarms) {
    Start("[INSIGHT]\nShiftHours=8\n");
    frame->show();
    Pump();
    Ready();
    insight::ShiftRecord& shift = view->Logic().Insight().Shift();
    const uint32_t begin = platform::NowMs();
    uint32_t lcg = 20240611;
    auto rnd = [&lcg](uint32_t n) {
        lcg = lcg * 1103515245u + 12345u;
        return (lcg >> 16) % n;
    };
    struct Stop {
        uint32_t atMin;
        uint32_t lastsS;
        const char* alarm;
    };
    const Stop stops[] = {
        {25, 95, "ALM > Pass-tube full!.\r\n"},       {58, 240, "ALM > Device jam egress!\r\n"},
        {81, 80, "ALM > Pass-tube full!.\r\n"},       {104, 620, "ALM > Can not push(lade) device!\r\n"},
        {137, 75, "ALM > Pass-tube full!.\r\n"},      {162, 300, "ALM > Not found device at queue-sensor.\r\n"},
        {190, 110, "ALM > Pass-tube full!.\r\n"},     {214, 900, "ALM > Remote communication failure!\r\n"},
        {243, 70, "ALM > Pass-tube full!.\r\n"},      {266, 180, "ALM > Device jam egress!\r\n"},
        {297, 90, "ALM > Pass-tube full!.\r\n"},      {318, 150, "ALM > user Emergency switch.\r\n"},
        {340, 360, "ALM > Device jam egress!\r\n"},   {362, 85, "ALM > Pass-tube full!.\r\n"},
        {391, 480, "ALM > Can not push(lade) device!\r\n"}, {420, 100, "ALM > Pass-tube full!.\r\n"},
        {447, 260, "ALM > Not found device at queue-sensor.\r\n"}, {476, 80, "ALM > Pass-tube full!.\r\n"},
        {497, 200, "ALM > Device jam egress!\r\n"},
    };
    const uint32_t endMs = begin + 510 * 60'000u;
    uint32_t t = begin + 20'000;
    size_t next = 0;
    int counted = 0;
    std::vector<uint32_t> countTimes;
    while (t < endMs) {
        if (next < std::size(stops) && t >= begin + stops[next].atMin * 60'000u) {
            shift.OnLineAlarm(t, stops[next].alarm);
            t += stops[next].lastsS * 1000;
            shift.OnLineEvent(CLineObserver::Event::Resumed, t, 0);
            ++next;
            continue;
        }
        // A socket that wears: more failures from the fifth hour on.
        const uint32_t hour = (t - begin) / 3'600'000u;
        const bool pass = rnd(hour >= 5 ? 18 : 70) != 0;
        shift.OnLineEvent(CLineObserver::Event::Counted, t, pass ? 0 : 1);
        countTimes.push_back(t);
        ++counted;
        t += 3600 + rnd(900);
    }
    clock->Advance(endMs - platform::NowMs());
    const uint32_t now = platform::NowMs();

    auto* window = frame->findChild<ProductionWindow*>("productionWindow");
    ASSERT_NE(window, nullptr);
    window->resize(window->sizeHint());
    window->Pages()->setCurrentWidget(window->Shift());
    window->show();
    Pump();
    const std::vector<insight::Quarter>& q = window->Shift()->Quarters()->Quarters();
    ASSERT_EQ(q.size(), 32u);
    EXPECT_EQ(q.front().startMs, shift.QuarterStart(now) - 31 * insight::QuarterBuckets::kQuarterMs);
    const uint32_t from = shift.FromMs(now);
    int inShift = 0;
    for (uint32_t c : countTimes) inShift += c - from <= now - from;
    int shown = 0;
    for (const insight::Quarter& x : q) shown += x.devices;
    EXPECT_EQ(shown, inShift);
    EXPECT_LT(shown, counted);  // the first half hour lies before the shift
    const std::vector<insight::StopRow>& rows = window->Shift()->Pareto()->Rows();
    ASSERT_EQ(rows.size(), 6u);
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1].lostMs, rows[i].lostMs) << i;
    EXPECT_EQ(rows[0].alarm, "Can not push(lade) device!");
    EXPECT_EQ(rows[0].count, 2);
    EXPECT_EQ(rows[0].lostMs, (620u + 480u) * 1000u);
    const QPixmap shiftShot = window->grab();
    ASSERT_TRUE(shiftShot.save(QString::fromStdString(shots::Path("production-shift.png"))));
    const QImage shiftPicture = shiftShot.toImage().convertToFormat(QImage::Format_RGB32);
    shots::ExpectShown(shiftPicture, *window, "productionPages");
    if (window->findChild<QWidget*>("quarterChart")) shots::ExpectShown(shiftPicture, *window, "quarterChart");
    window->hide();
}
