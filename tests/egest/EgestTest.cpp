// The egress sequence on the simulated machine: the typical courses of a passed and a
// failed device step by step (traces and times), its timings, the results it sorts, a
// stop during the capture wait, and a reset in the middle of a blow.
#include "SequenceFixture.h"

using namespace seqtest;

namespace {

struct Expected {
    uint32_t atMs;  // after the step 4 of the device
    const char* text;
};

// The steps' traces with their continuation pieces (the capture and the egress sensor use).
bool EgressPiece(const std::string& t) {
    return t.rfind("EGEST_", 0) == 0 || t.rfind("Check(", 0) == 0 || t == "Uncheck.\r\n" || t == "OK.\r\n" ||
           t == "FAIL.\r\n";
}

// A passed device with option "Making", with the default timings.
const std::vector<Expected> kPassCourse = {
    {0, "EGEST_04 >  GRIPPERUP.\r\n"},
    {200, "EGEST_05 >  transfer position check.\r\n"},
    {300, "EGEST_06 >  LADEDN.\r\n"},
    {600, "EGEST_08 >  lade blower option check.\r\n"},
    {600, "EGEST_09 >  LADEBLOWERON.\r\n"},
    {800, "EGEST_10 >  LADEBLOWEROFF.\r\n"},
    {800, "EGEST_29 >  scan lader sensor.\r\n"},
    {800, "EGEST_11 >  LADEUP.\r\n"},
    {950, "EGEST_12 >  BEGINMARKING.\r\n"},
    {1450, "EGEST_13 >  ENDMARKING.\r\n"},
    {3450, "EGEST_14 >  drop device pass or fail check\r\n"},
    {3750, "EGEST_15 >  tube score check.\r\n"},
    {3750, "EGEST_16 >  egress sensor use - "},
    {3750, "Check(0).\r\n"},
    {3750, "EGEST_17 >  Release down.\r\n"},
    {4050, "EGEST_19 >  Release blower check.\r\n"},
    {4050, "EGEST_18 >  egress overflow check\r\n"},
    {4050, "EGEST_22 >  egress capture - "},
    {4050, "OK.\r\n"},
    {4050, "EGEST_23 >  RELEASEUP.\r\n"},
    {4350, "EGEST_24 >  inc tube score.\r\n"},
};

// A failed device: no marking, the transfer goes to the fail side and back.
const std::vector<Expected> kFailCourse = {
    {0, "EGEST_04 >  GRIPPERUP.\r\n"},
    {200, "EGEST_05 >  transfer position check.\r\n"},
    {300, "EGEST_06 >  LADEDN.\r\n"},
    {600, "EGEST_08 >  lade blower option check.\r\n"},
    {600, "EGEST_09 >  LADEBLOWERON.\r\n"},
    {800, "EGEST_10 >  LADEBLOWEROFF.\r\n"},
    {800, "EGEST_29 >  scan lader sensor.\r\n"},
    {800, "EGEST_11 >  LADEUP.\r\n"},
    {950, "EGEST_12 >  BEGINMARKING.\r\n"},
    {950, "EGEST_14 >  drop device pass or fail check\r\n"},
    {950, "EGEST_27 >  move to fail position.\r\n"},
    {1550, "EGEST_28 >  fail arrival check..\r\n"},
    {1550, "EGEST_15 >  tube score check.\r\n"},
    {1550, "EGEST_16 >  egress sensor use - "},
    {1550, "Check(0).\r\n"},
    {1550, "EGEST_17 >  Release down.\r\n"},
    {1850, "EGEST_19 >  Release blower check.\r\n"},
    {1850, "EGEST_18 >  egress overflow check\r\n"},
    {1850, "EGEST_22 >  egress capture - "},
    {1850, "OK.\r\n"},
    {1850, "EGEST_23 >  RELEASEUP.\r\n"},
    {2150, "EGEST_24 >  inc tube score.\r\n"},
    {2150, "EGEST_25 >  move to pass position.\r\n"},
    {2750, "EGEST_26 >  pass arrival check.\r\n"},
};

}  // namespace

class EgestTest : public SequenceFixture {};

