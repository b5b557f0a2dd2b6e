// The buttons' keys on the real form: each key is one click of its button, and nothing
// while the button is disabled or hidden, while a modal dialog is open or when the key is
// only held down; and on the simulated machine they do what the buttons do.
#include <QAbstractButton>
#include <QDialog>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <sstream>

#include "SimConsole.h"
#include "app/ConsoleKeys.h"
#include "app/HelpWindow.h"
#include "drivers/SimCard.h"
#include "line/IoMap.h"
#include "programmer/ui/CWorkProjectDlg.h"
#include "tests/records/WidgetSupport.h"

using namespace console;

namespace {

// A press of the key on the window in front, as the keyboard gives it; repeat marks the
// presses the keyboard repeats while a key is held.
void Press(QWidget* window, const QKeySequence& key, bool repeat = false) {
    const QKeyCombination k = key[0];
    if (repeat) QTest::simulateEvent(window, true, k.key(), k.keyboardModifiers(), QString(), true);
    else QTest::keyClick(window, k.key(), k.keyboardModifiers());
}

}  // namespace

class ButtonKeys : public SimConsole, public ::testing::WithParamInterface<size_t> {
protected:
    const app::ButtonKey& Key() { return app::ConsoleKeys::Buttons()[GetParam()]; }
    // Presses the key on the window in front (brought there first, as the window manager
    // does when a dialog has gone) and handles what follows; the work project dialog that
    // PRJ opens is closed at once.
    void PressKey(QWidget* window, bool repeat = false) {
        window->activateWindow();
        Pump();
        records::test::ModalDriver<programmer::ui::CWorkProjectDlg> close([](programmer::ui::CWorkProjectDlg* d) {
            d->reject();
        });
        Press(window, Key().key, repeat);
        Pump();
    }
};

TEST_P(ButtonKeys, AreOneClickOfAnEnabledShownButtonAndNothingElse) {
    Start();
    Ready();
    QAbstractButton* b = Button(Key().button);
    ASSERT_TRUE(b->isEnabled() && b->isVisible());
    QSignalSpy clicks(b, &QAbstractButton::clicked);
    const bool checkedBefore = b->isChecked();

    PressKey(frame);
    EXPECT_EQ(clicks.count(), 1);
    if (b->isCheckable()) {
        EXPECT_NE(b->isChecked(), checkedBefore) << "as a click, it toggles the button";
    }
    for (int i = 0; i < 3; ++i) PressKey(frame, true);
    EXPECT_EQ(clicks.count(), 1) << "a key held down is one press";

    b->setEnabled(false);
    PressKey(frame);
    EXPECT_EQ(clicks.count(), 1) << "disabled";
    b->setEnabled(true);
    b->hide();
    PressKey(frame);
    EXPECT_EQ(clicks.count(), 1) << "hidden";
    b->show();
    {
        QDialog modal(frame);
        modal.setModal(true);
        modal.show();
        Pump();
        PressKey(&modal);
        EXPECT_EQ(clicks.count(), 1) << "behind a modal dialog";
    }
    PressKey(frame);
    EXPECT_EQ(clicks.count(), 2);

    // The focus in the log, and the Help window in front: the key still works.
    frame->activateWindow();
    Pump();
    view->Control(IDC_LOG)->setFocus();
    ASSERT_TRUE(view->Control(IDC_LOG)->hasFocus());
    PressKey(frame);
    EXPECT_EQ(clicks.count(), 3) << "with the focus in the log";
    frame->activateWindow();
    Pump();
    QTest::keyClick(frame, Qt::Key_F1);
    Pump();
    ASSERT_NE(frame->HelpWindow(), nullptr);
    PressKey(frame->HelpWindow());
    EXPECT_EQ(clicks.count(), 4) << "with the Help window in front";
}

INSTANTIATE_TEST_SUITE_P(Table, ButtonKeys, ::testing::Range<size_t>(0, app::ConsoleKeys::Buttons().size()));

class Keys : public SimConsole {
protected:
    void Key(ControlId button) {
        for (const app::ButtonKey& k : app::ConsoleKeys::Buttons())
            if (k.button == button) {
                Press(frame, k.key);
                Pump();
                return;
            }
        ADD_FAILURE() << "no key for " << button;
    }
};

