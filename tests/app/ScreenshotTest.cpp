// Pictures of the console as the operator sees it, for the documentation: the form just
// started, and ready in the middle of a run. They go to ZORV_SCREENSHOT_DIR, or to a
// temporary folder (Screenshots.h). Each picture is checked for what the operator must see
// in it: the named controls where their geometry says, drawn and not covered, and the
// tube bars' and the progress bar's fill in their colours.
#include <QPixmap>
#include <cstdlib>

#include "../Screenshots.h"
#include "ConsoleFixture.h"
#include "widgets/CProgressBar.h"


class Screenshot : public ConsoleTest {};

TEST_F(Screenshot, ConsoleAtStartAndInARun) {
    Start("[IO]\nDriver=sim\n[CONFIGURATION]\nINTERFACE=512\nTUBE LENGTH=51\n");
    frame->show();
    Pump();
    QPixmap start = frame->grab();
    ASSERT_FALSE(start.isNull());
    EXPECT_EQ(start.width(), 1024);
    EXPECT_EQ(start.height(), 740);
    ASSERT_TRUE(start.save(QString::fromStdString(shots::Path("console-start.png"))));
    const QImage first = start.toImage().convertToFormat(QImage::Format_RGB32);
    for (const char* name : {"CZorvView", "toolBar", "log", "logo", "progress", "linkLed", "socket"})
        shots::ExpectShown(first, *frame, name);

    view->Logic().Member() = {"kim", "1024", "Kim Jae-won", 1};
    view->Logic().SetProgrammerClientPresent(true);
    view->Logic().ShowLinkState();
    Ready();
    view->Logic().ShowProject("AT89C51-rev7");
    view->Logic().ShowDevice("ATMEL AT89C51 [PDIP40]");
    view->Logic().ShowChecksum("0x3F2A1C7E");
    view->Logic().ShowTarget(380);
    view->Logic().ShowCounts(12640, 17);
    view->Logic().SetZifState(ZIF_PROGRAMMING);
    view->Logic().ShowSerialActivity(true);
    Post(msg::WMU_TUBE_CHANGED, 1, 1);
    Post(msg::WMU_TUBE_CHANGED, 2, 1);
    Post(msg::WMU_TUBE_COUNT, 1, 38);
    Post(msg::WMU_TUBE_COUNT, 2, 9);
    Post(msg::WMU_TOWER_LAMP, 1);
    line.state = LINE_RUN;
    view->Logic().BeginRun();
    view->Logic().SetRunStart(platform::NowMs() - (2 * 3600 + 17 * 60 + 42) * 1000u);
    view->ProgressBar()->SetPos(45);
    const char* lines[] = {
        "LOG > Startup Kolvar...\r\n",
        "LOG > Dialog Tube(51, 380) is opened.\r\n",
        "LOG > Dialog Tube(51, 380) is closed.\r\n",
        "ZIF > Programming... OK(3.42sec)\r\n\r\n",
    };
    for (const char* l : lines) view->Logic().LogLine(l);
    view->Logic().LogLineKind("ALM > ZIF defected : 03\r\n\r\n", 4);
    view->Logic().LogLineKind("ALM > Remote communication failure!\r\n", 1);
    view->Logic().LogLine("LOG > Cycle End UnChecked.\r\n");
    clock->Advance(250);
    Pump();
    QPixmap run = frame->grab();
    ASSERT_TRUE(run.save(QString::fromStdString(shots::Path("console.png"))));
    const QImage shot = run.toImage().convertToFormat(QImage::Format_RGB32);
    for (const char* name : {"toolBar", "log", "logo", "progress", "linkLed", "activityLed", "socket", "passTube",
                             "failTube", "statusNotice"})
        shots::ExpectShown(shot, *frame, name);

    // The pass tube holds 38 of 51 in green, the fail tube 9 of 51 in red, each filled
    // from the bottom: the fill's colour lies in the lower part of the bar, not at its top.
    struct Tube {
        const char* name;
        int count;
        QColor fill;
    } tubes[] = {{"passTube", 38, QColor(100, 175, 0)}, {"failTube", 9, QColor(200, 30, 30)}};
    for (const Tube& t : tubes) {
        const QWidget* bar = frame->findChild<QWidget*>(t.name);
        ASSERT_NE(bar, nullptr) << t.name;
        const QRect area = shots::AreaIn(*frame, *bar);
        const int filled = area.height() * t.count / 51;
        const QRect top(area.left(), area.top(), area.width(), area.height() - filled - 2);
        const QRect bottom(area.left(), area.bottom() - filled + 3, area.width(), filled - 3);
        EXPECT_GT(shots::PixelsNear(shot, bottom, t.fill), bottom.width() * bottom.height() / 2) << t.name;
        EXPECT_EQ(shots::PixelsNear(shot, top, t.fill), 0) << t.name << " above its count";
    }
    // The programming bar at 45 %: its left part filled, its right part white.
    const QRect bar = shots::AreaIn(*frame, *view->ProgressBar());
    const QRect left(bar.left() + 1, bar.top() + 1, bar.width() * 40 / 100, bar.height() - 2);
    const QRect right(bar.left() + bar.width() * 50 / 100, bar.top() + 1, bar.width() * 50 / 100 - 1, bar.height() - 2);
    EXPECT_LT(shots::PixelsNear(shot, left, Qt::white, 4), left.width() * left.height() / 3) << "filled";
    EXPECT_GT(shots::PixelsNear(shot, right, Qt::white, 4), right.width() * right.height() / 2) << "empty";
}
