// The console's Setup entry with the real tube length and target dialog: the values the
// dialog opens with, and what the console takes back after Close (the tube display, the
// "Target :" field, the counts for the line controller and the fill bars, the log lines).
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <deque>
#include <fstream>
#include <sstream>

#include "ConsoleFixture.h"
#include "app/CMainFrame.h"
#include "settings/ui/CTubeDlg.h"
#include "widgets/CColorStatic.h"
#include "widgets/CProgressBar.h"
#include "widgets/MessageBox.h"

namespace {

using namespace console;
using settings::ui::CTubeDlg;

// Each test fills the tube bars and target with StartWithBars, then lets RunDialog open the modal
// dialog and work it from a timer. While the dialog is up, RunDialog stores what it showed in
// opened and flagWhileOpen, and the answer hook collects message boxes in boxes. The tests then
// compare these with the form, the line's recorded values, the ini file and the log. StartWithBars
// has to come first, because it starts the console and installs the hook that answers the Update
// question.
class TubeDialogConsole : public ConsoleTest {
protected:
    // Tube 1 holds the passed devices and tube 2 the failed ones.
    void StartWithBars(int32_t pass, int32_t fail, int32_t target) {
        Start("[IO]\nDriver=sim\n[CONFIGURATION]\nINTERFACE=512\nTUBE LENGTH=51\nPORT=2\n");
        Ready();
        Post(msg::WMU_TUBE_CHANGED, 1, 1);
        Post(msg::WMU_TUBE_CHANGED, 2, 1);
        Post(msg::WMU_TUBE_COUNT, 1, pass);
        Post(msg::WMU_TUBE_COUNT, 2, fail);
        view->Logic().ShowTarget(target);
        // Forgets counts recorded during this setup, so the tests compare just what arrives
        // afterwards.
        line.tubeCounts.clear();
        ui::SetAnswerHook([this](const std::string& text, const std::string& caption) {
            boxes.push_back(caption + ": " + text);
            return ui::Answer::Yes;
        });
    }
    // Opens the dialog from the menu, lets fn work it, and ends it with Close. Whatever
    // modal window opens is closed, so a wrong one fails the test instead of hanging it.
    void RunDialog(std::function<void(CTubeDlg*)> fn) {
        bool ran = false;
        // The pending timer's lambda refers to locals of this call; destroying its context object
        // cancels it before it could run on dead references.
        QObject guard;  // ends the polling with this call
        std::function<void(int)> poll = [&](int triesLeft) {
            // triesLeft is copied because poll's parameter is gone when the timer fires.
            QTimer::singleShot(5, &guard, [&, triesLeft] {
                QWidget* w = QApplication::activeModalWidget();
                if (!w || !w->isVisible()) {
                    if (triesLeft > 0) poll(triesLeft - 1);
                    return;
                }
                if (auto* d = dynamic_cast<CTubeDlg*>(w)) {
                    ran = true;
                    flagWhileOpen = line.flags & LF_DIALOG;
                    // Taken before fn types anything, so it holds the values the dialog opened
                    // with.
                    opened = Boxes(d);
                    fn(d);
                    QTest::mouseClick(d->findChild<QPushButton*>("close"), Qt::LeftButton);
                }
                // Reached still visible by a foreign window, or by a dialog that Close did not
                // end. Without this the trigger below would not return.
                if (w->isVisible()) w->close();
            });
        };
        // Must be queued before the trigger, which blocks in the dialog's own event loop. With 5
        // ms between looks, 200 retries give up after about a second.
        poll(200);
        ASSERT_TRUE(EntryEnabledWhenOpened(frame, ID_SETUP));
        frame->MenuAction(ID_SETUP)->trigger();
        Pump();
        EXPECT_TRUE(ran) << "the tube dialog did not open";
    }
    // Joins the four fields and the check box into one string, such as "51 12 3 380 on".
    static std::string Boxes(CTubeDlg* d) {
        std::string s;
        for (const char* name : {"length", "pass", "failure", "target"})
            s += d->findChild<QLineEdit*>(name)->text().toStdString() + " ";
        return s + (d->findChild<QCheckBox*>("countDown")->isChecked() ? "on" : "off");
    }
    // Uses key events rather than setText, so the box's validator and edit signals take part as
    // they do for an operator.
    static void Retype(CTubeDlg* d, const char* name, const char* text) {
        QLineEdit* box = d->findChild<QLineEdit*>(name);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }
    std::string Ini() const {
        // Binary mode keeps the CR LF line ends, which the tests compare byte for byte.
        std::ifstream f(dir / "ws" / "ZorvCons.ini", std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        std::istringstream in(LogText());
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            // rfind with position 0 matches only at the start of the line, so it is a prefix test.
            if (l.rfind("LOG > Dialog Tube", 0) == 0) out.push_back(l);
        }
        return out;
    }

