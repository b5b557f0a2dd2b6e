// The serial link in the console's logic: the port COMn is the slave end of a real
// pseudo-terminal (through a [SERIAL] Device pattern), the test plays the programmer on the
// master end. Time is the simulated clock; the bytes travel through the real port thread
// and the UI queue, so the test waits (bounded) for them as for any outside peer.
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "../RealWait.h"
#include "CycleTestSupport.h"
#include "SerialPeer.h"
#include "app/console/SerialLink.h"

using namespace console;
using namespace cycletest;

namespace {

const std::string kFrame = serialframes::kProgramFrame;
const std::string kAck = serialframes::kPositivePair;
const std::string kNak = serialframes::kNegativePair;
const std::string kPassFrame = "\x01" "01\x02G\x03" "AE\x04";
const std::string kFailFrame = "\x01" "01\x02" "E\x03" "AC\x04";

class SerialConsole : public CycleFixture {
protected:
    void SetUp() override {
        CycleFixture::SetUp();
        // COM1 is <dir>/com0, the pty; COM2 leads nowhere.
        ASSERT_TRUE(peer_.Open(dir / "com0"));
        WriteIni("[SERIAL]\nDevice=" + (dir / "com%d").string() + "\n");
        settings::RunningSettings& r = logic->Running();
        r.timings.PgmTimeout = 20;
        r.timings.ProgramDefect = 0;
        r.port = 1;
        r.together = 0;
        logic->SetupProgrammerLink();
        logic->ShowLinkState();
        ASSERT_TRUE(logic->Serial().IsOpen()) << form.LogText();
        logic->BeginRun();
    }
    void TearDown() override {
        CycleFixture::TearDown();  // the console, and with it the port, goes before the peer
    }

    // The programmer's end: reads n bytes (bounded wait of 5 s), what came.
    std::string PeerRead(std::size_t n) { return peer_.Read(n); }
    void PeerWrite(const std::string& bytes) { ASSERT_TRUE(peer_.Write(bytes)); }
    // Handles the console's messages until pred holds (bounded: 5 s of real time, the
    // bytes come from the port's thread).
    bool PumpUntil(const std::function<bool()>& pred) {
        return testwait::WaitReal(pred, 5000, [this] { queue->ProcessPending(); });
    }
    // A byte as the port's thread hands it over, handled on the UI thread.
    void Byte(uint8_t b, intptr_t port = 1) { logic->OnMessage({msg::WMU_SERIAL_RX, b, port}); }
    void Bytes(const std::string& s, intptr_t port = 1) {
        for (unsigned char b : s) Byte(b, port);
    }
    // The supply lades a device; the next tick sends the program frame.
    void InsertAndStart() {
        logic->SetZifState(ZIF_INSERTED);
        Tick();
        ASSERT_EQ(logic->GetZifState(), ZIF_PROGRAMMING);
    }
    const CSerialReceiver& Rx() { return logic->Serial().Receiver(); }
    bool Led(ConsoleForm::Led led) { return form.leds[static_cast<int>(led)]; }

