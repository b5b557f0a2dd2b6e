// The state banner on the real form, driven through the real console and line controller
// on the simulated machine and clock: each state, the alarm's text with its help while it
// stands, and the help gone when it is over. ZORV_SCREENSHOT_DIR (when set) receives a
// picture of the form and of the banner in each state (QT_SCALE_FACTOR=1.5 for 150 %).
#include <QLabel>
#include <QPixmap>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "SimConsole.h"
#include "app/AlarmHelp.h"
#include "app/Language.h"

using namespace console;

namespace {
constexpr const char* kQueueAlarm = "ALM > Not found device at queue-sensor.\r\n";
}  // namespace

class Banner : public SimConsole {
protected:
    app::StateBanner* Shown() { return view->Banner(); }
    MachineState ShownState() { return Shown()->Shown().state; }
    QString Word() { return view->findChild<QLabel*>("stateWord")->text(); }
    QString Detail() { return view->findChild<QLabel*>("stateDetail")->text(); }
    QLabel* Cause() { return view->findChild<QLabel*>("alarmCause"); }
    bool HelpShown() { return view->findChild<QWidget*>("alarmHelp")->isVisible(); }
    bool SimulatedShown() { return view->findChild<QWidget*>("simulatedMark")->isVisible(); }
    QColor Colour() { return view->findChild<QWidget*>("stateStrip")->palette().color(QPalette::Window); }
    // The form, and the banner alone ("-banner" added to the name).
    void Picture(const std::string& name) {
        const char* d = std::getenv("ZORV_SCREENSHOT_DIR");
        if (!d || !*d) return;
        const std::filesystem::path dir(d);
        frame->grab().save(QString::fromStdString((dir / (name + ".png")).string()));
        Shown()->grab().save(QString::fromStdString((dir / (name + "-banner.png")).string()));
    }
    // The help under the banner is the alarm help's entry for the line.
    void ExpectHelpFor(const std::string& logged) {
        const app::AlarmEntry* e = app::AlarmHelp::Catalogue().Find(QString::fromStdString(logged));
        ASSERT_NE(e, nullptr) << logged;
        EXPECT_TRUE(HelpShown());
        EXPECT_TRUE(Cause()->text().contains(e->cause.toHtmlEscaped())) << Cause()->text().toStdString();
        EXPECT_TRUE(view->findChild<QLabel*>("alarmRemedy")->text().contains(e->remedy.toHtmlEscaped()));
    }
};

TEST_F(Banner, APilotRunGoesThroughReadyRunningPausedAndCycleEnd) {
    StartSim(OPT_PILOT, 0);
    std::set<QRgb> colours;
    EXPECT_EQ(ShownState(), MachineState::Ready);
    EXPECT_EQ(Word(), QString("READY"));
    EXPECT_TRUE(SimulatedShown()) << "never taken for a real machine";
    EXPECT_FALSE(HelpShown());
    colours.insert(Colour().rgb());
    Picture("banner-ready");

    Click(IDC_START);  // the pilot question, answered Yes
    ASSERT_EQ(State(), LINE_RUN);
    EXPECT_EQ(Word(), QString("RUNNING"));
    EXPECT_TRUE(SimulatedShown());
    colours.insert(Colour().rgb());
    Run(3000);
    Picture("banner-running");

    Click(IDC_START);
    ASSERT_EQ(State(), LINE_STOP);
    EXPECT_EQ(ShownState(), MachineState::Paused);
    EXPECT_EQ(Word(), QString("PAUSED"));
    colours.insert(Colour().rgb());
    Run(1000);
    EXPECT_EQ(ShownState(), MachineState::Paused) << "a pause is no alarm";
    Picture("banner-paused");

    Click(IDC_START);
    EXPECT_EQ(ShownState(), MachineState::Running);
    Click(IDC_CYCLE_END);
    EXPECT_EQ(ShownState(), MachineState::CycleEnd);
    EXPECT_EQ(Word(), QString("CYCLE END"));
    colours.insert(Colour().rgb());
    Picture("banner-cycle-end");
    ASSERT_TRUE(clock->AdvanceUntil([&] { return State() == LINE_READY; }, 60000));
    Pump();
    EXPECT_EQ(ShownState(), MachineState::Ready);
    EXPECT_TRUE(SimulatedShown());
    EXPECT_EQ(colours.size(), 4u) << "each state its own colour";
}