    bool flagWhileOpen = false;
    std::string opened;
    std::vector<std::string> boxes;
};

TEST_F(TubeDialogConsole, UpdatedValuesReachTheFormTheLineAndTheIniFile) {
    StartWithBars(12, 3, 380);
    RunDialog([](CTubeDlg* d) {
        Retype(d, "length", "40");
        Retype(d, "pass", "20");
        Retype(d, "failure", "5");
        Retype(d, "target", "100");
        QTest::mouseClick(d->findChild<QPushButton*>("update"), Qt::LeftButton);
    });
    EXPECT_EQ(opened, "51 12 3 380 on");
    EXPECT_TRUE(flagWhileOpen);
    EXPECT_EQ(line.flags & LF_DIALOG, 0u);
    // Exactly one box: Update asks, Close does not.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Update: Update this context?         \n\n"}));

    // Only the tube length differs from the starting text; the counts and the target are not
    // written here.
    EXPECT_EQ(Ini(), "[IO]\r\nDriver=sim\r\n[CONFIGURATION]\r\nINTERFACE=512\r\nTUBE LENGTH=40\r\nPORT=2\r\n");
    EXPECT_EQ(Ctl<CColorStatic>(IDC_TUBE_LENGTH)->text(), "40");
    EXPECT_EQ(Ctl<CProgressBar>(IDC_PASS_TUBE)->Maximum(), 40);
    EXPECT_EQ(line.tubeLength, 40);
    EXPECT_EQ(view->Logic().Target(), 100);
    EXPECT_EQ(Ctl<CColorStatic>(IDC_TARGET)->text(), "100");
    EXPECT_EQ(Ctl<CColorStatic>(IDC_TARGET)->BkColor(), QColor(255, 255, 255));
    // Pairs of tube number and count, pass tube first.
    EXPECT_EQ(line.tubeCounts, (std::vector<std::pair<int, int32_t>>{{1, 20}, {2, 5}}));
    EXPECT_EQ(Ctl<CProgressBar>(IDC_PASS_TUBE)->GetPos(), 20);
    EXPECT_EQ(Ctl<CProgressBar>(IDC_FAIL_TUBE)->GetPos(), 5);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"LOG > Dialog Tube(51, 380) is opened.",
                                                 "LOG > Dialog Tube(40, 100) is closed."}));
}

// Close without Update: only the unchecked "Count down" comes back; nothing is written.
TEST_F(TubeDialogConsole, UncheckedCountDownClearsTheTargetField) {
    StartWithBars(7, 2, 380);
    const std::string ini = Ini();
    RunDialog([](CTubeDlg* d) {
        // Typed but never confirmed with Update, so 99 must appear nowhere afterwards.
        Retype(d, "length", "99");
        QCheckBox* c = d->findChild<QCheckBox*>("countDown");
        // Clicks near the left edge, on the indicator, since the middle of a wide check box may
        // lie outside its clickable area.
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(8, c->height() / 2));
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Ini(), ini);
    EXPECT_EQ(Ctl<CColorStatic>(IDC_TUBE_LENGTH)->text(), "51");
    EXPECT_EQ(line.tubeLength, -1) << "the length did not change";
    EXPECT_EQ(view->Logic().Target(), 0);
    EXPECT_EQ(Ctl<CColorStatic>(IDC_TARGET)->text(), "");
    EXPECT_EQ(Ctl<CColorStatic>(IDC_TARGET)->BkColor(), view->palette().color(QPalette::Button));
    // The counts go to the line again on Close even though they are unchanged.
    EXPECT_EQ(line.tubeCounts, (std::vector<std::pair<int, int32_t>>{{1, 7}, {2, 2}}));
    EXPECT_EQ(Ctl<CProgressBar>(IDC_PASS_TUBE)->GetPos(), 7);
    // The closing line shows the kept length 51, not the typed 99, and 0 for the target that was
    // switched off.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"LOG > Dialog Tube(51, 380) is opened.",
                                                 "LOG > Dialog Tube(51, 0) is closed."}));
}

}  // namespace
