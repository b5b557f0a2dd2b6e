#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>

#include "../SmallTmpfs.h"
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

// --- The console's view writes each line to the day's file as it is shown ---------------

namespace {
// Texts of every shape the producers append: result lines with an empty line after them,
// a line continued without a line feed, lone CR and LF, a non-breaking space, Korean text.
const std::vector<std::string> kMixedTexts = {
    "LOG > Initial I/O.",
    ". OK\r\n",
    "ZIF > Programming... OK(1.25sec)\r\n\r\n",
    "ALM > ZIF defected : 03\r\n\r\n",
    "lone LF\nlone CR\rend\r\n",
    "nbsp\xC2\xA0here\r\n",
    "SQLSTATE : HY000, 진단정보 : database is locked\r\n",
};

LogKind KindOf(size_t i) { return static_cast<LogKind>(i % 7); }

// Feeds the texts round after round to a fresh view until it has been cleared at its
// limit once and holds some lines again, then saves it as the console does at exit.
void FeedAndExit(bool writeThrough) {
    QTextEdit box;
    CRichViewInform v;
    v.Attach(&box);
    v.SetWriteThrough(writeThrough);
    for (size_t i = 0; i < 1300; ++i) v.AppendText(kMixedTexts[i % kMixedTexts.size()], KindOf(i));
    v.SaveToDailyLog();
}
}  // namespace

TEST_F(LogView, WriteThroughLeavesTheSameFileAsSavingAtTheLimitAndAtExit) {
    fs::create_directories(dir / "saved");
    fs::create_directories(dir / "through");
    dailylog::SetBaseFolder((dir / "saved").string());
    FeedAndExit(false);
    dailylog::SetBaseFolder((dir / "through").string());
    FeedAndExit(true);
    const std::string saved = ReadFile(dir / "saved" / "logs" / "PGM-20050314.txt");
    const std::string through = ReadFile(dir / "through" / "logs" / "PGM-20050314.txt");
    ASSERT_GT(saved.size(), 10000u);
    EXPECT_EQ(through, saved);
}

TEST_F(LogView, EveryShownLineIsInTheFileWithoutASave) {
    std::string expected;
    {
        QTextEdit b;
        CRichViewInform v;
        v.Attach(&b);
        v.SetWriteThrough(true);
        for (size_t i = 0; i < kMixedTexts.size(); ++i) {
            v.AppendText(kMixedTexts[i], KindOf(i));
            // What the view would save now is already in the file, line by line.
            QString plain = b.toPlainText();
            plain.replace("\n", "\r\n");
            expected = plain.replace(QChar::Nbsp, ' ').toStdString();
            ASSERT_EQ(ReadFile(dir / "logs" / "PGM-20050314.txt"), expected) << "after text " << i;
        }
    }  // the view and its box go without SaveToDailyLog, as in a crash
    EXPECT_EQ(ReadFile(dir / "logs" / "PGM-20050314.txt"), expected);
}

TEST_F(LogView, EachLineGoesToTheFileOfTheDayItIsShown) {
    view.SetWriteThrough(true);
    view.AppendText("before midnight\r\n", 0);
    std::tm next{};
    next.tm_year = 2005 - 1900;
    next.tm_mon = 2;
    next.tm_mday = 15;
    dailylog::SetDateOverride(&next);
    view.AppendText("after midnight\r\n", 1);
    EXPECT_EQ(view.SaveToDailyLog(), 1);  // at exit: nothing left to write
    EXPECT_EQ(ReadFile(dir / "logs" / "PGM-20050314.txt"), "before midnight\r\n");
    EXPECT_EQ(ReadFile(dir / "logs" / "PGM-20050315.txt"), "after midnight\r\n");
}

TEST_F(LogView, ALineThatCouldNotBeWrittenFollowsWithTheNext) {
    view.SetWriteThrough(true);
    std::ofstream(dir / "logs") << "not a folder";  // the file cannot be opened
    view.AppendText("kept\r\n", 0);
    fs::remove(dir / "logs");
    view.AppendText("next\r\n", 0);
    EXPECT_EQ(ReadFile(dir / "logs" / "PGM-20050314.txt"), "kept\r\nnext\r\n");
}