TEST_F(Keys, EmergencysKeyIsAChordThatNoStrayPressMakes) {
    Start();
    Ready();
    QAbstractButton* emergency = Button(IDC_EMERGENCY);
    QSignalSpy clicks(emergency, &QAbstractButton::clicked);
    for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                    Qt::KeyboardModifiers(Qt::ControlModifier),
                                    Qt::KeyboardModifiers(Qt::AltModifier)}) {
        QTest::keyClick(frame, Qt::Key_E, m);
        Pump();
    }
    EXPECT_EQ(clicks.count(), 0);
    Key(IDC_EMERGENCY);
    EXPECT_EQ(clicks.count(), 1);
}

// A pilot run worked from the keyboard alone, as from the buttons.
TEST_F(Keys, StartCycleEndAndEmergencyDriveTheMachine) {
    StartSim(OPT_PILOT, 0);
    Key(IDC_START);
    EXPECT_EQ(pilotAsked, 1);
    ASSERT_EQ(State(), LINE_RUN);
    Run(2000);
    Key(IDC_START);
    EXPECT_EQ(State(), LINE_STOP);
    // As an operator would: Start again once the sequences have come to rest (a Start
    // before that pauses them again, the line controller's rule).
    Run(500);
    Key(IDC_START);
    EXPECT_EQ(State(), LINE_RUN);

    size_t mark = Mark();
    Key(IDC_CYCLE_END);
    EXPECT_TRUE(Button(IDC_CYCLE_END)->isChecked());
    EXPECT_TRUE(Line().Flags() & LF_CYCLE_END);
    EXPECT_FALSE(Button(IDC_TUBE_END)->isEnabled());
    Key(IDC_TUBE_END);  // disabled while Cycle End is checked: nothing
    EXPECT_FALSE(Button(IDC_TUBE_END)->isChecked());
    EXPECT_FALSE(Line().Flags() & LF_TUBE_END);
    Key(IDC_CYCLE_END);
    EXPECT_FALSE(Line().Flags() & LF_CYCLE_END);
    // Only the commands' own lines: the running sequences may log between them.
    std::string commands;
    std::istringstream since(LogSince(mark));
    for (std::string l; std::getline(since, l);)
        if (l.rfind("LOG > Cycle End", 0) == 0) commands += l + "\n";
    EXPECT_EQ(commands, "LOG > Cycle End Checked.\nLOG > Cycle End UnChecked.\n");

    Run(1000);
    mark = Mark();
    Key(IDC_EMERGENCY);
    EXPECT_EQ(State(), LINE_EMERGENCY);
    EXPECT_TRUE(Button(IDC_EMERGENCY)->isChecked());
    EXPECT_EQ(LogSince(mark), "ALM > user Emergency switch.\nrelease emergency switch and press run switch.\n");
    Run(500);
    mark = Mark();
    Key(IDC_START);
    EXPECT_EQ(State(), LINE_EMERGENCY);
    EXPECT_EQ(LogSince(mark),
              "ALM > pressed emergency switch.\npress run switch after release emergency switch at control screen.\n");
    Key(IDC_EMERGENCY);
    EXPECT_FALSE(Button(IDC_EMERGENCY)->isChecked());
    Key(IDC_START);
    EXPECT_EQ(State(), LINE_RUN);
    EXPECT_EQ(pilotAsked, 1) << "the interrupted run goes on";
}

TEST_F(Keys, InputHomeMovesTheInputCylinderAndStartWaitsForReady) {
    realLine = true;
    Start("[IO]\nDriver=sim\n[CONFIGURATION]\nINTERFACE=4096\n[SIM]\nInputDevices=5\n");
    Key(IDC_START);  // before the line controller is ready Start is off, and so is its key
    Key(IDC_PRJ);
    EXPECT_NE(State(), LINE_RUN);
    EXPECT_EQ(pilotAsked, 0);
    ASSERT_TRUE(clock->AdvanceUntil([&] { return Button(IDC_START)->isEnabled(); }, 5000));
    Pump();
    ASSERT_TRUE(Line().GetInput(DI_INPUT_SIDE));
    Key(IDC_INPUT_HOME);
    EXPECT_EQ(Button(IDC_INPUT_HOME)->property("picture").toInt(), PIC_INPUT);
    EXPECT_TRUE(drivers::SimCard::Default().GetOutput(DO_HOME));
    EXPECT_TRUE(clock->AdvanceUntil([&] { return !Line().GetInput(DI_INPUT_SIDE); }, 2000));
    Key(IDC_INPUT_HOME);
    EXPECT_TRUE(drivers::SimCard::Default().GetOutput(DO_INPUT));
    EXPECT_TRUE(clock->AdvanceUntil([&] { return Line().GetInput(DI_INPUT_SIDE); }, 2000));
}
