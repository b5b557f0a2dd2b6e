// Pictures of the console as the operator sees it, for the documentation: the form just
// started, and ready in the middle of a run. ZORV_SCREENSHOT_DIR names the folder they
// go to (the working directory when unset).
#include <QPixmap>
#include <cstdlib>

#include "ConsoleFixture.h"
#include "widgets/CProgressBar.h"

namespace {
std::string ShotPath(const char* name) {
    const char* d = std::getenv("ZORV_SCREENSHOT_DIR");
    return (std::filesystem::path(d && *d ? d : ".") / name).string();
}
}  // namespace

class Screenshot : public ConsoleTest {};

TEST_F(Screenshot, ConsoleAtStartAndInARun) {
    Start("[IO]\nDriver=sim\n[CONFIGURATION]\nINTERFACE=512\nTUBE LENGTH=51\n");
    frame->show();
    Pump();
    QPixmap start = frame->grab();
    ASSERT_FALSE(start.isNull());
    EXPECT_EQ(start.width(), 1024);
    EXPECT_EQ(start.height(), 740);
    ASSERT_TRUE(start.save(QString::fromStdString(ShotPath("console-start.png"))));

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
    ASSERT_TRUE(run.save(QString::fromStdString(ShotPath("console.png"))));
}