    serialtest::SerialPeer peer_;
};

TEST_F(SerialConsole, ADeviceIsPassedThroughTheRealPortEndToEnd) {
    EXPECT_EQ(logic->Running().options & OPT_REMOTE_LINK, 0u);
    EXPECT_TRUE(Led(ConsoleForm::Led::Link));
    logic->SetTarget(1);
    InsertAndStart();
    EXPECT_TRUE(TheCycle().Busy());
    EXPECT_EQ(PeerRead(9), kFrame);
    EXPECT_FALSE(Led(ConsoleForm::Led::Activity));
    PeerWrite("\xF9" + kPassFrame);
    ASSERT_TRUE(PumpUntil([&] { return logic->Day().pass == 1; })) << form.LogText();
    EXPECT_EQ(PeerRead(2), kAck);
    EXPECT_EQ(logic->GetZifState(), ZIF_PASS);
    EXPECT_EQ(form.Field(IDC_SUCCESS), "1");
    EXPECT_GE(form.Find("ZIF > Programming... OK(0.00sec)\r\n\r\n"), 0) << form.LogText();
    EXPECT_TRUE(Led(ConsoleForm::Led::Activity));
    EXPECT_FALSE(TheCycle().Busy());
    // The pass counted the target down to 0: Cycle End.
    EXPECT_EQ(logic->Target(), 0);
    EXPECT_TRUE(form.IsChecked(IDC_CYCLE_END));
    EXPECT_FALSE(Rx().TimerArmed());
}

TEST_F(SerialConsole, AFailFrameFailsTheDevice) {
    InsertAndStart();
    EXPECT_EQ(PeerRead(9), kFrame);
    PeerWrite("\xF9" + kFailFrame);
    ASSERT_TRUE(PumpUntil([&] { return logic->Day().fail == 1; })) << form.LogText();
    EXPECT_EQ(PeerRead(2), kAck);
    EXPECT_EQ(logic->GetZifState(), ZIF_FAIL);
    EXPECT_EQ(logic->Day().pass, 0);
}

TEST_F(SerialConsole, SilenceResendsTheFrameEachSecondFourTimesThenAlarms) {
    InsertAndStart();
    ASSERT_EQ(PeerRead(9), kFrame);
    for (int retry = 1; retry <= 4; ++retry) {
        clock->Advance(999);
        EXPECT_EQ(Rx().IntervalRetries(), static_cast<uint32_t>(retry - 1));
        clock->Advance(1);
        EXPECT_EQ(Rx().IntervalRetries(), static_cast<uint32_t>(retry));
        EXPECT_EQ(PeerRead(9), kFrame) << retry;
        EXPECT_TRUE(line.alarms.empty());
    }
    clock->Advance(1000);
    EXPECT_EQ(line.alarms, std::vector<int>{21});
    const int at = form.Find("ALM > Serial port rx interval timeout!\r\n");
    ASSERT_GE(at, 0) << form.LogText();
    EXPECT_EQ(form.log[at].kind, LOG_PLAIN);
    EXPECT_FALSE(Rx().TimerArmed());
    // No sixth frame: the timer is off; the device waits for the programming time-out.
    clock->Advance(3000);
    EXPECT_EQ(form.Count("ALM > Serial port rx interval timeout!\r\n"), 1);
    EXPECT_EQ(logic->GetZifState(), ZIF_PROGRAMMING);
}

TEST_F(SerialConsole, AFrameCutInTheMiddleBringsANewProgramFrameAfterASecond) {
    InsertAndStart();
    ASSERT_EQ(PeerRead(9), kFrame);
    PeerWrite("\xF9\x01" "01\x02G");
    ASSERT_TRUE(PumpUntil([&] { return Rx().Position() == 5; }));
    form.log.clear();
    clock->Advance(999);
    EXPECT_TRUE(Rx().InFrame());
    clock->Advance(1);
    EXPECT_FALSE(Rx().InFrame());
    EXPECT_EQ(PeerRead(9), kFrame);
    ASSERT_FALSE(form.log.empty());
    EXPECT_EQ(form.log[0].text, "\x01" "01\x02G\r\n");
    EXPECT_FALSE(Led(ConsoleForm::Led::Activity));
    // The programmer answers the new frame in full.
    PeerWrite("\xF9" + kPassFrame);
    ASSERT_TRUE(PumpUntil([&] { return logic->Day().pass == 1; }));
    EXPECT_EQ(PeerRead(2), kAck);
}

TEST_F(SerialConsole, SevenRefusalsFailTheDeviceWithTheCommunicationAlarm) {
    InsertAndStart();
    ASSERT_EQ(PeerRead(9), kFrame);
    for (int i = 0; i < 6; ++i) {
        Byte(0xEA);
        EXPECT_EQ(PeerRead(9), kFrame) << i;
    }
    EXPECT_EQ(logic->GetZifState(), ZIF_PROGRAMMING);
    Byte(0xEA);
    EXPECT_EQ(logic->GetZifState(), ZIF_FAIL);
    EXPECT_EQ(logic->Day().fail, 1);
    EXPECT_EQ(line.alarms, std::vector<int>{21});
    const int at = form.Find("ALM > Serial communication failed!\r\n");
    ASSERT_GE(at, 0) << form.LogText();
    EXPECT_EQ(form.log[at].kind, LOG_ALARM);
}

TEST_F(SerialConsole, AResultWithNoDeviceProgrammingIsAnsweredAndDropped) {
    logic->SetTarget(2);
    Bytes(kPassFrame);
    EXPECT_EQ(PeerRead(2), kAck);
    EXPECT_EQ(logic->Day().pass, 0);
    EXPECT_EQ(logic->Target(), 2);
    EXPECT_EQ(logic->GetZifState(), ZIF_EMPTY);
    EXPECT_TRUE(Led(ConsoleForm::Led::Activity));
    // The same frame while a device is programming is taken.
    InsertAndStart();
    ASSERT_EQ(PeerRead(9), kFrame);
    Bytes(kPassFrame);
    EXPECT_EQ(logic->Day().pass, 1);
    EXPECT_EQ(logic->Target(), 1);
}

struct ModeCase {
    const char* name;
    bool remoteBit;    // the remote-control link bit 0x200
    int32_t together;
    intptr_t fromPort;
    bool handled;
};

class SerialModes : public SerialConsole, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SerialModes, BytesCountOnlyFromTheConfiguredPortWhileTheSerialLinkIsInUse) {
    const ModeCase& c = GetParam();
    InsertAndStart();
    if (c.remoteBit) logic->Running().options |= OPT_REMOTE_LINK;
    logic->Running().together = c.together;
    Bytes(kPassFrame, c.fromPort);
    EXPECT_EQ(logic->Day().pass, c.handled ? 1 : 0);
    EXPECT_EQ(logic->GetZifState(), c.handled ? ZIF_PASS : ZIF_PROGRAMMING);
}