TEST_F(EgestTest, TypicalCoursesOfAPassedAndAFailedDevice) {
    host.options = OPT_VOICE | OPT_MAKING;
    host.verdict = [](uint32_t id) { return id == 1 ? ZIF_PASS : ZIF_FAIL; };
    StartUp(Devices(2));
    // At rest the transfer stands at the pass side; nothing else of the egress is on.
    EXPECT_TRUE(Out(DO_RTRANSFER));
    EXPECT_FALSE(Out(DO_LTRANSFER) || Out(DO_GRIPPER) || Out(DO_LADE) || Out(DO_RELEASE) || Out(DO_MARKER) ||
                 Out(DO_SBLOWER));
    ASSERT_EQ(Start(), 1);
    PressTubeEnd();
    ASSERT_TRUE(RunUntilEnded());
    std::vector<TracePiece> pieces;
    for (const TracePiece& t : Traces())
        if (EgressPiece(t.text)) pieces.push_back(t);
    ASSERT_EQ(pieces.size(), kPassCourse.size() + kFailCourse.size());
    const uint32_t d1 = pieces[0].atMs, d2 = pieces[kPassCourse.size()].atMs;
    EXPECT_EQ(d2 - d1, kPassCourseMarkingMs);  // the failed device's result was waiting
    for (size_t i = 0; i < pieces.size(); ++i) {
        const bool pass = i < kPassCourse.size();
        const Expected& e = pass ? kPassCourse[i] : kFailCourse[i - kPassCourse.size()];
        EXPECT_EQ(pieces[i].text, e.text) << i;
        EXPECT_EQ(pieces[i].atMs - (pass ? d1 : d2), e.atMs) << e.text;
    }
    const std::string log = host.LogText();
    const auto p = log.find("LOG > find program zif - PASS\r\n");
    EXPECT_NE(p, std::string::npos);
    EXPECT_NE(log.find("LOG > find program zif - FAIL\r\n", p), std::string::npos);
    ExpectSorted(true);
}

TEST_F(EgestTest, TimingsTakeTheSettingsAndDefaultsForZero) {
    StartUp(Devices(1));
    CEgest::Timings d = Egress().GetTimings();
    EXPECT_EQ(d.DryerWork, 2000);
    EXPECT_EQ(d.MarkerWork, 500);
    EXPECT_EQ(d.CylinderWork, 300);
    EXPECT_EQ(d.TransferWait, 1000);
    EXPECT_EQ(d.SliderWait, 600);
    EXPECT_EQ(d.ZifferOpen, 200);
    EXPECT_EQ(d.BlowerWork, 200);
    EXPECT_EQ(d.Blower, 5);
    settings::TimingSettings t;
    t.DryerWork = 21;
    t.MarkerWork = 22;
    t.CylinderWork = 23;
    t.TransferWait = 24;
    t.SliderWait = 25;
    t.ZifferOpen = 26;
    t.BlowerWork = 27;
    t.Blower = 2;
    t.ZifferClose = 99;  // not the egress's
    host.SetTimings(t);
    OnUi([&] { liner->DistributeTimings(); });
    d = Egress().GetTimings();
    EXPECT_EQ(d.DryerWork, 21);
    EXPECT_EQ(d.MarkerWork, 22);
    EXPECT_EQ(d.CylinderWork, 23);
    EXPECT_EQ(d.TransferWait, 24);
    EXPECT_EQ(d.SliderWait, 25);
    EXPECT_EQ(d.ZifferOpen, 26);
    EXPECT_EQ(d.BlowerWork, 27);
    EXPECT_EQ(d.Blower, 2);
}

struct ResultCase {
    const char* name;
    int32_t verdict;
    bool keepTimeoutCode;
    machine::Place tube;
    const char* log;
};

std::ostream& operator<<(std::ostream& os, const ResultCase& c) { return os << c.name; }

class EgestResult : public EgestTest, public ::testing::WithParamInterface<ResultCase> {};

