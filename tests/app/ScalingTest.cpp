// The console at 150 % scaling on the bench PC's 1280 x 1024 screen: the frame fits the
// screen's available area, and the right column and the simulation notice are inside it.
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <cstdlib>

#include <QRegularExpression>

#include "ConsoleFixture.h"
#include "app/AlarmHelp.h"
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
        Post(msg::WMU_LINER_READY);
        EXPECT_FALSE(cause->isVisible());
    }
}

}  // namespace
