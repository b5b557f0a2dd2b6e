// The manual I/O dialog driven by clicks and key presses over the line controller's card
// operations (CIoCard on the simulated card); its 200 ms poll runs on the simulated clock.
#include "tests/widgets/TestApp.h"
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "drivers/SimCard.h"
#include "line/IoCard.h"
#include "line/IoMap.h"
#include "line/LineOutput.h"
#include "platform/Clock.h"
#include "platform/QtUiAdapter.h"
#include "platform/UiQueue.h"
#include "settings/ui/CManualIoDlg.h"
#include "widgets/CLed.h"

namespace {

using settings::ui::CManualIoDlg;


class NoOutput : public CLineOutput {
public:
    void Output(const std::string&, LogKind) override {}
};

class ManualIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        clock = &platform::SimClock::Install();
        queue = std::make_unique<platform::UiQueue>();
        adapter = std::make_unique<platform::QtUiAdapter>(*queue);  // the queue on Qt's loop, as in the program
        ASSERT_EQ(card.OpenCard(), 1);
    }
    void TearDown() override {
        dlg.reset();
        adapter.reset();
        platform::UiQueue::SetCurrent(nullptr);
        queue.reset();
        platform::SimClock::Uninstall();
    }
    CManualIoDlg& Open() {
        dlg = std::make_unique<CManualIoDlg>(io);
        dlg->show();
        QApplication::processEvents();
        return *dlg;
    }
    // The scan's side: the debounced input image of both ports (bit = 1 for active).
    void SetInputs(uint16_t image) {
        card.SetImageByte(0, image & 0xFF);
        card.SetImageByte(1, image >> 8);
    }
    uint16_t Pressed() const {
        uint16_t bits = 0;
        for (int b = 0; b < 16; ++b)
            if (dlg->OutputButton(b)->isChecked()) bits |= 1u << b;
        return bits;
    }
    uint16_t Lit() const {
        uint16_t bits = 0;
        for (int b = 0; b < 16; ++b)
            if (dlg->InputLed(b)->State() == CLed::LED_ON) bits |= 1u << b;
        return bits;
    }
    void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); }

    platform::SimClock* clock = nullptr;
    std::unique_ptr<platform::UiQueue> queue;
    std::unique_ptr<platform::QtUiAdapter> adapter;
    drivers::SimCard sim;
    NoOutput out;
    CIoCard card{std::make_unique<drivers::CSimIoDriver>(
                     std::vector<drivers::CSimIoDriver::Device>{{"PCI-1750 I/O=b800H", &sim}}),
                 out};
    settings::ui::ManualIoLineOf<CIoCard> io{card};
    std::unique_ptr<CManualIoDlg> dlg;
};

// The frame a control sits in.
QString FrameOf(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* box = qobject_cast<QGroupBox*>(p)) return box->title();
    return {};
}

// The label on the LED's row of its frame.
QString LabelBeside(CLed* led) {
    auto* frame = qobject_cast<QGroupBox*>(led->parentWidget());
    if (!frame) return {};
    const int y = led->geometry().center().y();
    for (QLabel* l : frame->findChildren<QLabel*>())
        if (std::abs(l->geometry().center().y() - y) <= 2 && l->x() > led->x()) return l->text();
    return {};
}