INSTANTIATE_TEST_SUITE_P(Table, SerialModes,
                         ::testing::Values(ModeCase{"serial", false, 0, 1, true},
                                           ModeCase{"other_port", false, 0, 2, false},
                                           ModeCase{"remote_alone", true, 0, 1, false},
                                           ModeCase{"together", true, 1, 1, true},
                                           ModeCase{"together_other_port", true, 1, 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialConsole, TogetherTheSerialLinkStartsTheProgrammingBesideTheRemoteLink) {
    logic->Running().together = 1;
    logic->SetupProgrammerLink();
    ASSERT_TRUE(logic->Serial().IsOpen());
    EXPECT_NE(logic->Running().options & OPT_REMOTE_LINK, 0u);
    // A work project of two files, loaded by the remote link.
    const std::filesystem::path folder = dir / "ws" / "A123";
    std::filesystem::create_directories(folder);
    logic->WorkFiles().Replace(folder.string(), ".hex", false, {{"a.hex", false}, {"b.hex", false}});
    logic->SetProjectLoaded(true);
    InsertAndStart();
    EXPECT_EQ(PeerRead(9), kFrame);
    PeerWrite("\xF9" + kPassFrame);
    ASSERT_TRUE(PumpUntil([&] { return logic->Day().pass == 1; }));
    EXPECT_EQ(PeerRead(2), kAck);
    // The passed file is in the project log and the next one is current.
    EXPECT_EQ(logic->WorkFiles().currentFile, "b.hex");
    EXPECT_TRUE(std::filesystem::exists(folder / "eprj.log"));
    EXPECT_NE(form.LogText().find("SAV : a.hex("), std::string::npos) << form.LogText();
}

TEST_F(SerialConsole, TheSerialLinkAloneLeavesTheWorkFilesAsTheyAre) {
    const std::filesystem::path folder = dir / "ws" / "A123";
    std::filesystem::create_directories(folder);
    logic->WorkFiles().Replace(folder.string(), ".hex", false, {{"a.hex", false}, {"b.hex", false}});
    logic->SetProjectLoaded(true);
    InsertAndStart();
    Bytes(kPassFrame);
    EXPECT_EQ(logic->Day().pass, 1);
    EXPECT_EQ(logic->WorkFiles().currentFile, "a.hex");
    EXPECT_FALSE(std::filesystem::exists(folder / "eprj.log"));
}

TEST_F(SerialConsole, APortThatCannotBeOpenedLeavesNoLinkAndStartsGoNowhere) {
    logic->Running().port = 2;  // COM2: no device behind it
    logic->SetupProgrammerLink();
    logic->ShowLinkState();
    EXPECT_FALSE(logic->Serial().IsOpen());
    EXPECT_FALSE(Led(ConsoleForm::Led::Link));
    EXPECT_NE(form.LogText().find("ERR > CreateFile Failed with following error\n"), std::string::npos);
    EXPECT_NE(form.LogText().find("\nPort:2\n"), std::string::npos) << form.LogText();
    InsertAndStart();  // BeginProgramming still takes the start
    EXPECT_FALSE(Rx().TimerArmed());
    clock->Advance(5000);
    EXPECT_TRUE(line.alarms.empty());
    // The programming time-out fails the device.
    clock->Advance(15000);
    EXPECT_EQ(logic->GetZifState(), ZIF_FAIL);
}

TEST_F(SerialConsole, TheSetupSheetChangingThePortSetsTheLinkAndItsLedUpAgain) {
    line.state = LINE_READY;
    struct Step {
        int32_t port;
        bool open;
    } steps[] = {{2, false}, {1, true}, {2, false}};
    for (const Step& s : steps) {
        form.onSetupSheet = [&](settings::RunningSettings& r) { r.port = s.port; };
        logic->OnCommand(ID_GENERAL_OPTIONS);
        EXPECT_EQ(logic->Serial().IsOpen(), s.open) << s.port;
        EXPECT_EQ(Led(ConsoleForm::Led::Link), s.open) << s.port;
    }
    // The same port again: the link is left as it is.
    form.onSetupSheet = [&](settings::RunningSettings& r) { r.port = 2; };
    logic->OnCommand(ID_GENERAL_OPTIONS);
    EXPECT_EQ(form.Count("ERR > CreateFile Failed with following error\nNo such file or directory\nPort:2\n"), 2)
        << form.LogText();
}

// The link is set up again (the setup sheet changed the port) while the port's thread is
// handing a byte to the console: the console does not wait for a thread that waits for
// it, and the byte of the old port is dropped.
TEST_F(SerialConsole, ReSetupWhileAByteIsOnItsWayNeitherHangsNorTakesTheByte) {
    InsertAndStart();
    ASSERT_EQ(PeerRead(9), kFrame);
    PeerWrite("\xEA");
    // Wait until the port's thread is blocked in its send to the console.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!queue->SentPending().IsSet() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    ASSERT_TRUE(queue->SentPending().IsSet());
    logic->Running().port = 2;
    logic->SetupProgrammerLink();
    EXPECT_FALSE(logic->Serial().IsOpen());
    EXPECT_EQ(Rx().RefusalCount(), 0u);  // the refusal was not taken
    EXPECT_FALSE(queue->SentPending().IsSet());
    // Back to COM1: the pty works again.
    logic->Running().port = 1;
    logic->SetupProgrammerLink();
    ASSERT_TRUE(logic->Serial().IsOpen());
    logic->Serial().SendProgramFrame();
    EXPECT_EQ(PeerRead(9), kFrame);
}

}  // namespace