// Two devices and then an empty input tube: the queue alarm stops the line. Its text and
// help stand until the next Start; Tube End then ends the run.
TEST_F(Banner, TheQueueAlarmStandsWithItsHelpUntilStartAndTubeEndEndsTheRun) {
    StartSim(OPT_PILOT | OPT_SKIP_PROGRAM, 2);
    Click(IDC_START);
    ASSERT_EQ(State(), LINE_RUN);
    EXPECT_EQ(pilotAsked, 0) << "devices wait: a real run";
    const size_t mark = Mark();
    ASSERT_TRUE(clock->AdvanceUntil([&] { return State() == LINE_STOP; }, 60000)) << LogSince(mark);
    Pump();
    EXPECT_NE(LogSince(mark).find("ALM > Not found device at queue-sensor.\n"), std::string::npos);
    EXPECT_EQ(ShownState(), MachineState::Alarm);
    EXPECT_EQ(Word(), QString("ALARM"));
    EXPECT_EQ(Detail(), QString("Not found device at queue-sensor."));
    ExpectHelpFor(kQueueAlarm);
    EXPECT_EQ(LayoutFaults(), "");
    Picture("banner-alarm");
    Run(5000);
    EXPECT_EQ(ShownState(), MachineState::Alarm) << "it stands until the operator acts";

    Machine()->LoadInputTube(1);
    Click(IDC_START);
    EXPECT_EQ(State(), LINE_RUN);
    EXPECT_EQ(ShownState(), MachineState::Running);
    EXPECT_FALSE(HelpShown());
    Click(IDC_TUBE_END);
    EXPECT_EQ(ShownState(), MachineState::TubeEnd);
    EXPECT_EQ(Word(), QString("TUBE END"));
    Picture("banner-tube-end");
    ASSERT_TRUE(clock->AdvanceUntil([&] { return State() == LINE_READY; }, 60000)) << LogSince(mark);
    Pump();
    EXPECT_EQ(ShownState(), MachineState::Ready);
    EXPECT_FALSE(HelpShown());
}

// With option "Alarm queuess." the line waits for a device: the alarm stands while it
// waits and is over when a device reaches the queue sensor, without a Start.
TEST_F(Banner, TheWaitingQueueAlarmEndsWhenADeviceArrives) {
    StartSim(OPT_PILOT | OPT_SKIP_PROGRAM | OPT_ALARM_QUEUE, 1);
    Click(IDC_START);
    ASSERT_TRUE(clock->AdvanceUntil([&] { return ShownState() == MachineState::Alarm; }, 60000));
    EXPECT_EQ(State(), LINE_RUN) << "the line goes on waiting";
    EXPECT_EQ(Detail(), QString("Not found device at queue-sensor."));
    ExpectHelpFor(kQueueAlarm);
    Machine()->LoadInputTube(1);
    ASSERT_TRUE(clock->AdvanceUntil([&] { return ShownState() == MachineState::Running; }, 5000));
    EXPECT_FALSE(HelpShown());
    EXPECT_EQ(State(), LINE_RUN);
}

TEST_F(Banner, EmergencyStandsAsAnAlarmUntilAnAcceptedStart) {
    StartSim(OPT_PILOT, 0);
    Click(IDC_START);
    Run(1000);
    Click(IDC_EMERGENCY);
    ASSERT_EQ(State(), LINE_EMERGENCY);
    EXPECT_EQ(ShownState(), MachineState::Alarm);
    EXPECT_EQ(Detail(), QString("user Emergency switch.\nrelease emergency switch and press run switch."));
    ExpectHelpFor("ALM > user Emergency switch.\r\nrelease emergency switch and press run switch.\r\n");
    Picture("banner-emergency");
    Run(500);

    Click(IDC_START);  // refused: the button is still pressed in
    EXPECT_EQ(State(), LINE_EMERGENCY);
    EXPECT_EQ(Detail(),
              QString("pressed emergency switch.\npress run switch after release emergency switch at control screen."));
    ExpectHelpFor("ALM > pressed emergency switch.\r\npress run switch after release emergency switch at control "
                  "screen.\r\n");
    Click(IDC_EMERGENCY);  // released: still stopped
    EXPECT_EQ(ShownState(), MachineState::Alarm);
    Click(IDC_START);
    EXPECT_EQ(State(), LINE_RUN);
    EXPECT_EQ(ShownState(), MachineState::Running);
    EXPECT_FALSE(HelpShown());
}

