// The Help window (F1 and the Help entry of the menu bar) with the alarm table and the
// keys, the buttons' tool tips naming their keys, and the room the state banner and the
// alarm help take on the form at 100 % (the 150 % case is in ScalingTest.cpp).
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest/QTest>

#include "ConsoleFixture.h"
#include "app/AlarmHelp.h"
#include "app/ConsoleKeys.h"
#include "app/HelpWindow.h"
#include "app/StateBanner.h"

using namespace console;

namespace {

// An alarm line as the console logs it, from a help entry (numbers filled in).
std::string Logged(const app::AlarmEntry& e) {
    QString s = e.log;
    s.replace(QRegularExpression("%[0-9]*d"), "03");
    s.replace("%.2f", "20.00");
    s.replace("\n", "\r\n");
    return s.toStdString() + "\r\n";
}

// Each row as high as its wrapped texts at the columns' widths, no more.
void ExpectRowsFitTheirTexts(QTableWidget* t) {
    std::vector<int> heights;
    for (int r = 0; r < t->rowCount(); ++r) heights.push_back(t->rowHeight(r));
    t->resizeRowsToContents();
    for (int r = 0; r < t->rowCount(); ++r)
        EXPECT_EQ(heights[static_cast<size_t>(r)], t->rowHeight(r)) << t->objectName().toStdString() << " row " << r;
}

QStringList Column(QTableWidget* t, int col) {
    QStringList texts;
    for (int r = 0; r < t->rowCount(); ++r) texts << (t->item(r, col) ? t->item(r, col)->text() : QString());
    return texts;
}

}  // namespace

class Help : public ConsoleTest {
protected:
    app::HelpWindow* Window() { return frame->HelpWindow(); }
    // Until the window has fitted its rows to the columns' widths of the moment.
    void Settle() {
        Pump();
        for (int i = 0; i < 100 && Window()->RowsFitting(); ++i) QCoreApplication::processEvents();
    }
};

TEST_F(Help, F1OpensTheHelpWindowWithEveryAlarmAndEveryKey) {
    Start();
    Ready();
    ASSERT_EQ(Window(), nullptr);
    QTest::keyClick(frame, Qt::Key_F1);
    Pump();
    ASSERT_NE(Window(), nullptr);
    Settle();
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_FALSE(Window()->isModal()) << "the operator reads it beside the console";
    EXPECT_EQ(Window()->windowTitle(), QString("ZorvCons Help"));

    const auto& entries = app::AlarmHelp::Catalogue().Entries();
    QTableWidget* alarms = Window()->AlarmTable();
    ASSERT_EQ(alarms->rowCount(), static_cast<int>(entries.size()));
    for (int r = 0; r < alarms->rowCount(); ++r) {
        const app::AlarmEntry& e = entries[static_cast<size_t>(r)];
        EXPECT_EQ(alarms->item(r, 0)->text(), e.where);
        EXPECT_EQ(alarms->item(r, 1)->text(), app::AlarmHelp::Display(e.log));
        EXPECT_EQ(alarms->item(r, 2)->text(), e.cause);
        EXPECT_EQ(alarms->item(r, 3)->text(), e.remedy);
    }

    ExpectRowsFitTheirTexts(alarms);
    QTableWidget* keys = Window()->KeyTable();
    Window()->findChild<QTabWidget*>("helpTabs")->setCurrentWidget(keys);
    Settle();
    ExpectRowsFitTheirTexts(keys);

    const QStringList keyTexts = Column(keys, 0);
    const QStringList names = Column(keys, 1);
    for (const app::ButtonKey& k : app::ConsoleKeys::Buttons()) {
        const int row = static_cast<int>(keyTexts.indexOf(app::ConsoleKeys::KeyText(k.key)));
        ASSERT_GE(row, 0) << k.name;
        EXPECT_EQ(names[row], QString(k.name));
    }
    for (const char* key : {"F1", "F5", "F6", "F7", "F8", "F9", "Ctrl+Shift+E", "Alt+X"})
        EXPECT_TRUE(keyTexts.contains(key)) << key;

    // Its controls carry names for a screen reader.
    for (QWidget* w : {static_cast<QWidget*>(Window()), static_cast<QWidget*>(Window()->findChild<QTabWidget*>("helpTabs")),
                       static_cast<QWidget*>(alarms), static_cast<QWidget*>(keys),
                       static_cast<QWidget*>(Window()->findChild<QPushButton*>("closeButton"))}) {
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
    QTest::mouseClick(Window()->findChild<QPushButton*>("closeButton"), Qt::LeftButton);
    Pump();
    EXPECT_FALSE(Window()->isVisible());
}

TEST_F(Help, TheHelpEntryBesideAboutOpensItOnTheAlarmThatStands) {
    Start();
    Ready();
    QList<QAction*> bar = frame->menuBar()->actions();
    ASSERT_GE(bar.size(), 2);
    EXPECT_EQ(bar[bar.size() - 2]->text(), QString("&About"));
    QAction* help = bar.back();
    EXPECT_EQ(help->text(), QString("&Help"));
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));

    // Stopped by an alarm: the window opens with the alarm's row chosen.
    line.state = LINE_RUN;
    view->Logic().LogLineKind("ALM > Tube overflow.\r\n", LOG_ALARM);
    line.state = LINE_STOP;
    Post(msg::WMU_TOWER_LAMP, 2);
    ASSERT_EQ(view->Logic().Banner().state, MachineState::Alarm);
    help->trigger();
    Pump();
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Window()->isVisible());
    const QList<QTableWidgetItem*> chosen = Window()->AlarmTable()->selectedItems();
    ASSERT_FALSE(chosen.isEmpty());
    EXPECT_EQ(Window()->AlarmTable()->item(chosen.front()->row(), 1)->text(), QString("ALM > Tube overflow."));
}