TEST_F(ManualIoTest, ButtonsAndLedsHaveTheirLabelsFramesAndPlaces) {
    Open();
    EXPECT_EQ(dlg->windowTitle(), QString("MANUAL"));
    struct Output {
        int bit;
        const char* label;
        const char* frame;
    };
    const Output outputs[] = {
        {DO_INPUT, "INPUT", "Cylinder Control"},       {DO_HOME, "HOME", "Cylinder Control"},
        {DO_MARKER, "MARKER", "Cylinder Control"},     {DO_SLIDER, "SLIDER", "Cylinder Control"},
        {DO_LADE, "LADE", "Cylinder Control"},         {DO_RELEASE, "RELEASE", "Cylinder Control"},
        {DO_GRIPPER, "GRIPPER", "Cylinder Control"},   {DO_VFON, "VFON", "Cylinder Control"},
        {DO_LAMP1, "LAMP 1", "Tower Lamp"},            {DO_LAMP2, "LAMP 2", "Tower Lamp"},
        {DO_VIBRATOR, "VIBRATOR", "Tower Lamp"},       {DO_RTRANSFER, "R-TRANSFER", "Cylinder Control"},
        {DO_LTRANSFER, "L-TRANSFER", "Cylinder Control"}, {DO_SBLOWER, "SBLOWER", "Cylinder Control"},
        {DO_BUZZER, "BUZZER", "Tower Lamp"},           {DO_PGMRESET, "PGM RESET", "Cylinder Control"},
    };
    for (const Output& o : outputs) {
        QPushButton* b = dlg->OutputButton(o.bit);
        ASSERT_NE(b, nullptr) << o.bit;
        EXPECT_EQ(b->text(), QString(o.label)) << o.bit;
        EXPECT_EQ(FrameOf(b), QString(o.frame)) << o.bit;
        EXPECT_TRUE(b->isCheckable()) << o.bit;
        EXPECT_FALSE(b->isChecked()) << o.bit;
    }
    // Inputs: the frame and the label on the LED's row, or the button it sits beside.
    struct Input {
        int bit;
        const char* frame;
        const char* label;   // a label of the LED's row
        int beside = -1;     // or the output button on its row
        int row = -1;        // the row of its frame, where the Part fixes it
    };
    const Input inputs[] = {
        {0, "Fiver Sensor", "QUEUE"},          {1, "Fiver Sensor", "INGRESS"},
        {2, "Fiver Sensor", "LADE"},           {3, "Fiver Sensor", "EGRESS"},
        {4, "Tube Sensor", "RESERVE", -1, 2},  {5, "Cylinder Control", "", DO_INPUT},
        {6, "Cylinder Control", "", DO_RTRANSFER}, {7, "Cylinder Control", "", DO_LTRANSFER},
        {8, "Tube Sensor", "PASS", -1, 0},     {9, "Tube Sensor", "FAIL", -1, 1},
        {10, "Tube Sensor", "RESERVE", -1, 3}, {11, "Tube Sensor", "RESERVE", -1, 4},
        {12, "SW Input", "RUN"},               {13, "SW Input", "EMER."},
        {14, "SW Input", "INPUT/HOME"},        {15, "Tube Sensor", "RESERVE", -1, 5},
    };
    for (const Input& i : inputs) {
        CLed* led = dlg->InputLed(i.bit);
        ASSERT_NE(led, nullptr) << i.bit;
        EXPECT_EQ(FrameOf(led), QString(i.frame)) << i.bit;
        EXPECT_EQ(led->Colour(), CLed::LED_GREEN) << i.bit;
        EXPECT_EQ(led->Shape(), CLed::LED_SQUARE) << i.bit;
        EXPECT_EQ(led->State(), CLed::LED_OFF) << i.bit;
        if (i.beside >= 0) {
            QPushButton* b = dlg->OutputButton(i.beside);
            EXPECT_NEAR(led->geometry().center().y(), b->geometry().center().y(), 2) << i.bit;
            EXPECT_GT(led->x(), b->x()) << i.bit;
        } else {
            EXPECT_EQ(LabelBeside(led), QString(i.label)) << i.bit;
        }
        if (i.row >= 0) {
            // Rows counted from the top of the frame's LEDs.
            int above = 0;
            for (QWidget* other : led->parentWidget()->findChildren<QWidget*>())
                if (dynamic_cast<CLed*>(other) && other->y() < led->y()) ++above;
            EXPECT_EQ(above, i.row) << i.bit;
        }
    }
    for (const char* frame : {"SW Input", "Fiver Sensor", "Cylinder Control", "Tower Lamp", "Tube Sensor"}) {
        bool found = false;
        for (QGroupBox* box : dlg->findChildren<QGroupBox*>()) found |= box->title() == frame;
        EXPECT_TRUE(found) << frame;
    }
    ASSERT_NE(dlg->EndButton(), nullptr);
    EXPECT_FALSE(dlg->EndPicture().isNull());
    EXPECT_FALSE(dlg->EndButton()->icon().isNull());
}

// Pixels of a strong colour (saturation and value over a half): none on a plain grey button.
int ColouredPixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.hsvSaturation() > 128 && c.value() > 64) ++n;
        }
    return n;
}