// Only ZIF_PASS goes to the pass tube; a time-out (stored as ZIF_FAIL by the console, or
// left as its own code) is a failure.
TEST_P(EgestResult, SortsByTheSocketState) {
    const ResultCase& c = GetParam();
    host.options = OPT_VOICE | OPT_MAKING;
    host.keepTimeoutCode = c.keepTimeoutCode;
    const int32_t v = c.verdict;
    host.verdict = [v](uint32_t) { return v; };
    StartUp(Devices(1));
    ASSERT_EQ(Start(), 1);
    PressTubeEnd();
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(Snap().devices.at(0).place, c.tube);
    EXPECT_EQ(Snap().marked, c.tube == machine::Place::PassTube ? 1 : 0);
    EXPECT_NE(host.LogText().find(c.log), std::string::npos);
    EXPECT_EQ(host.Count(msg::WMU_TUBE_COUNT, c.tube == machine::Place::PassTube ? 1 : 2), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Egest, EgestResult,
    ::testing::Values(
        ResultCase{"Pass", ZIF_PASS, false, machine::Place::PassTube, "LOG > find program zif - PASS\r\n"},
        ResultCase{"Fail", ZIF_FAIL, false, machine::Place::FailTube, "LOG > find program zif - FAIL\r\n"},
        ResultCase{"TimeoutStoredAsFail", ZIF_TIMEOUT, false, machine::Place::FailTube,
                   "LOG > find program zif - FAIL\r\n"},
        ResultCase{"TimeoutCode", ZIF_TIMEOUT, true, machine::Place::FailTube, "LOG > find program zif - FAIL\r\n"}),
    [](const ::testing::TestParamInfo<ResultCase>& i) { return std::string(i.param.name); });

class CaptureStop : public EgestTest, public ::testing::WithParamInterface<bool> {};

// A release that is slow to open: the device falls 1.6 s after the release, after the
// capture wait (SliderWait x 2 from 300 ms on) has given up.
TEST_P(CaptureStop, StopDuringTheCaptureWaitRechecksTheEgressInsteadOfAlarming) {
    const bool pause = GetParam();
    host.options = OPT_VOICE;
    machine::MachineConfig config = Devices(1);
    config.times.release = 1600;
    StartUp(config);
    ASSERT_EQ(Start(), 1);
    PressTubeEnd();
    auto seen = [&](const char* text) {
        for (const TracePiece& t : Traces())
            if (t.text == text) return true;
        return false;
    };
    ASSERT_TRUE(RunUntil([&] { return seen("EGEST_22 >  egress capture - "); }, 20000, 1));
    if (!pause) {
        ASSERT_TRUE(RunUntil([&] { return Stopped(); }, 5000));
        EXPECT_EQ(host.Alarms().back(), "ALM > Can not capture egress-sensor.\r\n");
        EXPECT_EQ(Egress().ResumeStep(), 23);
        return;
    }
    ASSERT_EQ(Start(), 1);  // pause: the egress sees the stop when the wait ends
    ASSERT_TRUE(RunUntil([&] { return Idle(); }, 5000));
    EXPECT_TRUE(seen("FAIL.\r\n"));
    EXPECT_TRUE(host.Alarms().empty());
    EXPECT_EQ(Egress().ResumeStep(), 18);
    ASSERT_TRUE(RunUntil([&] { return Snap().Count(machine::Place::PassTube) == 1; }, 2000));  // falls now
    Advance(500);
    ASSERT_EQ(Start(), 1);
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_TRUE(host.Alarms().empty()) << host.LogText();
    EXPECT_EQ(host.Count(msg::WMU_TUBE_COUNT, 1), 1);
    ExpectSorted(false);
}

INSTANTIATE_TEST_SUITE_P(Egest, CaptureStop, ::testing::Bool());

// A reset of the line in the middle of a blow leaves the blower off.
TEST_F(EgestTest, ResetDuringABlowSwitchesTheBlowerOff) {
    host.options = OPT_VOICE;
    settings::TimingSettings t;
    t.BlowerWork = 3000;
    host.SetTimings(t);
    StartUp(Devices(3));  // the queue stays full: the supply only waits for the socket
    ASSERT_EQ(Start(), 1);
    ASSERT_TRUE(RunUntil([&] { return Out(DO_SBLOWER); }, 20000, 1));
    ui->Queue().Post(liner->Window(), msg::WMU_LINER_RESET);
    ASSERT_TRUE(RunUntil([&] { return host.Count(msg::WMU_LINER_READY) == 2; }, 3000));
    ASSERT_TRUE(RunUntil([&] { return Idle(); }, 5000));
    EXPECT_FALSE(Out(DO_SBLOWER));
    EXPECT_FALSE(Out(DO_LADE));
    EXPECT_TRUE(Out(DO_RTRANSFER));
    EXPECT_EQ(liner->GetState(), LINE_READY) << host.LogText();
}
