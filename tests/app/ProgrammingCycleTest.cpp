// The programming cycle on the simulated clock: the socket state and its texts, the
// supervision's time-out, the fail and time-out streak alarms, the remote restarts and
// the remote communication alarm, the simulated step, the target count-down and the
// socket overflow. No programmer is connected: results come as the client's events.
#include "CycleTestSupport.h"

using namespace console;
using namespace cycletest;

namespace {

class Cycle : public CycleFixture {
protected:
    void SetUp() override {
        CycleFixture::SetUp();
        logic->BeginRun();
    }
    // The supply lades a device; the next tick starts the programmer. The programmer
    // takes it (a busy report stops REMOTEINTERVAL_TIMER).
    void InsertAndStart() {
        logic->SetZifState(ZIF_INSERTED);
        Tick();
        ASSERT_EQ(logic->GetZifState(), ZIF_PROGRAMMING);
        Event(SiteEvent::Busy, 1);
    }
    // One device to its result; the egress then empties the socket.
    void Device(bool pass) {
        InsertAndStart();
        Event(SiteEvent::OperationResult, pass ? 1 : 0);
        EXPECT_EQ(logic->GetZifState(), pass ? ZIF_PASS : ZIF_FAIL);
        logic->SetZifState(ZIF_EMPTY);
    }
    // A device that times out.
    void TimedOutDevice() {
        InsertAndStart();
        Tick(4 * logic->Running().timings.PgmTimeout);
        EXPECT_EQ(logic->GetZifState(), ZIF_FAIL);
        logic->SetZifState(ZIF_EMPTY);
    }
};

TEST_F(Cycle, SocketStatesCarryTheirPicturesAndTexts) {
    UseRemoteLink();
    struct Case {
        int32_t state;
        int32_t stored;
        PictureId picture;
        const char* text;  // null: no log line
    } cases[] = {
        {ZIF_INSERTED, ZIF_INSERTED, PIC_CHIP_WHITE, nullptr},
        {ZIF_PROGRAMMING, ZIF_PROGRAMMING, PIC_CHIP_HOURGLASS, "ZIF > Insertion.\r\n"},
        {ZIF_PASS, ZIF_PASS, PIC_CHIP_GREEN, "ZIF > Programming... OK(0.00sec)\r\n\r\n"},
        {ZIF_FAIL, ZIF_FAIL, PIC_CHIP_RED, "ZIF > Programming... FAIL(0.00sec)\r\n\r\n"},
        {ZIF_TIMEOUT, ZIF_TIMEOUT, PIC_CHIP_RED, nullptr},
        {ZIF_EMPTY, ZIF_EMPTY, PIC_CHIP_GREY, nullptr},
        {ZIF_PASS | ZIF_FAIL, ZIF_EMPTY, PIC_CHIP_GREY, nullptr},  // not a name: empty
    };
    // A programming start sets the start time; the states below follow at once.
    logic->SetZifState(ZIF_INSERTED);
    Tick();
    for (const Case& c : cases) {
        logic->SetZifState(ZIF_INSERTED);
        form.log.clear();
        logic->SetZifState(c.state);
        EXPECT_EQ(logic->GetZifState(), c.stored) << c.state;
        EXPECT_EQ(form.socket, c.picture) << c.state;
        if (c.text) {
            ASSERT_EQ(form.log.size(), 1u) << c.state;
            EXPECT_EQ(form.log[0].text, c.text);
            EXPECT_EQ(form.log[0].kind, LOG_PLAIN);
        } else {
            EXPECT_TRUE(form.log.empty()) << c.state << ": " << form.LogText();
        }
    }
    // None of the six lowest bits: nothing happens.
    logic->SetZifState(ZIF_FAIL);
    for (int32_t ignored : {0, 64, 0x1000}) {
        logic->SetZifState(ignored);
        EXPECT_EQ(logic->GetZifState(), ZIF_FAIL);
        EXPECT_EQ(form.socket, PIC_CHIP_RED);
    }
    // "Skip program" says SKIP in place of the seconds.
    logic->Running().options |= OPT_SKIP_PROGRAM;
    form.log.clear();
    logic->SetZifState(ZIF_PASS);
    EXPECT_EQ(form.LogText(), "ZIF > Programming... SKIP\r\n\r\n");
}

TEST_F(Cycle, NoAnswerWithinPgmTimeoutFailsOnTheFirstTickAtTwentyWholeSeconds) {
    UseRemoteLink(20, 0);
    InsertAndStart();
    const uint32_t start = TheCycle().ProgrammingStart();
    Tick(79);  // 19.75 s
    EXPECT_EQ(logic->GetZifState(), ZIF_PROGRAMMING);
    EXPECT_TRUE(TheCycle().Busy());
    Tick();
    EXPECT_EQ(platform::NowMs() - start, 20000u);
    EXPECT_EQ(logic->GetZifState(), ZIF_FAIL);
    EXPECT_EQ(form.socket, PIC_CHIP_RED);
    EXPECT_FALSE(TheCycle().Busy());
    const int fail = form.Find("ZIF > Programming... FAIL(20.00sec)\r\n\r\n");
    ASSERT_GE(fail, 0) << form.LogText();
    EXPECT_EQ(form.log[fail].kind, LOG_PLAIN);
    ASSERT_EQ(static_cast<int>(form.log.size()), fail + 2) << form.LogText();
    EXPECT_EQ(form.log[fail + 1].text, "ALM > Program timeout : 20.00(sec).\r\n\r\n");
    EXPECT_EQ(form.log[fail + 1].kind, LOG_FAULT);
    // Counted as a failure, and the counts reach the work report.
    EXPECT_EQ(logic->Day().fail, 1);
    EXPECT_EQ(logic->Day().pass, 0);
    EXPECT_EQ(form.Field(IDC_FAILURE), "1");
    EXPECT_TRUE(logic->CountsChanged());
    EXPECT_TRUE(line.alarms.empty());
}

struct StreakCase {
    int32_t programDefect;
    std::vector<char> devices;  // 'p' pass, 'f' fail, 't' time-out
    std::vector<int> alarms;    // voices of the alarm stops
    std::string alarmText;      // the alarm line, empty for none
};

class Streaks : public Cycle, public ::testing::WithParamInterface<StreakCase> {};

TEST_P(Streaks, StopTheMachineOnlyForAFullStreak) {
    const StreakCase& c = GetParam();
    UseRemoteLink(20, c.programDefect);
    for (char d : c.devices) {
        if (d == 't') TimedOutDevice();
        else Device(d == 'p');
    }
    EXPECT_EQ(line.alarms, c.alarms);
    if (!c.alarmText.empty()) {
        const int at = form.Find(c.alarmText);
        ASSERT_GE(at, 0) << form.LogText();
        EXPECT_EQ(form.log[at].kind, LOG_FAULT);
        EXPECT_EQ(form.Count(c.alarmText), static_cast<int>(c.alarms.size()));
    }
    int fails = 0, passes = 0;
    for (char d : c.devices) (d == 'p' ? passes : fails) += 1;
    EXPECT_EQ(logic->Day().pass, passes);
    EXPECT_EQ(logic->Day().fail, fails);
    EXPECT_EQ(form.Field(IDC_SUCCESS), std::to_string(passes));
    EXPECT_EQ(form.Field(IDC_FAILURE), std::to_string(fails));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Streaks,
    ::testing::Values(
        // ProgramDefect 0 switches both alarms off.
        StreakCase{0, {'f', 'f', 'f', 'f', 'f', 'f', 't', 't', 't', 't', 't', 't'}, {}, ""},
        // A pass resets the streak: fail, fail, pass, fail, fail keeps running.
        StreakCase{3, {'f', 'f', 'p', 'f', 'f'}, {}, ""},
        // A third failure in a row stops the machine with voice prompt 15.
        StreakCase{3, {'f', 'f', 'p', 'f', 'f', 'f'}, {15}, "ALM > ZIF defected : 03\r\n\r\n"},
        // The streak starts again after its alarm.
        StreakCase{2, {'f', 'f', 'f', 'f'}, {15, 15}, "ALM > ZIF defected : 02\r\n\r\n"},
        // Time-outs count apart from failures and end in voice prompt 22.
        StreakCase{3, {'t', 'f', 't', 't'}, {22}, "ALM > Programmer defected : 03\r\n\r\n"},
        StreakCase{3, {'t', 't', 'p', 't', 't'}, {}, ""}));

TEST_F(Cycle, TheTimeoutAlarmGivesWayToTheProgrammerDefectAlarm) {
    UseRemoteLink(20, 2);
    TimedOutDevice();
    EXPECT_EQ(form.Count("ALM > Program timeout : 20.00(sec).\r\n\r\n"), 1);
    TimedOutDevice();
    EXPECT_EQ(form.Count("ALM > Program timeout : 20.00(sec).\r\n\r\n"), 1) << form.LogText();
    EXPECT_EQ(form.Count("ALM > Programmer defected : 02\r\n\r\n"), 1);
    EXPECT_EQ(line.alarms, std::vector<int>{22});
    EXPECT_EQ(TheCycle().TimeoutStreak(), 0u);
}

TEST_F(Cycle, APassAfterTheTimeoutChangesNothing) {
    UseRemoteLink(20, 0);
    logic->SetTarget(5);
    InsertAndStart();
    Tick(80);
    ASSERT_EQ(logic->GetZifState(), ZIF_FAIL);
    const std::size_t lines = form.log.size();
    Event(SiteEvent::OperationResult, 1);
    EXPECT_EQ(logic->GetZifState(), ZIF_FAIL);
    EXPECT_EQ(form.socket, PIC_CHIP_RED);
    EXPECT_EQ(logic->Day().pass, 0);
    EXPECT_EQ(logic->Day().fail, 1);
    EXPECT_EQ(logic->Target(), 5);
    EXPECT_EQ(form.Find("ZIF > Programming... OK(20.00sec)\r\n\r\n"), -1);
    for (std::size_t i = lines; i < form.log.size(); ++i)
        EXPECT_EQ(form.log[i].text.rfind("ZIF >", 0), std::string::npos) << form.log[i].text;
    // A repeated fail result is dropped as well.
    Event(SiteEvent::OperationResult, 0);
    EXPECT_EQ(logic->Day().fail, 1);
}

TEST_F(Cycle, PilotModeShowsTheHourglassForTwoSecondsAndCountsNothing) {
    UseRemoteLink(20, 0, 8);
    line.flags = LF_PILOT;
    logic->SetZifState(ZIF_INSERTED);
    Tick();
    ASSERT_EQ(logic->GetZifState(), ZIF_PROGRAMMING);
    EXPECT_EQ(form.socket, PIC_CHIP_HOURGLASS);
    EXPECT_FALSE(TheCycle().Busy());  // nothing was sent to a programmer
    const uint32_t start = TheCycle().ProgrammingStart();
    Tick(7);
    EXPECT_EQ(logic->GetZifState(), ZIF_PROGRAMMING);
    EXPECT_EQ(form.socket, PIC_CHIP_HOURGLASS);
    Tick();
    EXPECT_EQ(platform::NowMs() - start, 2000u);
    EXPECT_EQ(logic->GetZifState(), ZIF_PASS);
    EXPECT_EQ(form.socket, PIC_CHIP_GREEN);
    EXPECT_EQ(form.Count("ZIF > Programming... OK(2.00sec)\r\n\r\n"), 1) << form.LogText();
    EXPECT_EQ(logic->Day().pass, 0);
    EXPECT_EQ(form.Field(IDC_SUCCESS), "");
    EXPECT_FALSE(logic->CountsChanged());
}

TEST_F(Cycle, SkipProgramOfTheRunAlsoSimulatesAndSaysSkip) {
    UseRemoteLink(20, 0, 2);
    logic->Running().options |= OPT_SKIP_PROGRAM;
    line.flags = OPT_SKIP_PROGRAM;  // the line's copy taken at Start
    logic->SetZifState(ZIF_INSERTED);
    Tick(3);
    EXPECT_EQ(logic->GetZifState(), ZIF_PASS);
    EXPECT_EQ(form.Count("ZIF > Programming... SKIP\r\n\r\n"), 1) << form.LogText();
}

TEST_F(Cycle, AnOperationCodeBelowFiveNeverStarts) {
    UseRemoteLink();
    logic->SetOperation(4);
    logic->SetZifState(ZIF_INSERTED);
    Tick(200);  // 50 s: no start, no time-out, no retry
    EXPECT_EQ(logic->GetZifState(), ZIF_INSERTED);
    EXPECT_EQ(form.socket, PIC_CHIP_WHITE);
    EXPECT_FALSE(TheCycle().Busy());
    EXPECT_EQ(form.Count("ZIF > Insertion.\r\n"), 0);
    EXPECT_EQ(TheCycle().RemoteRetries(), 0u);
    EXPECT_TRUE(line.alarms.empty());
}

TEST_F(Cycle, ATargetOfTwoChecksCycleEndAfterTheSecondPass) {
    UseRemoteLink();
    logic->SetTarget(2);
    Device(true);
    EXPECT_EQ(logic->Target(), 1);
    EXPECT_EQ(form.Field(IDC_TARGET), "1");
    EXPECT_EQ(form.bks[IDC_TARGET], kWhite);
    EXPECT_FALSE(form.IsChecked(IDC_CYCLE_END));
    Device(false);  // a failure does not count down
    EXPECT_EQ(logic->Target(), 1);
    Device(true);
    EXPECT_EQ(logic->Target(), 0);
    EXPECT_EQ(form.Field(IDC_TARGET), "0");
    EXPECT_EQ(form.bks[IDC_TARGET], kButtonFace);
    EXPECT_TRUE(form.IsChecked(IDC_CYCLE_END));
    queue->ProcessPending();  // the posted Cycle End command
    EXPECT_TRUE(line.flags & LF_CYCLE_END);
    // Without a target nothing more counts down.
    Device(true);
    EXPECT_EQ(logic->Target(), 0);
    EXPECT_EQ(form.Field(IDC_TARGET), "0");
}

TEST_F(Cycle, TubeEndCheckedLeavesCycleEndAlone) {
    UseRemoteLink();
    logic->SetTarget(1);
    form.SetChecked(IDC_TUBE_END, true);
    Device(true);
    EXPECT_EQ(logic->Target(), 0);
    EXPECT_FALSE(form.IsChecked(IDC_CYCLE_END));
}

TEST_F(Cycle, FiveSilentStartsInARowRaiseTheRemoteCommunicationAlarm) {
    UseRemoteLink(60, 0);
    logic->SetZifState(ZIF_INSERTED);
    ASSERT_TRUE(clock->AdvanceUntil([&] { return !line.alarms.empty(); }, 20000, 250));
    EXPECT_EQ(line.alarms, std::vector<int>{21});
    const int alarm = form.Find("ALM > Remote communication failure!\r\n");
    ASSERT_GE(alarm, 0);
    EXPECT_EQ(form.log[alarm].kind, LOG_ALARM);
    // The first start and four restarts, each after one silent second.
    EXPECT_EQ(form.Count("ZIF > Insertion.\r\n"), 5) << form.LogText();
    EXPECT_EQ(TheCycle().RemoteRetries(), 0u);
    EXPECT_EQ(logic->GetZifState(), ZIF_PROGRAMMING);
    // No more restarts after the alarm; the supervision's time-out ends the device.
    Tick(8);
    EXPECT_EQ(form.Count("ZIF > Insertion.\r\n"), 5);
    ASSERT_TRUE(clock->AdvanceUntil([&] { return logic->GetZifState() == ZIF_FAIL; }, 61000, 250));
    EXPECT_EQ(line.alarms.size(), 1u);
}

TEST_F(Cycle, AnyClientEventStopsTheRemoteInterval) {
    UseRemoteLink(60, 0);
    logic->SetZifState(ZIF_INSERTED);
    Tick();
    ASSERT_EQ(logic->GetZifState(), ZIF_PROGRAMMING);
    Event(SiteEvent::Checksum, 0x38FF);  // any event will do
    Tick(40);
    EXPECT_EQ(logic->GetZifState(), ZIF_PROGRAMMING);
    EXPECT_EQ(form.Count("ZIF > Insertion.\r\n"), 1);
    EXPECT_EQ(TheCycle().RemoteRetries(), 0u);
    // An operation result sets the retries back to 0.
    Event(SiteEvent::OperationResult, 1);
    EXPECT_EQ(logic->GetZifState(), ZIF_PASS);
}

TEST_F(Cycle, RetriesCountOnUntilAnOperationResult) {
    UseRemoteLink(60, 0);
    logic->SetZifState(ZIF_INSERTED);
    Tick(6);  // start, one silent second, restart
    EXPECT_EQ(TheCycle().RemoteRetries(), 1u);
    EXPECT_EQ(form.Count("ZIF > Insertion.\r\n"), 2);
    ASSERT_EQ(logic->GetZifState(), ZIF_PROGRAMMING);
    Event(SiteEvent::OperationResult, 1);
    EXPECT_EQ(TheCycle().RemoteRetries(), 0u);
    EXPECT_EQ(logic->Day().pass, 1);
}

TEST_F(Cycle, SocketOverflowCountsAFailureWithoutProgramming) {
    UseRemoteLink();
    logic->OnDeviceOverflow();
    ASSERT_EQ(form.log.size(), 2u);
    EXPECT_EQ(form.log[0].text, "ZIF > device overflow.\r\n");
    EXPECT_EQ(form.log[0].kind, LOG_FAULT);
    EXPECT_EQ(form.log[1].text, "ZIF > Programming... FAIL(0.00sec)\r\n\r\n");
    EXPECT_EQ(logic->GetZifState(), ZIF_FAIL);
    EXPECT_EQ(form.socket, PIC_CHIP_RED);
    EXPECT_EQ(logic->Day().fail, 1);
    EXPECT_EQ(form.Field(IDC_FAILURE), "1");
    EXPECT_FALSE(TheCycle().Busy());
}

TEST_F(Cycle, WithTheSerialLinkTheStartGoesNowhereAndTimesOut) {
    UseRemoteLink(5, 0);
    logic->Running().together = 1;  // both links: programming runs over the serial link
    logic->SetZifState(ZIF_INSERTED);
    Tick();
    EXPECT_EQ(logic->GetZifState(), ZIF_PROGRAMMING);
    EXPECT_TRUE(TheCycle().Busy());
    Tick(8);  // no remote restart
    EXPECT_EQ(form.Count("ZIF > Insertion.\r\n"), 1);
    Tick(12);
    EXPECT_EQ(logic->GetZifState(), ZIF_FAIL);
}

}  // namespace