// A process killed outright keeps every line it has shown.
TEST_F(LogView, AKilledProcessKeepsEveryShownLine) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        view.SetWriteThrough(true);
        for (int i = 0; i < 50; ++i) view.AppendText("line " + std::to_string(i) + "\r\n", KindOf(i));
        const char byte = 1;
        (void)!write(ready[1], &byte, 1);
        for (;;) pause();  // until killed
    }
    close(ready[1]);
    char byte = 0;
    const ssize_t got = read(ready[0], &byte, 1);  // the child writes one byte, or dies
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(got, 1);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string expected;
    for (int i = 0; i < 50; ++i) expected += "line " + std::to_string(i) + "\r\n";
    EXPECT_EQ(ReadFile(dir / "logs" / "PGM-20050314.txt"), expected);
}

// --- A full disk ----------------------------------------------------------------------

namespace {
// The view's text as the program log holds it.
std::string AsInFile(QTextEdit& b) {
    QString plain = b.toPlainText();
    plain.replace("\n", "\r\n");
    return plain.toStdString();
}
int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}
// Longer than the room left in the file's last page, so that the write runs out of space
// part way.
const std::string kLongLine = "LOG > " + std::string(5000, 'x') + "\r\n";
}  // namespace

class FullDisk : public LogView {
protected:
    void SetUp() override {
        LogView::SetUp();
        if (!tmp.Mounted()) return;
        dailylog::SetBaseFolder(tmp.Dir());
        file = fs::path(tmp.Dir()) / "logs" / "PGM-20050314.txt";
    }
    void FreeSpace() { fs::remove(fs::path(tmp.Dir()) / "filler"); }
    SmallTmpfs tmp{"64k"};
    fs::path file;
};

TEST_F(FullDisk, TheConsolesViewSaysSoOnceAndItsLinesFollowWholeWhenThereIsRoom) {
    SKIP_UNLESS_MOUNTED(tmp);
    view.SetWriteThrough(true);
    std::vector<std::string> tapped;  // an unattended run shows the notes in its terminal
    view.SetNoteTap([&](const std::string& text) { tapped.push_back(text); });
    view.AppendText("LOG > first\r\n", 0);
    ASSERT_TRUE(tmp.Fill());
    view.AppendText(kLongLine, 0);
    view.AppendText("LOG > second\r\n", 0);
    // Nothing of a text that did not fit is in the file: no half line to run into.
    EXPECT_EQ(ReadFile(file), "LOG > first\r\n");
    const std::string shown = box().toPlainText().toStdString();
    EXPECT_EQ(CountOf(shown, "ERR > Log file "), 1) << shown;
    EXPECT_NE(shown.find("logs/PGM-20050314.txt not written (No space left on device)"), std::string::npos) << shown;

    FreeSpace();
    view.AppendText("LOG > third\r\n", 0);
    EXPECT_NE(box().toPlainText().toStdString().find("written again."), std::string::npos);
    ASSERT_EQ(tapped.size(), 2u);
    EXPECT_EQ(tapped[0],
              "ERR > Log file " + file.string() + " not written (No space left on device); its lines wait here until it can be.\r\n");
    EXPECT_EQ(tapped[1], "LOG > Log file " + file.string() + " written again.\r\n");
    // Every line shown, the note included, is in the file, whole and in order.
    EXPECT_EQ(ReadFile(file), AsInFile(box()));
}

TEST_F(FullDisk, ARunKilledWhileTheDiskIsFullLeavesNoHalfLineForTheNextRun) {
    SKIP_UNLESS_MOUNTED(tmp);
    {
        QTextEdit b;
        CRichViewInform v;
        v.Attach(&b);
        v.SetWriteThrough(true);
        v.AppendText("LOG > first\r\n", 0);
        ASSERT_TRUE(tmp.Fill());
        v.AppendText(kLongLine, 0);
    }  // gone without a save, as in a kill
    FreeSpace();
    view.SetWriteThrough(true);
    view.AppendText("LOG > next run\r\n", 0);
    EXPECT_EQ(ReadFile(file), "LOG > first\r\nLOG > next run\r\n");
}