TEST_F(Banner, WithoutACardItSaysNoCardAndNoSimulation) {
    if (std::filesystem::exists("/dev/comedi0")) GTEST_SKIP() << "this machine has a comedi device";
    realLine = true;
    Start("[IO]\nDriver=comedi\n");
    Run(3000);
    EXPECT_FALSE(Button(IDC_START)->isEnabled());
    EXPECT_EQ(ShownState(), MachineState::NoCard);
    EXPECT_EQ(Word(), QString("NO CARD"));
    EXPECT_EQ(Detail(), QString("No I/O card: the handler cannot start (see the log)"));
    EXPECT_FALSE(SimulatedShown());
    EXPECT_FALSE(HelpShown());
    Picture("banner-no-card");
}

// A line whose state the test sets; Start pauses a running line and runs a stopped one.
class PausingLine : public TestLine {
public:
    int StartOrPause() override {
        state = state == LINE_RUN ? LINE_STOP : LINE_RUN;
        return 1;
    }
};

// A device that timed out is counted as failed and the line goes on: no alarm stands for
// it, not while running nor after the operator's pause; the alarm stop that follows does.
TEST_F(Banner, AProgramTimeoutIsNoStandingAlarmButTheStopAfterItIs) {
    Start("[CONFIGURATION]\nINTERFACE=4096\n");  // pilot mode: Start without a work project
    PausingLine l;
    l.state = LINE_READY;
    view->Logic().SetLineStatus(&l);
    Ready();
    Click(IDC_START);
    ASSERT_EQ(ShownState(), MachineState::Running);
    view->Logic().LogLineKind("ALM > Program timeout : 20.00(sec).\r\n\r\n", LOG_FAULT);
    Run(250);
    EXPECT_EQ(ShownState(), MachineState::Running);
    Click(IDC_START);
    EXPECT_EQ(ShownState(), MachineState::Paused);
    Click(IDC_START);
    view->Logic().LogLineKind("ALM > Programmer defected : 03\r\n\r\n", LOG_FAULT);
    l.state = LINE_STOP;  // the alarm stop
    Run(250);
    EXPECT_EQ(ShownState(), MachineState::Alarm);
    EXPECT_EQ(Detail(), QString("Programmer defected : 03"));
    ExpectHelpFor("ALM > Programmer defected : 03\r\n\r\n");
    view->Logic().SetLineStatus(&line);
}

// In Korean the banner says its state and the alarm's cause and remedy in Korean, with
// room for them; the alarm's own line stays as the log has it (the help is found by it).
TEST_F(Banner, InKoreanTheAlarmsHelpIsKoreanAndFits) {
    ASSERT_TRUE(lang::Apply("ko"));
    StartSim(OPT_PILOT | OPT_SKIP_PROGRAM, 2);
    Click(IDC_START);
    ASSERT_EQ(State(), LINE_RUN);
    const size_t mark = Mark();
    ASSERT_TRUE(clock->AdvanceUntil([&] { return State() == LINE_STOP; }, 60000)) << LogSince(mark);
    Pump();
    EXPECT_NE(LogSince(mark).find("ALM > Not found device at queue-sensor.\n"), std::string::npos);
    EXPECT_EQ(Word(), QString::fromUtf8("\xec\x95\x8c\xeb\x9e\x8c"));  // 알람
    EXPECT_EQ(Detail(), QString("Not found device at queue-sensor."));
    const app::AlarmEntry* e = app::AlarmHelp::Catalogue().Find(QString::fromLatin1(kQueueAlarm));
    ASSERT_NE(e, nullptr);
    const QString cause = app::AlarmHelp::Translated(e->cause);
    EXPECT_NE(cause, e->cause) << "the cause has a Korean text";
    EXPECT_TRUE(Cause()->text().contains(cause.toHtmlEscaped())) << Cause()->text().toStdString();
    EXPECT_TRUE(Cause()->text().contains(QString::fromUtf8("\xec\x9b\x90\xec\x9d\xb8:")));  // 원인:
    EXPECT_EQ(LayoutFaults(), "");
    Picture("banner-alarm-ko");
    lang::Apply("en");
}
