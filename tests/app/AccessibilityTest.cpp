// Every window and dialog of the console, walked as a screen reader (AT-SPI) walks it: each
// button, box, list, tab, menu entry, LED and bar has a name without a mnemonic "&", and
// each LED and bar tells its state. The failure lists every offender of the window.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

#include "AccessibleWalk.h"
#include "ConsoleFixture.h"
#include "app/IoTraceView.h"
#include "app/StartupWindow.h"
#include "app/console/ConsoleIds.h"
#include "line/IoTrace.h"
#include "programmer/ui/CWorkProjectDlg.h"
#include "records/ui/LoginDialog.h"
#include "records/ui/WorkReportDialog.h"
#include "tests/records/WidgetSupport.h"
#include "widgets/MessageBox.h"

using namespace console;

namespace {

struct WindowCase {
    const char* name;
    // Opens the window on the started console and returns the offenders of its walk.
    std::function<QStringList(class AccessibilityWalk&)> walk;
};

class AccessibilityWalk : public ConsoleTest, public ::testing::WithParamInterface<WindowCase> {
public:
    using ConsoleTest::answerLogin;
    using ConsoleTest::frame;
    using ConsoleTest::Start;
    using ConsoleTest::view;

    // The console started on the simulated machine, ready, with a level-1 member (all the
    // setup sheet's pages) and the remote link in use (the work project dialog).
    void StartConsole() {
        Start("[IO]\nDriver=sim\n[CONFIGURATION]\nINTERFACE=512\nTUBE LENGTH=51\n");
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
        return WalkModal(entry, [](QWidget* dlg) { return a11ytest::Offenders(dlg); });
    }

    // A window of the frame, shown and walked.
    QStringList WalkShown(QWidget* w) {
        if (!w) return {"the window does not exist"};
        w->show();
        Pump();
        QStringList offenders = a11ytest::Offenders(w);
        w->hide();
        return offenders;
    }
};

const WindowCase kWindows[] = {
    {"ConsoleForm",
     [](AccessibilityWalk& t) {
         t.StartConsole();
         return a11ytest::Offenders(t.frame);
     }},
    {"Login",
     [](AccessibilityWalk& t) {
         QStringList offenders;
         t.answerLogin = false;
         records::test::ModalDriver<records::ui::LoginDialog> login([&](QWidget* d) {
             offenders = a11ytest::Offenders(d);
             d->findChild<QLineEdit*>("idEdit")->setText(ConsoleTest::kTestMemberId);
             d->findChild<QLineEdit*>("passEdit")->setText(ConsoleTest::kTestMemberPassword);
             QTest::mouseClick(d->findChild<QPushButton*>("okButton"), Qt::LeftButton);
         });
         t.Start();
         EXPECT_TRUE(login.Ran());
         return offenders;
     }},
    {"SetupSheetEveryPage",
     [](AccessibilityWalk& t) {
         t.StartConsole();
         return t.WalkModal(ID_GENERAL_OPTIONS, [](QWidget* dlg) {
             QStringList offenders;
             auto* tabs = dlg->findChild<QTabWidget*>("tabs");
             if (!tabs) return QStringList{"no tabs"};
             EXPECT_EQ(tabs->count(), 3);
             for (int i = 0; i < tabs->count(); ++i) {
                 tabs->setCurrentIndex(i);
                 QCoreApplication::processEvents();
                 for (const QString& o : a11ytest::Offenders(dlg)) offenders << tabs->tabText(i) + ": " + o;
             }
             return offenders;
         });
     }},
    {"TubeDialog", [](AccessibilityWalk& t) {
         t.StartConsole();
         return t.WalkModal(ID_SETUP);
     }},
    {"ManualIo", [](AccessibilityWalk& t) {
         t.StartConsole();
         return t.WalkModal(ID_MANUAL_IO);
     }},
    {"WorkProject",
     [](AccessibilityWalk& t) {
         t.StartConsole();
         programmer::ui::CWorkProjectDlg dlg(&t.view->Logic(), "hex", 51, t.view);
         return t.WalkShown(&dlg);
     }},
    {"WorkReportAndItsSaveDialog",
     [](AccessibilityWalk& t) {
         t.StartConsole();
         QStringList offenders = t.WalkModal(ID_WORK_REPORT);
         records::ui::SeparatorDialog save(t.view);
         offenders << t.WalkShown(&save);
         return offenders;
     }},
    {"ProductionWindow", [](AccessibilityWalk& t) {
         t.StartConsole();
         return t.WalkShown(t.frame->findChild<QWidget*>("productionWindow"));
     }},
    {"MachineWindow", [](AccessibilityWalk& t) {
         t.StartConsole();
         return t.WalkShown(t.frame->findChild<QWidget*>("MachineWindow"));
     }},
    {"AlarmTrace",
     [](AccessibilityWalk& t) {
         t.StartConsole();
         line::IoTrace trace;
         std::string why;
         EXPECT_TRUE(line::ReadIoTrace(ZORV_TEST_DATA "/JamAtTheEgress.iotrace", trace, &why)) << why;
         IoTraceView trace_view(t.frame);
         trace_view.SetTrace(trace, "JamAtTheEgress.iotrace");
         return t.WalkShown(&trace_view);
     }},
    {"About", [](AccessibilityWalk& t) {
         t.StartConsole();
         return t.WalkModal(ID_APP_ABOUT);
     }},
    {"StartupWindow",
     [](AccessibilityWalk& t) {
         t.StartConsole();
         StartupWindow startup(t.frame);
         return t.WalkShown(&startup);
     }},
};

TEST_P(AccessibilityWalk, EveryControlHasANameAndEveryIndicatorAState) {
    const QStringList offenders = GetParam().walk(*this);
    EXPECT_TRUE(offenders.isEmpty()) << GetParam().name << ": " << offenders.size() << " offenders\n  "
                                     << offenders.join("\n  ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, AccessibilityWalk, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

// The socket picture says what it shows, and each field of the form is labelled by its
// caption.
TEST_F(ConsoleTest, TheSocketPictureSaysTheSocketsStateAndTheFieldsTheirCaptions) {
    Start();
    Ready();
    QAccessibleInterface* socket = QAccessible::queryAccessibleInterface(view->Control(IDC_SOCKET));
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->text(QAccessible::Name), "Socket");
    const std::pair<int, const char*> states[] = {
        {ZIF_INSERTED, "inserted"}, {ZIF_PROGRAMMING, "programming"}, {ZIF_PASS, "pass"},
        {ZIF_FAIL, "fail"},         {ZIF_TIMEOUT, "fail"},            {ZIF_EMPTY, "empty"}};
    for (auto [state, said] : states) {
        view->Logic().SetZifState(state);
        Pump();
        EXPECT_EQ(socket->text(QAccessible::Description), said) << state;
    }
    const std::pair<ControlId, const char*> fields[] = {{IDC_PROJECT, "Project :"}, {IDC_DEVICE, "Device :"},
                                                        {IDC_TARGET, "Target :"},   {IDC_WORK_TIME, "Work time :"}};
    for (auto [id, caption] : fields) {
        const auto labels = QAccessible::queryAccessibleInterface(view->Control(id))->relations(QAccessible::Label);
        ASSERT_FALSE(labels.isEmpty()) << caption;
        EXPECT_EQ(labels.first().first->text(QAccessible::Name), caption);
    }
}

}  // namespace