TEST_F(FullDisk, ASaveAtTheLineLimitThatFailsIsReportedAndTheNextSaveStartsOnItsOwnLine) {
    SKIP_UNLESS_MOUNTED(tmp);
    view.AppendText("one\r\n", 0);
    ASSERT_EQ(view.SaveToDailyLog(), 1);
    view.ClearText();
    ASSERT_TRUE(tmp.Fill());
    for (int i = 0; i < 999; ++i) view.AppendText("line " + std::to_string(i) + "\r\n", 0);
    view.AppendText("first of the new view\r\n", 0);
    EXPECT_EQ(ReadFile(file), "one\r\n");
    const std::string shown = box().toPlainText().toStdString();
    EXPECT_EQ(shown.rfind("first of the new view\nERR > Log file ", 0), 0u) << shown;
    EXPECT_NE(shown.find("lines shown before this one are missing from it."), std::string::npos) << shown;

    FreeSpace();
    ASSERT_EQ(view.SaveToDailyLog(), 1);
    EXPECT_EQ(ReadFile(file), "one\r\n" + AsInFile(box()));
}

// A last line that an earlier run left unfinished (killed in the middle of a write) is
// ended before the next text, in both daily file families.
TEST_F(LogView, AnUnfinishedLastLineOfAnEarlierRunIsEndedBeforeTheNextText) {
    fs::create_directories(dir / "logs");
    fs::create_directories(dir / "data");
    std::ofstream(dir / "logs" / "PGM-20050314.txt", std::ios::binary) << "LOG > cut sh";
    std::ofstream(dir / "data" / "eMEMBER-2005-03-14.txt", std::ios::binary) << "insert into mem";
    view.SetWriteThrough(true);
    view.AppendText("LOG > Initial I/O.", 0);
    view.AppendText(". OK\r\n", 0);  // this program's own open line is continued
    WriteDataLog("eMEMBER", "delete from member");
    EXPECT_EQ(ReadFile(dir / "logs" / "PGM-20050314.txt"), "LOG > cut sh\r\nLOG > Initial I/O.. OK\r\n");
    EXPECT_EQ(ReadFile(dir / "data" / "eMEMBER-2005-03-14.txt"), "insert into mem\r\ndelete from member\r\n");
}

// --- The newest line stays in sight ----------------------------------------------------

TEST_F(LogView, TheNewestLineIsVisibleAfterEveryAppend) {
    box().resize(500, 220);
    box().setFont(QFont("DejaVu Sans", 8));  // the widget's lines lower than the document's
    box().show();
    for (size_t i = 0; i < 120; ++i) {
        view.AppendText(kMixedTexts[i % kMixedTexts.size()], KindOf(i));
        if (kMixedTexts[i % kMixedTexts.size()].back() != '\n') continue;
        QTextCursor end(box().document());
        end.movePosition(QTextCursor::End);
        end.movePosition(QTextCursor::PreviousCharacter);  // the last shown line, not the empty one
        const QRect r = box().cursorRect(end);
        ASSERT_TRUE(box().viewport()->rect().contains(r)) << "after text " << i << ": " << r.y();
    }
}

// An append leaves the lines already shown as they are: neither laid out nor drawn again,
// however many there are. (Setting the document's font at every append did both.)
TEST_F(LogView, AnAppendLaysOutAndRedrawsOnlyTheNewText) {
    box().resize(500, 220);
    box().show();
    for (size_t i = 0; i < 300; ++i) view.AppendText(kMixedTexts[i % kMixedTexts.size()], KindOf(i));
    view.AppendText("LOG > the last line before\r\n", 0);
    QTextDocument* doc = box().document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    // The new text goes where the empty last line is now.
    const qreal top = layout->blockBoundingRect(doc->lastBlock()).top();
    ASSERT_GT(top, 1000.0);
    std::vector<QRectF> updates;
    const QMetaObject::Connection watch =
        QObject::connect(layout, &QAbstractTextDocumentLayout::update, [&](const QRectF& r) { updates.push_back(r); });
    view.AppendText("ZIF > Insertion.\r\n", 0);
    view.AppendText("ALM > Program timeout : 20.00(sec).\r\n\r\n", 1);
    QObject::disconnect(watch);
    for (const QRectF& r : updates) EXPECT_GE(r.top(), top - 1.0) << "an append redrew from " << r.top();
}
