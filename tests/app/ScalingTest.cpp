// The console at 150 % scaling on the bench PC's 1280 x 1024 screen: the frame fits the
// screen's available area, and the right column and the simulation notice are inside it;
// the alarm trace window fits it too and opens with the alarm in view; the work report's
// columns show their texts whole; so does the Production window, with its Shift page.
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include <QRegularExpression>

#include <QAction>
#include <QRadioButton>
#include <QTabWidget>

#include "ConsoleFixture.h"
#include "app/IoTraceChart.h"
#include "app/IoTraceView.h"
#include "app/AlarmHelp.h"
#include "app/ProductionWindow.h"
#include "app/ShiftCharts.h"
#include "app/console/ConsoleIds.h"
#include "line/IoTrace.h"
#include "records/Query.h"
#include "records/Statements.h"
#include "records/ui/WorkReportDialog.h"
#include "tests/records/WidgetSupport.h"
#include "widgets/MessageBox.h"

namespace {

// Before the application object exists (this program's only one).
const bool kScaled = [] {
    // The last argument overwrites a value already in the environment, so the factor is 1.5
    // whatever the calling shell has set. Qt reads the variable when the application object is
    // created; a later change would have no effect.
    setenv("QT_SCALE_FACTOR", "1.5", 1);
    return true;
}();

// Qt's widget and screen geometry is in logical pixels: 1280 x 1024 at factor 1.5 leaves about 853
// x 682. A frame that kept its unscaled size of 1024 x 740 would not fit.
TEST_F(ConsoleTest, At150PercentTheFrameAndItsRightColumnFitTheScreen) {
    ASSERT_TRUE(kScaled);
    Start("[IO]\nDriver=sim\n");
    Ready();
    QScreen* screen = frame->screen();
    ASSERT_NE(screen, nullptr);
    // Guards the premise of the checks below: at factor 1 the same screen has far more logical
    // room, and they could pass without testing anything.
    ASSERT_DOUBLE_EQ(frame->devicePixelRatioF(), 1.5);
    const QRect available = screen->availableGeometry();
    // frameGeometry() includes the window's title bar and borders, and the available area leaves
    // out panels, so the whole decorated window has to fit, not just its contents.
    EXPECT_TRUE(available.contains(frame->frameGeometry()))
        << "frame " << frame->frameGeometry().width() << "x" << frame->frameGeometry().height() << " screen "
        << available.width() << "x" << available.height();
    // isVisible() stays true for a widget that lies beyond the frame's edge or is cut by it, so
    // its rectangle is also mapped to frame coordinates and must lie wholly within.
    auto inside = [&](QWidget* w) {
        const QRect r(w->mapTo(frame, QPoint(0, 0)), w->size());
        return w->isVisible() && frame->rect().contains(r);
    };
    auto* notice = frame->findChild<QLabel*>("statusNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(inside(notice)) << "the simulation notice";
    for (console::ControlId id : {console::IDC_START, console::IDC_PRJ, console::IDC_EMERGENCY, console::IDC_EXIT,
                                  console::IDC_PASS_TUBE, console::IDC_FAIL_TUBE, console::IDC_LAMP1})
        EXPECT_TRUE(inside(view->Control(id))) << "control " << id;
    if (const char* shots = std::getenv("ZORV_SCREENSHOT_DIR"))
        frame->grab().save(QString::fromUtf8(shots) + "/console-150-percent.png");
}

// Does nothing unless ZORV_SCREENSHOT_DIR is set. The result of save() is not checked, so a
// picture that cannot be written does not fail a test.
void Shoot(QWidget* w, const char* name) {
    if (const char* shots = std::getenv("ZORV_SCREENSHOT_DIR")) w->grab().save(QString::fromUtf8(shots) + "/" + name);
}

// Handling one event can post others, such as a layout request after a resize, so the queue is run
// several times. The fixed count keeps this bounded, and it does not wait for timers.
void Settle() {
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
}


TEST_F(ConsoleTest, At150PercentTheAlarmTraceFitsTheScreenAndOpensAtTheAlarm) {
    Start("[IO]\nDriver=sim\n");
    Ready();
    frame->show();
    Pump();
    line::IoTrace trace;
    std::string why;
    ASSERT_TRUE(line::ReadIoTrace(ZORV_TEST_DATA "/JamAtTheEgress.iotrace", trace, &why)) << why;
    IoTraceView window(frame);
    window.SetTrace(trace, "JamAtTheEgress.iotrace");
    window.show();
    Settle();
    ASSERT_DOUBLE_EQ(window.devicePixelRatioF(), 1.5);
    const QRect available = window.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window.frameGeometry()))
        << "window " << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " screen "
        << available.width() << "x" << available.height();
    const iotrace::Chart* chart = window.Chart();
    const double alarmX = chart->XOf(trace.alarmMs);
    EXPECT_GE(alarmX, chart->PlotLeft());
    EXPECT_LE(alarmX, chart->PlotRight());
    // Inside the window, not only inside the chart's own coordinates.
    const QPoint onWindow = chart->viewport()->mapTo(&window, QPoint(static_cast<int>(alarmX), 0));
    EXPECT_TRUE(window.rect().contains(onWindow));
    Shoot(&window, "alarm-trace-150-percent.png");
}