// Pressed and released toggles differ plainly: a pressed one is coloured and carries a
// checked mark, and a screen reader reads it as checked; the same when the card's state
// presses it.
TEST_F(ManualIoTest, APressedToggleShowsItsStateInColourAndMark) {
    Open();
    QPushButton* b = dlg->OutputButton(DO_MARKER);
    const QImage released = b->grab().toImage();
    EXPECT_EQ(ColouredPixels(released), 0);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->state().checkable);
    EXPECT_FALSE(a->state().checked);

    Click(b);
    QApplication::processEvents();
    ASSERT_TRUE(b->isChecked());
    const QImage pressed = b->grab().toImage();
    // Most of the face takes the colour.
    EXPECT_GT(ColouredPixels(pressed), pressed.width() * pressed.height() / 3);
    EXPECT_TRUE(a->state().checked);
    // The mark: the button's picture differs between its two states.
    const QSize mark(CManualIoDlg::kMarkSize, CManualIoDlg::kMarkSize);
    ASSERT_FALSE(b->icon().isNull());
    EXPECT_NE(b->icon().pixmap(mark, QIcon::Normal, QIcon::On).toImage(),
              b->icon().pixmap(mark, QIcon::Normal, QIcon::Off).toImage());

    // Released by the card (after a tick has seen it on): the colour goes with it.
    clock->Advance(CManualIoDlg::kPollMs);
    card.SetOutput(DO_MARKER, false);
    clock->Advance(CManualIoDlg::kPollMs);
    QApplication::processEvents();
    EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(ColouredPixels(b->grab().toImage()), 0);
    EXPECT_FALSE(a->state().checked);
}

// Each LED is read by the label beside it (or as the sensor of the cylinder button it sits
// beside) and says whether it is on.
TEST_F(ManualIoTest, EachLedIsNamedAndSaysOnOrOff) {
    SetInputs(1u << DI_QUEUE);
    Open();
    clock->Advance(CManualIoDlg::kPollMs);
    const std::pair<int, const char*> names[] = {{0, "QUEUE"},       {1, "INGRESS"},          {12, "RUN"},
                                                 {13, "EMER."},      {14, "INPUT/HOME"},      {8, "PASS"},
                                                 {5, "INPUT sensor"}, {6, "R-TRANSFER sensor"}, {7, "L-TRANSFER sensor"}};
    for (auto [bit, name] : names) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(dlg->InputLed(bit));
        ASSERT_NE(a, nullptr) << bit;
        EXPECT_EQ(a->text(QAccessible::Name), name) << bit;
        EXPECT_EQ(a->text(QAccessible::Description), bit == DI_QUEUE ? "on" : "off") << bit;
        EXPECT_EQ(a->state().checked, bit == DI_QUEUE) << bit;
    }
}

TEST_F(ManualIoTest, FirstTickShowsWhatIsAlreadyOnAndLaterTicksOnlyChanges) {
    card.SetOutput(DO_VFON, true);
    card.SetOutput(DO_LAMP1, true);
    SetInputs(0x1003);  // QUEUE, INGRESS, RUN
    Open();
    clock->Advance(CManualIoDlg::kPollMs - 1);
    EXPECT_EQ(Pressed(), 0u);
    EXPECT_EQ(Lit(), 0u);
    clock->Advance(1);
    EXPECT_EQ(Pressed(), (1u << DO_VFON) | (1u << DO_LAMP1));
    EXPECT_EQ(Lit(), 0x1003u);

    // The RUN switch let go, EGRESS covered; LAMP 1 off: shown at the next tick, not before.
    SetInputs(0x000B);
    card.SetOutput(DO_LAMP1, false);
    clock->Advance(CManualIoDlg::kPollMs / 2);
    EXPECT_EQ(Lit(), 0x1003u);
    EXPECT_EQ(Pressed(), (1u << DO_VFON) | (1u << DO_LAMP1));
    clock->Advance(CManualIoDlg::kPollMs / 2);
    EXPECT_EQ(Lit(), 0x000Bu);
    EXPECT_EQ(Pressed(), 1u << DO_VFON);
    EXPECT_EQ(dlg->InputLed(12)->State(), CLed::LED_OFF);
}

