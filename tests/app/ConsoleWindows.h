#pragma once
// Every window and dialog of the console, opened on the started console as an operator opens
// it (the menu entry, the frame's windows), for tests that walk each of them with a check of
// their own: the window's list of offenders.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <string>
#include <vector>

#include "ConsoleFixture.h"
#include "app/IoTraceView.h"
#include "app/StartupWindow.h"
#include "app/console/ConsoleIds.h"
#include "line/IoTrace.h"
#include "programmer/ui/CWorkProjectDlg.h"
#include "records/ui/LoginDialog.h"
#include "records/ui/WorkReportDialog.h"
#include "tests/records/WidgetSupport.h"

namespace windowwalk {

using namespace console;

struct WindowCase {
    const char* name;
    // Opens the window on the started console and returns the offenders of its walk.
    std::function<QStringList(class WindowWalk&)> walk;
};

class WindowWalk : public ConsoleTest {
public:
    using ConsoleTest::answerLogin;
    using ConsoleTest::frame;
    using ConsoleTest::Start;
    using ConsoleTest::view;

    // What the walk of each window lists, and INI lines put before the console's own.
    std::function<QStringList(QWidget*)> check;
    // A text that a window draws itself, for walks that read texts (none by default).
    std::function<QStringList(const QString&)> checkText = [](const QString&) { return QStringList(); };
    std::string ini;

    // The console started on the simulated machine, ready, with a level-1 member (all the
    // setup sheet's pages) and the remote link in use (the work project dialog).
    void StartConsole() {
        Start(ini + "[IO]\nDriver=sim\n[CONFIGURATION]\nINTERFACE=512\nTUBE LENGTH=51\n");
        view->Logic().Member() = {"kim", "1024", "Kim Jae-won", 1};
        view->Logic().SetProgrammerClientPresent(true);
        view->Logic().ShowLinkState();
        Ready();
        frame->show();
        Pump();
    }

    // Triggers a menu entry and walks the modal dialog it opens (looked for a bounded
    // number of times); during the walk, inside() may work the dialog first.
    QStringList WalkModal(uint32_t entry, std::function<QStringList(QWidget*)> inside) {
        QStringList offenders;
        bool seen = false;
        std::function<void(int)> look = [&](int triesLeft) {
            QTimer::singleShot(0, [&, triesLeft] {
                QWidget* dlg = QApplication::activeModalWidget();
                if (!dlg) {
                    if (triesLeft > 0) look(triesLeft - 1);
                    return;
                }
                seen = true;
                offenders = inside(dlg);
                dlg->close();
            });
        };
        look(200);
        EXPECT_TRUE(EntryEnabledWhenOpened(frame, entry)) << entry;
        frame->MenuAction(entry)->trigger();
        Pump();
        EXPECT_TRUE(seen) << "no dialog opened by entry " << entry;
        return offenders;
    }
    QStringList WalkModal(uint32_t entry) {
        return WalkModal(entry, check);
    }

    // A window of the frame, shown and walked.
    QStringList WalkShown(QWidget* w) {
        if (!w) return {"the window does not exist"};
        w->show();
        Pump();
        QStringList offenders = check(w);
        w->hide();
        return offenders;
    }
};

inline const std::vector<WindowCase>& Windows() {
    static const std::vector<WindowCase> windows = {
    {"ConsoleForm",
     [](WindowWalk& t) {
         t.StartConsole();
         return t.check(t.frame);
     }},
    {"Login",
     [](WindowWalk& t) {
         QStringList offenders;
         t.answerLogin = false;
         records::test::ModalDriver<records::ui::LoginDialog> login([&](QWidget* d) {
             offenders = t.check(d);
             // The note is drawn, not a widget of its own.
             offenders << t.checkText(static_cast<records::ui::LoginDialog*>(d)->NoteText());
             d->findChild<QLineEdit*>("idEdit")->setText(ConsoleTest::kTestMemberId);
             d->findChild<QLineEdit*>("passEdit")->setText(ConsoleTest::kTestMemberPassword);
             QTest::mouseClick(d->findChild<QPushButton*>("okButton"), Qt::LeftButton);
         });
         t.Start(t.ini);
         EXPECT_TRUE(login.Ran());
         return offenders;
     }},
    {"SetupSheetEveryPage",
     [](WindowWalk& t) {
         t.StartConsole();
         return t.WalkModal(ID_GENERAL_OPTIONS, [&t](QWidget* dlg) {
             QStringList offenders;
             auto* tabs = dlg->findChild<QTabWidget*>("tabs");
             if (!tabs) return QStringList{"no tabs"};
             EXPECT_EQ(tabs->count(), 3);
             for (int i = 0; i < tabs->count(); ++i) {
                 tabs->setCurrentIndex(i);
                 QCoreApplication::processEvents();
                 for (const QString& o : t.check(dlg)) offenders << tabs->tabText(i) + ": " + o;
             }
             return offenders;
         });
     }},
    {"TubeDialog", [](WindowWalk& t) {
         t.StartConsole();
         return t.WalkModal(ID_SETUP);
     }},
    {"ManualIo", [](WindowWalk& t) {
         t.StartConsole();
         return t.WalkModal(ID_MANUAL_IO);
     }},
    {"WorkProject",
     [](WindowWalk& t) {
         t.StartConsole();
         programmer::ui::CWorkProjectDlg dlg(&t.view->Logic(), "hex", 51, t.view);
         return t.WalkShown(&dlg);
     }},
    {"WorkReportAndItsSaveDialog",
     [](WindowWalk& t) {
         t.StartConsole();
         QStringList offenders = t.WalkModal(ID_WORK_REPORT);
         records::ui::SeparatorDialog save(t.view);
         offenders << t.WalkShown(&save);
         return offenders;
     }},
    {"ProductionWindow", [](WindowWalk& t) {
         t.StartConsole();
         return t.WalkShown(t.frame->findChild<QWidget*>("productionWindow"));
     }},
    {"MachineWindow", [](WindowWalk& t) {
         t.StartConsole();
         return t.WalkShown(t.frame->findChild<QWidget*>("MachineWindow"));
     }},
    {"AlarmTrace",
     [](WindowWalk& t) {
         t.StartConsole();
         line::IoTrace trace;
         std::string why;
         EXPECT_TRUE(line::ReadIoTrace(ZORV_TEST_DATA "/JamAtTheEgress.iotrace", trace, &why)) << why;
         IoTraceView trace_view(t.frame);
         trace_view.SetTrace(trace, "JamAtTheEgress.iotrace");
         return t.WalkShown(&trace_view);
     }},
    {"About", [](WindowWalk& t) {
         t.StartConsole();
         return t.WalkModal(ID_APP_ABOUT);
     }},
    {"StartupWindow",
     [](WindowWalk& t) {
         t.StartConsole();
         StartupWindow startup(t.frame);
         return t.WalkShown(&startup);
     }},
};
    return windows;
}

}  // namespace windowwalk
