// The manual I/O dialog opened from the console's menu on the simulated machine: the
// dialog-open flag and the log lines around it, a pressed button that moves the machine,
// a held switch that lights its LED.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "ConsoleFixture.h"
#include "app/console/ConsoleIds.h"
#include "line/IoMap.h"
#include "line/LinerHost.h"
#include "sim/machine/Machine.h"
#include "settings/ui/CManualIoDlg.h"
#include "widgets/CLed.h"

using namespace console;
using settings::ui::CManualIoDlg;

namespace {

class ManualIoConsole : public ConsoleTest {
protected:
    void StartSim() {
        realLine = true;
        Start("[IO]\nDriver=sim\n[CONFIGURATION]\nINTERFACE=0\n");
        ASSERT_TRUE(clock->AdvanceUntil([&] { return Ctl<QPushButton>(IDC_START)->isEnabled(); }, 5000));
        Pump();
    }
    machine::MachineSnapshot Snap() { return view->Logic().Machine()->Snapshot(); }
    // Runs fn on the dialog once it is open (looked for at most 200 times), then closes
    // it with END.
    void WithDialog(std::function<void(CManualIoDlg&)> fn) {
        bool ran = false;
        std::function<void(int)> look = [&](int triesLeft) {
            QTimer::singleShot(0, [&, triesLeft] {
                QWidget* w = QApplication::activeModalWidget();
                auto* dlg = dynamic_cast<CManualIoDlg*>(w);
                if (!dlg) {
                    if (w) w->close();
                    if (!w && triesLeft > 0) look(triesLeft - 1);
                    else ADD_FAILURE() << "no manual I/O dialog opened";
                    return;
                }
                ran = true;
                fn(*dlg);
                QTest::mouseClick(dlg->EndButton(), Qt::LeftButton);
            });
        };
        look(200);
        ASSERT_TRUE(EntryEnabledWhenOpened(frame, ID_MANUAL_IO));
        frame->MenuAction(ID_MANUAL_IO)->trigger();
        Pump();
        EXPECT_TRUE(ran);
    }
};

TEST_F(ManualIoConsole, APressedButtonMovesTheMachineAndAHeldSwitchLightsItsLed) {
    StartSim();
    WithDialog([&](CManualIoDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QString("MANUAL"));
        EXPECT_TRUE(view->Logic().Line().Flags() & LF_DIALOG);
        // The first tick shows the rest state: VFON and R-TRANSFER on, the transfer at its
        // pass side.
        clock->Advance(CManualIoDlg::kPollMs);
        EXPECT_TRUE(dlg.OutputButton(DO_VFON)->isChecked());
        EXPECT_TRUE(dlg.OutputButton(DO_RTRANSFER)->isChecked());
        EXPECT_EQ(dlg.InputLed(DI_PASS_SIDE)->State(), CLed::LED_ON);
        EXPECT_EQ(dlg.InputLed(DI_FAIL_SIDE)->State(), CLed::LED_OFF);

        // R-TRANSFER released and L-TRANSFER pressed: the transfer travels to the fail side
        // and its sensor lights.
        QTest::mouseClick(dlg.OutputButton(DO_RTRANSFER), Qt::LeftButton);
        EXPECT_FALSE(Snap().outputs & (1u << DO_RTRANSFER));
        QTest::mouseClick(dlg.OutputButton(DO_LTRANSFER), Qt::LeftButton);
        EXPECT_TRUE(Snap().outputs & (1u << DO_LTRANSFER));
        EXPECT_TRUE(clock->AdvanceUntil([&] { return dlg.InputLed(DI_FAIL_SIDE)->State() == CLed::LED_ON; }, 3000,
                                        CManualIoDlg::kPollMs));
        EXPECT_EQ(Snap().transfer, 1.0);
        EXPECT_EQ(dlg.InputLed(DI_PASS_SIDE)->State(), CLed::LED_OFF);
        QTest::mouseClick(dlg.OutputButton(DO_LTRANSFER), Qt::LeftButton);
        QTest::mouseClick(dlg.OutputButton(DO_RTRANSFER), Qt::LeftButton);
        EXPECT_TRUE(clock->AdvanceUntil([&] { return dlg.InputLed(DI_PASS_SIDE)->State() == CLed::LED_ON; }, 3000,
                                        CManualIoDlg::kPollMs));

        // The INPUT/HOME switch held on the machine lights its LED; let go, it goes grey.
        view->Logic().Machine()->SetSwitch(machine::Switch::InputHome, true);
        EXPECT_TRUE(clock->AdvanceUntil([&] { return dlg.InputLed(DI_INPUT_HOME)->State() == CLed::LED_ON; }, 1000,
                                        CManualIoDlg::kPollMs));
        view->Logic().Machine()->SetSwitch(machine::Switch::InputHome, false);
        EXPECT_TRUE(clock->AdvanceUntil([&] { return dlg.InputLed(DI_INPUT_HOME)->State() == CLed::LED_OFF; }, 1000,
                                        CManualIoDlg::kPollMs));
    });
    EXPECT_FALSE(view->Logic().Line().Flags() & LF_DIALOG);
    const std::string log = LogText();
    const auto opened = log.find("LOG > Dialog Manual I/O is opened.");
    ASSERT_NE(opened, std::string::npos) << log;
    EXPECT_NE(log.find("LOG > Dialog Manual I/O is closed.", opened), std::string::npos) << log;
}

}  // namespace