TEST_F(Help, TheButtonsToolTipsNameTheirKeys) {
    Start();
    for (const app::ButtonKey& k : app::ConsoleKeys::Buttons()) {
        auto* b = Ctl<QPushButton>(k.button);
        EXPECT_TRUE(b->toolTip().endsWith("(" + app::ConsoleKeys::KeyText(k.key) + ")")) << b->toolTip().toStdString();
        EXPECT_FALSE(b->accessibleName().isEmpty());
    }
    EXPECT_EQ(Ctl<QPushButton>(IDC_START)->toolTip(), QString("Start (F5)"));
    EXPECT_EQ(Ctl<QPushButton>(IDC_EMERGENCY)->toolTip(), QString("Emergency (Ctrl+Shift+E)"));
    EXPECT_EQ(Ctl<QPushButton>(IDC_EXIT)->toolTip(), QString("Exit (Alt+X)"));
}

// Every alarm's help, shown under the banner, leaves each control of the form its room,
// and its own lines are not cut.
TEST_F(Help, EveryAlarmsHelpFitsUnderTheBannerAt100Percent) {
    Start("[IO]\nDriver=sim\n");
    Ready();
    Pump();
    ASSERT_EQ(LayoutFaults(), "") << "without an alarm";
    auto* cause = view->findChild<QLabel*>("alarmCause");
    ASSERT_NE(cause, nullptr);
    for (const app::AlarmEntry& e : app::AlarmHelp::Catalogue().Entries()) {
        line.state = LINE_STOP;  // stopped by the alarm
        view->Logic().LogLineKind(Logged(e), LOG_ALARM);
        Pump();
        if (e.log.startsWith("ALM > Program timeout")) {  // one device failed; nothing stands
            EXPECT_NE(view->Logic().Banner().state, MachineState::Alarm);
            continue;
        }
        ASSERT_EQ(view->Logic().Banner().state, MachineState::Alarm) << e.log.toStdString();
        EXPECT_TRUE(cause->isVisible()) << e.log.toStdString();
        EXPECT_TRUE(cause->text().contains(e.cause.toHtmlEscaped())) << e.log.toStdString();
        EXPECT_EQ(LayoutFaults(), "") << e.log.toStdString();
        line.state = LINE_READY;
        Post(msg::WMU_LINER_READY);  // over: the next alarm stands alone
        EXPECT_FALSE(cause->isVisible());
    }
}

TEST_F(Help, TheBannerAndItsHelpCarryNamesForAScreenReader) {
    Start("[IO]\nDriver=sim\n");
    Ready();
    for (const char* name : {"stateStrip", "stateWord", "stateDetail", "simulatedMark", "alarmHelp", "alarmCause",
                             "alarmRemedy"}) {
        auto* w = view->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << name;
    }
    line.state = LINE_READY;
    Post(msg::WMU_LINER_READY);
    EXPECT_EQ(view->findChild<QWidget*>("stateStrip")->accessibleDescription(),
              QString("READY: Press START (F5) to run (Simulated machine)"));
}

// The help takes its room from the log right after the alarm's line was shown at the
// log's end: that line stays in view.
TEST_F(Help, TheAlarmsLineStaysInViewWhenItsHelpTakesRoomFromTheLog) {
    Start();
    line.state = LINE_READY;
    Ready();
    for (int i = 0; i < 60; ++i) view->Logic().LogLine("LOG > line " + std::to_string(i) + "\r\n");
    Pump();
    auto* box = Ctl<QTextEdit>(IDC_LOG);
    line.state = LINE_STOP;
    view->Logic().LogLineKind("ALM > Device jam egress!\r\n\r\n", LOG_ALARM);
    Pump();
    ASSERT_TRUE(view->findChild<QWidget*>("alarmHelp")->isVisible());
    const QTextCursor alarm = box->document()->find("ALM > Device jam egress!");
    ASSERT_FALSE(alarm.isNull());
    EXPECT_TRUE(box->viewport()->rect().contains(box->cursorRect(alarm))) << "the alarm's line scrolled out of view";
}
