#include <gtest/gtest.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <memory>

#include "common/DailyLog.h"
#include "widgets/CRichViewInform.h"
#include "TestApp.h"

namespace fs = std::filesystem;

namespace {
QApplication& App() { return TestApp(); }

std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The character format at a position of the view's text.
QTextCharFormat FormatAt(QTextEdit& box, int pos) {
    QTextCursor c(box.document());
    c.setPosition(pos);
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    return c.charFormat();
}

class LogView : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // Parameterised tests are named "Name/0": one folder, not a folder inside another.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = fs::temp_directory_path() / ("zlog-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        dailylog::SetBaseFolder(dir.string());
        std::tm day{};
        day.tm_year = 2005 - 1900;
        day.tm_mon = 2;
        day.tm_mday = 14;
        dailylog::SetDateOverride(&day);
        boxPtr = std::make_unique<QTextEdit>();
        view.Attach(boxPtr.get());
    }
    void TearDown() override {
        dailylog::SetDateOverride(nullptr);
        dailylog::SetBaseFolder(".");
        fs::remove_all(dir);
    }
    fs::path dir;
    std::unique_ptr<QTextEdit> boxPtr;
    QTextEdit& box() { return *boxPtr; }
    CRichViewInform view;
};
}  // namespace

struct KindCase {
    LogKind kind;
    QColor color;
    bool underline;
};

class LogViewKinds : public LogView, public ::testing::WithParamInterface<KindCase> {};

TEST_P(LogViewKinds, KindChoosesColourAndUnderline) {
    view.AppendText("ALM > first\r\n", 1);  // the text before must not leak into the next
    int start = box().document()->characterCount() - 1;
    view.AppendText("text\r\n", GetParam().kind);
    QTextCharFormat f = FormatAt(box(), start);
    EXPECT_EQ(f.foreground().color(), GetParam().color);
    EXPECT_EQ(f.fontUnderline(), GetParam().underline);
    EXPECT_EQ(f.fontPointSize(), 10);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LogViewKinds,
                         ::testing::Values(KindCase{0, QColor(20, 20, 20), false},
                                           KindCase{1, QColor(170, 0, 0), true},
                                           KindCase{2, QColor(200, 200, 0), false},
                                           KindCase{3, QColor(20, 20, 20), false},
                                           KindCase{4, QColor(200, 0, 100), false},
                                           KindCase{5, QColor(200, 100, 0), false},
                                           KindCase{6, QColor(0, 100, 0), false},
                                           KindCase{9, QColor(20, 20, 20), false}));

TEST_F(LogView, AddsNothingAndContinuesLinesWithoutLineFeed) {
    view.AppendText("LOG > Initial I/O.", 3);
    view.AppendText(".", 3);
    view.AppendText(" OK\r\n", 3);
    EXPECT_EQ(box().toPlainText().toStdString(), "LOG > Initial I/O.. OK\n");
    view.AppendText("ZIF > Programming... OK(1.25sec)\r\n\r\n", 0);
    EXPECT_EQ(view.LineCount(), 4) << "result lines leave an empty line behind them";
}

TEST_F(LogView, AlarmAfterAlarmIsUnderlinedLogAfterAlarmIsNot) {
    view.AppendText("ALM > a\r\n", 1);
    int second = box().document()->characterCount() - 1;
    view.AppendText("ALM > b\r\n", 1);
    int third = box().document()->characterCount() - 1;
    view.AppendText("LOG > c\r\n", 3);
    EXPECT_TRUE(FormatAt(box(), second).fontUnderline());
    EXPECT_FALSE(FormatAt(box(), third).fontUnderline());
}

TEST_F(LogView, LineLimitSavesToTheDailyLogThenClears) {
    for (int i = 0; i < 999; ++i) view.AppendText("line " + std::to_string(i) + "\r\n", 0);
    EXPECT_EQ(view.LineCount(), 1000);
    EXPECT_FALSE(fs::exists(dir / "logs" / "PGM-20050314.txt"));
    view.AppendText("first of the new view\r\n", 0);
    EXPECT_EQ(box().toPlainText().toStdString(), "first of the new view\n");
    std::string saved = ReadFile(dir / "logs" / "PGM-20050314.txt");
    EXPECT_EQ(saved.rfind("line 0\r\nline 1\r\n", 0), 0u);
    EXPECT_NE(saved.find("line 998\r\n"), std::string::npos);
    EXPECT_EQ(saved.size(), saved.find("line 998\r\n") + 10);
}

TEST_F(LogView, TwoSavesOnOneDayAppendToTheSameFile) {
    view.AppendText("one\r\n", 0);
    EXPECT_EQ(view.SaveToDailyLog(), 1);
    view.ClearText();
    view.AppendText("two\r\n", 0);
    EXPECT_EQ(view.SaveToDailyLog(), 1);
    EXPECT_EQ(ReadFile(dir / "logs" / "PGM-20050314.txt"), "one\r\ntwo\r\n");
    std::tm next{};
    next.tm_year = 2005 - 1900;
    next.tm_mon = 2;
    next.tm_mday = 15;
    dailylog::SetDateOverride(&next);
    EXPECT_EQ(view.SaveToDailyLog(), 1);
    EXPECT_EQ(ReadFile(dir / "logs" / "PGM-20050315.txt"), "two\r\n");
}

TEST_F(LogView, AFileNamedLogsLosesTheOutputButTheViewStillClears) {
    std::ofstream(dir / "logs") << "not a folder";
    for (int i = 0; i < 1000; ++i) view.AppendText("x\r\n", 0);
    EXPECT_EQ(view.LineCount(), 2);  // "x" and the empty line after it
    EXPECT_TRUE(fs::is_regular_file(dir / "logs"));
    EXPECT_EQ(ReadFile(dir / "logs"), "not a folder");
}

TEST_F(LogView, RefusedStatementGoesToTheDataLogWithCrLf) {
    WriteDataLog("eMEMBER", "insert into member values (?)");
    WriteDataLog("eMEMBER", "delete from member");
    EXPECT_EQ(ReadFile(dir / "data" / "eMEMBER-2005-03-14.txt"),
              "insert into member values (?)\r\ndelete from member\r\n");
    EXPECT_FALSE(fs::exists(dir / "data" / "eDATAPAGE-2005-03-14.txt"));
}
