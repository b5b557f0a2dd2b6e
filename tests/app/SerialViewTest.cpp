// The serial link on the real console: the INI file names COM1 ([CONFIGURATION] PORT=1)
// and points it at a pseudo-terminal ([SERIAL] Device); the console opens it at its first
// show, the LEDs tell, and a device goes through the program frame and a pass answer
// played by the test on the pty's master end.
#include <unistd.h>

#include <QLabel>
#include <chrono>
#include <thread>

#include "../RealWait.h"
#include "ConsoleFixture.h"
#include "SerialPeer.h"
#include "app/console/ConsoleLogic.h"
#include "app/console/SerialLink.h"
#include "widgets/CLed.h"

using namespace console;

namespace {

class SerialViewTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        ASSERT_TRUE(peer_.Open(dir / "com0"));  // COM1
    }
    void TearDown() override {
        ConsoleTest::TearDown();  // the console, and with it the port, goes before the peer
    }
    std::string Ini(int port, int together) const {
        return "[CONFIGURATION]\nPORT=" + std::to_string(port) + "\n[REMOTELIB]\nTOGETHER=" +
               std::to_string(together) + "\n[SERIAL]\nDevice=" + (dir / "com%d").string() + "\n";
    }
    std::string PeerRead(std::size_t n) { return peer_.Read(n, [this] { Pump(); }); }
    bool PumpUntil(const std::function<bool()>& pred) {
        return testwait::WaitReal(pred, 5000, [this] { Pump(); });
    }
    serialtest::SerialPeer peer_;
};

TEST_F(SerialViewTest, TheConsoleOpensCom1AndPassesADeviceOverIt) {
    Start(Ini(1, 0));
    ConsoleLogic& logic = view->Logic();
    ASSERT_TRUE(logic.Serial().IsOpen()) << LogText();
    EXPECT_EQ(logic.Running().options & OPT_REMOTE_LINK, 0u);
    auto* link = Ctl<CLed>(IDC_LINK_LED);
    auto* activity = Ctl<CLed>(IDC_ACTIVITY_LED);
    EXPECT_EQ(link->State(), CLed::LED_ON);
    EXPECT_EQ(activity->State(), CLed::LED_OFF);

    line.state = LINE_RUN;
    logic.BeginRun();
    logic.SetZifState(ZIF_INSERTED);
    clock->Advance(250);
    Pump();
    ASSERT_EQ(logic.GetZifState(), ZIF_PROGRAMMING);
    EXPECT_EQ(PeerRead(9), std::string(serialframes::kProgramFrame));
    const std::string answer = "\xF9\x01" "01\x02G\x03" "AE\x04";
    ASSERT_TRUE(peer_.Write(answer));
    ASSERT_TRUE(PumpUntil([&] { return logic.Day().pass == 1; })) << LogText();
    EXPECT_EQ(PeerRead(2), std::string(serialframes::kPositivePair));
    EXPECT_EQ(logic.GetZifState(), ZIF_PASS);
    EXPECT_EQ(Ctl<QLabel>(IDC_SUCCESS)->text().toStdString(), "1");
    EXPECT_EQ(activity->State(), CLed::LED_ON);
    EXPECT_NE(LogText().find("ZIF > Programming... OK("), std::string::npos) << LogText();
}

TEST_F(SerialViewTest, APortThatCannotBeOpenedLeavesTheLinkLedGrey) {
    Start(Ini(2, 0));  // COM2 has no device behind it
    EXPECT_FALSE(view->Logic().Serial().IsOpen());
    EXPECT_EQ(Ctl<CLed>(IDC_LINK_LED)->State(), CLed::LED_OFF);
    EXPECT_NE(LogText().find("ERR > CreateFile Failed with following error"), std::string::npos) << LogText();
}

}  // namespace