TEST_F(ConsoleTest, At150PercentTheWorkReportShowsItsColumnsWhole) {
    Start("[CONFIGURATION]\nINTERFACE=512\nPORT=2\n");
    Ready();
    records::CQuery* q = view->Logic().Query();
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 3; ++i) {
        // The three keys differ in device and file but share one date, which must match the day
        // set in the dialog's search below; otherwise the search finds no rows.
        const records::WorkReportKey key{"AT89C51-" + std::to_string(i), "demo-" + std::to_string(i) + ".hex",
                                         "2005/03/10"};
        ASSERT_TRUE(records::InsertWorkReport(*q, key, "1A2B3C4D", "Demo Operator", 100));
        ASSERT_TRUE(records::UpdateWorkReportCounts(*q, key, 1200, 1190, 10, 3725));
    }
    QStringList cut;
    // The start values differ on purpose: if the dialog's callback never runs or stops at its
    // first assertion, -1 against 0 fails the last check, while the empty list of cut cells alone
    // would pass.
    int columns = -1, client = 0;
    // The callback has to be registered before the menu action is triggered, because the modal
    // dialog holds up trigger() until it closes. Results are copied out for the checks that
    // follow.
    WhileModal([&](QWidget* dlg) {
        auto* report = dynamic_cast<records::ui::WorkReportDialog*>(dlg);
        ASSERT_NE(report, nullptr);
        for (const char* name : {"fromDate", "toDate"}) dlg->findChild<QDateEdit*>(name)->setDate(QDate(2005, 3, 10));
        report->OnSearch();
        Settle();
        auto* list = dlg->findChild<QTableWidget*>("reportList");
        EXPECT_EQ(list->rowCount(), 3);
        cut = records::test::CutCells(list);
        columns = records::test::ColumnsWidth(list);
        client = list->viewport()->width();
        Shoot(dlg, "work-report-150-percent.png");
    });
    ASSERT_TRUE(EntryEnabledWhenOpened(frame, console::ID_WORK_REPORT));
    frame->MenuAction(console::ID_WORK_REPORT)->trigger();
    Pump();
    EXPECT_EQ(cut.join("; ").toStdString(), "");
    // Equality rules out both faults of width: a wider sum would need horizontal scrolling, a
    // narrower one would leave an empty strip beside the last column.
    EXPECT_EQ(columns, client);
}

// The state banner and, under it, every alarm's help leave each control its room at 150 %.
TEST_F(ConsoleTest, At150PercentEveryAlarmsHelpFitsUnderTheBanner) {
    ASSERT_TRUE(kScaled);
    Start("[IO]\nDriver=sim\n");
    line.state = LINE_READY;
    Ready();
    ASSERT_EQ(view->Logic().Banner().state, console::MachineState::Ready);
    EXPECT_EQ(LayoutFaults(), "") << "without an alarm";
    auto* cause = view->findChild<QLabel*>("alarmCause");
    ASSERT_NE(cause, nullptr);
    for (const app::AlarmEntry& e : app::AlarmHelp::Catalogue().Entries()) {
        QString logged = e.log;
        // The catalogue holds printf patterns, so sample values stand in for the placeholders:
        // both %d and %02d become 03, and %.2f becomes 20.00.
        logged.replace(QRegularExpression("%[0-9]*d"), "03").replace("%.2f", "20.00").replace("\n", "\r\n");
        line.state = LINE_STOP;
        view->Logic().LogLineKind(logged.toStdString() + "\r\n", LOG_ALARM);
        Pump();
        if (e.log.startsWith("ALM > Program timeout")) continue;  // one device failed; nothing stands
        EXPECT_TRUE(cause->isVisible()) << e.log.toStdString();
        EXPECT_EQ(LayoutFaults(), "") << e.log.toStdString();
        if (const char* shots = std::getenv("ZORV_SCREENSHOT_DIR"); shots && e.log.contains("Device jam"))
            frame->grab().save(QString::fromUtf8(shots) + "/banner-alarm-150-percent.png");
        line.state = LINE_READY;
        // Returning to ready takes the help down again. Without this the next entry's visibility
        // check could pass on the help left by the previous alarm.
        Post(msg::WMU_LINER_READY);
        EXPECT_FALSE(cause->isVisible());
    }
}

TEST_F(ConsoleTest, At150PercentTheProductionWindowFitsTheScreenWithItsShiftPage) {
    ASSERT_TRUE(kScaled);
    Start("[IO]\nDriver=sim\n");
    Ready();
    auto* show = frame->findChild<QAction*>("showProductionWindow");
    ASSERT_NE(show, nullptr);
    show->trigger();
    Pump();
    auto* window = frame->findChild<ProductionWindow*>("productionWindow");
    ASSERT_TRUE(window && window->isVisible());
    const QRect available = window->screen()->availableGeometry();
    // Only the size is compared here, without the window's borders or its position on the screen.
    EXPECT_LE(window->width(), available.width());
    EXPECT_LE(window->height(), available.height());
    // Widgets on a tab page that is not current count as hidden, so the Shift page is brought to
    // the front before its charts are checked for visibility and position.
    window->Pages()->setCurrentWidget(window->Shift());
    Pump();
    for (QWidget* w : std::initializer_list<QWidget*>{window->Shift()->ByLostTime(), window->Shift()->ByCount(),
                                                      window->Shift()->Quarters(), window->Shift()->Pareto()}) {
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        EXPECT_TRUE(w->isVisible() && window->rect().contains(r)) << w->objectName().toStdString();
    }
    if (const char* shots = std::getenv("ZORV_SCREENSHOT_DIR"))
        window->grab().save(QString::fromUtf8(shots) + "/production-shift-150-percent.png");
    window->hide();
}

}  // namespace
