// The console at 150 % scaling on the bench PC's 1280 x 1024 screen: the frame fits the
// screen's available area, and the right column and the simulation notice are inside it;
// so does the Production window, with its Shift page.
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <cstdlib>

#include <QAction>
#include <QRadioButton>
#include <QTabWidget>

#include "ConsoleFixture.h"
#include "app/ProductionWindow.h"
#include "app/ShiftCharts.h"
#include "app/console/ConsoleIds.h"

namespace {

// Before the application object exists (this program's only one).
const bool kScaled = [] {
    setenv("QT_SCALE_FACTOR", "1.5", 1);
    return true;
}();

TEST_F(ConsoleTest, At150PercentTheFrameAndItsRightColumnFitTheScreen) {
    ASSERT_TRUE(kScaled);
    Start("[IO]\nDriver=sim\n");
    Ready();
    QScreen* screen = frame->screen();
    ASSERT_NE(screen, nullptr);
    ASSERT_DOUBLE_EQ(frame->devicePixelRatioF(), 1.5);
    const QRect available = screen->availableGeometry();
    EXPECT_TRUE(available.contains(frame->frameGeometry()))
        << "frame " << frame->frameGeometry().width() << "x" << frame->frameGeometry().height() << " screen "
        << available.width() << "x" << available.height();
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
    EXPECT_LE(window->width(), available.width());
    EXPECT_LE(window->height(), available.height());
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