TEST_F(ManualIoTest, AnOutputSwitchedByASequenceShowsPressedAtTheNextTick) {
    Open();
    clock->Advance(CManualIoDlg::kPollMs);
    const uint64_t writes = sim.WriteCount();
    // A sequencer thread switches the marker on, as the egress sequence does.
    std::thread sequence([this] { card.SetOutput(DO_MARKER, true); });
    sequence.join();
    EXPECT_FALSE(dlg->OutputButton(DO_MARKER)->isChecked());
    clock->Advance(CManualIoDlg::kPollMs);
    EXPECT_TRUE(dlg->OutputButton(DO_MARKER)->isChecked());
    // Showing it wrote nothing back to the card.
    EXPECT_EQ(sim.WriteCount(), writes + 1);
    EXPECT_EQ(sim.GetOutputs(), 1u << DO_MARKER);
}

TEST_F(ManualIoTest, EachButtonSwitchesItsOutputOnAndOff) {
    Open();
    clock->Advance(CManualIoDlg::kPollMs);
    const int bits[] = {DO_INPUT, DO_VFON, DO_LAMP1, DO_RTRANSFER, DO_BUZZER, DO_PGMRESET};
    for (int bit : bits) {
        QPushButton* b = dlg->OutputButton(bit);
        Click(b);
        EXPECT_TRUE(b->isChecked()) << bit;
        EXPECT_EQ(sim.GetOutputs(), 1u << bit) << bit;  // written to the card at once
        EXPECT_EQ(card.GetOutputByte(bit / 8), 1u << (bit % 8)) << bit;
        clock->Advance(CManualIoDlg::kPollMs);
        EXPECT_TRUE(b->isChecked()) << bit;  // the tick agrees
        Click(b);
        EXPECT_FALSE(b->isChecked()) << bit;
        EXPECT_EQ(sim.GetOutputs(), 0u) << bit;
        clock->Advance(CManualIoDlg::kPollMs);
        EXPECT_FALSE(b->isChecked()) << bit;
    }
}

TEST_F(ManualIoTest, ReleasingBuzzerSwitchesBitFourteenOff) {
    card.SetOutput(DO_BUZZER, true);
    card.SetOutput(DO_LAMP2, true);
    Open();
    clock->Advance(CManualIoDlg::kPollMs);
    ASSERT_TRUE(dlg->OutputButton(DO_BUZZER)->isChecked());
    Click(dlg->OutputButton(DO_BUZZER));
    EXPECT_FALSE(sim.GetOutput(DO_BUZZER));
    EXPECT_TRUE(sim.GetOutput(DO_LAMP2));  // its neighbour in the port byte stays on
    EXPECT_EQ(card.GetOutputByte(1), 1u << (DO_LAMP2 % 8));
}

TEST_F(ManualIoTest, EnterMovesTheFocusUnlessEndHasIt) {
    Open();
    dlg->activateWindow();
    QPushButton* input = dlg->OutputButton(DO_INPUT);
    input->setFocus();
    ASSERT_TRUE(input->hasFocus());
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before, key);
        EXPECT_NE(QApplication::focusWidget(), before) << key;
        EXPECT_TRUE(dlg->isVisible()) << key;
    }
    EXPECT_FALSE(input->isChecked());
    EXPECT_EQ(sim.GetOutputs(), 0u);  // Enter pressed no button

    dlg->EndButton()->setFocus();
    ASSERT_TRUE(dlg->EndButton()->hasFocus());
    QTest::keyClick(dlg->EndButton(), Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

TEST_F(ManualIoTest, EndClosesAndHandSwitchedOutputsStayOn) {
    Open();
    Click(dlg->OutputButton(DO_SBLOWER));
    Click(dlg->EndButton());
    EXPECT_FALSE(dlg->isVisible());
    dlg.reset();
    clock->Advance(3 * CManualIoDlg::kPollMs);  // no tick reaches the dialog that is gone
    EXPECT_TRUE(sim.GetOutput(DO_SBLOWER));
}

// A picture for the documentation, with a few inputs and outputs on.
TEST_F(ManualIoTest, Screenshot) {
    const char* d = std::getenv("ZORV_SCREENSHOT_DIR");
    if (!d || !*d) GTEST_SKIP() << "ZORV_SCREENSHOT_DIR is not set";
    card.SetOutput(DO_VFON, true);
    card.SetOutput(DO_LAMP1, true);
    SetInputs((1u << 0) | (1u << 8) | (1u << 5));
    Open();
    clock->Advance(CManualIoDlg::kPollMs);
    QApplication::processEvents();
    const QPixmap shot = dlg->grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QString::fromStdString((std::filesystem::path(d) / "manual-io.png").string())));
}

}  // namespace
