// The Exit button: a warning only while the handler runs; otherwise a confirmation whose
// Cancel leaves everything as it was.
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

#include "ConsoleFixture.h"
#include "app/console/ProgrammingCycle.h"
#include "app/console/ConsoleIds.h"
#include "common/Types.h"
#include "widgets/MessageBox.h"

namespace {

class ExitTest : public ConsoleTest {
protected:
    struct Box {
        std::string caption, text;
    };
    void SetUp() override {
        ConsoleTest::SetUp();
        ui::SetAnswerHook([this](const std::string& text, const std::string& caption) {
            boxes.push_back({caption, text});
            return answer;
        });
    }
    void ClickExit() {
        QTest::mouseClick(Ctl<QPushButton>(console::IDC_EXIT), Qt::LeftButton);
        Pump();
    }
    std::vector<Box> boxes;
    ui::Answer answer = ui::Answer::Cancel;
};

TEST_F(ExitTest, WhileTheHandlerRunsOnlyTheWarningShows) {
    Start();
    Ready();
    line.state = LINE_RUN;
    ClickExit();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ZorvCons");
    EXPECT_EQ(boxes[0].text, "Handler is running!\n\nPlaese step the handler after this button       \n");
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(ExitTest, CancelLeavesEverythingAsItWas) {
    Start();
    Ready();
    line.state = LINE_READY;
    const std::string before = LogText();
    ClickExit();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "EXIT");
    EXPECT_EQ(boxes[0].text, "Do you close the program?         \n\n");
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(LogText(), before);
}

// The picture that replaces "E&xit" keeps its mnemonic: Alt+X presses Exit.
TEST_F(ExitTest, AltXPressesExitAlsoWhenTheButtonShowsItsPicture) {
    Start();
    Ready();
    line.state = LINE_READY;
    auto* exit = Ctl<QPushButton>(console::IDC_EXIT);
    ASSERT_TRUE(exit->text().isEmpty()) << "the picture has replaced the text";
    EXPECT_EQ(exit->accessibleName(), QString("Exit"));
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame, Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(exit->isDown()) << "the shortcut presses the button";
    // The press is animated: the click follows on Qt's own short timer.
    for (int i = 0; i < 100 && boxes.empty(); ++i) {
        QTest::qWait(10);
        Pump();
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "EXIT");
}

// The end (after Exit's OK the window is destroyed) while the records database is locked by
// another program: the work report cannot be written, and the box says that the counts are
// kept for the next start. (The window is destroyed here without the Exit command, whose
// OK would also end the test program's event loop.)
TEST_F(ExitTest, WithTheDatabaseLockedTheBoxSaysTheCountsAreKeptForTheNextStart) {
    Start();
    Ready();
    line.state = LINE_READY;
    ConsoleLogic& logic = view->Logic();
    ASSERT_TRUE(logic.Journal().IsOpen()) << LogText();
    logic.Running().options |= OPT_REMOTE_LINK;
    logic.OnDeviceReported("KV24C16");
    logic.Project() = {true, "A123", "KV24C16", "1FE0", "A123.eprj"};
    ASSERT_TRUE(logic.OpenWorkReportRow());
    logic.SetZifState(ZIF_PROGRAMMING);
    logic.Cycle().OnOperationResult(true, "oprGood");
    for (int i = 0; i < 100 && logic.Journal().Pending() > 0; ++i) {
        clock->Settle();
        Pump();
    }
    ASSERT_EQ(logic.Day().pass, 1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "ws" / "DB" / "ZorvCons.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    answer = ui::Answer::Ok;
    app.reset();  // the window's destruction writes the work report
    frame = nullptr;
    view = nullptr;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ZorvCons");
    EXPECT_EQ(boxes[0].text, CZorvView::kCountsKeptText);
}

}  // namespace

namespace {

// The console goes with the application's end, before its frame: the frame is still whole
// (still a CMainFrame) while the console's release order runs and detaches from it.
TEST_F(ConsoleTest, TheConsoleIsReleasedWhileItsFrameIsWhole) {
    Start();
    bool released = false, frameWhole = false;
    QWidget* frameWidget = frame;
    QObject::connect(view, &QObject::destroyed, [&] {
        released = true;
        frameWhole = dynamic_cast<CMainFrame*>(frameWidget) != nullptr;
    });
    app.reset();
    frame = nullptr;
    view = nullptr;
    EXPECT_TRUE(released);
    EXPECT_TRUE(frameWhole);
}

}  // namespace
