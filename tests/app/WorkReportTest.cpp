// The work report row of the day on a real SQLite database: read or created when a work
// project is applied, written at pauses, run ends and exit, moved on at the change of day.
#include <gtest/gtest.h>

#include <chrono>

#include "../records/OwnPostgres.h"
#include "WorkTestSupport.h"
#include "records/Statements.h"

namespace fs = std::filesystem;
using namespace worktest;
using console::CivilTime;

namespace {

class WorkReportTest : public ConsoleLogicTest {
protected:
    void SetUp() override {
        ConsoleLogicTest::SetUp();
        UseDatabase();
    }
    TestDialog Dialog(const std::string& project = "A123") {
        TestDialog d;
        d.folder = (dir / "ws" / project).string();
        fs::create_directories(d.folder);
        d.items = {{"f1.hex", false}, {"f2.hex", false}};
        return d;
    }
    // A run begins now, as Start does it (run start := the program clock).
    void BeginRun() {
        logic->SetRunStart(platform::NowMs());
        line.state = LINE_RUN;
    }
    void Pause() {
        line.state = LINE_STOP;
        logic->UpdateWorkReport();
    }
    void RunEnded() {
        line.state = LINE_READY;
        queue->Post(logic.get(), msg::WMU_RUN_ENDED);
        Pump();
    }
    void Seconds(int s) { clock->Advance(int64_t{s} * 1000); }
};

TEST_F(WorkReportTest, ApplyCreatesTodaysRowAtZero) {
    LinkWithDevice();
    Seconds(7);
    ASSERT_EQ(Apply(Dialog()), 1);
    const ReportRow r = Row("KV24C16", "A123.eprj", "2024/05/14");
    EXPECT_EQ(r.total, 0);
    EXPECT_EQ(r.pass, 0);
    EXPECT_EQ(r.times, 0);
    EXPECT_EQ(r.worker, "Kim Minsu");
    EXPECT_EQ(r.chksum, "1FE0");
    EXPECT_EQ(form.Field(console::IDC_SUCCESS), "0");
    EXPECT_EQ(logic->Day().day, 14);
}

TEST_F(WorkReportTest, TodaysRowIsFoundAndContinued) {
    LinkWithDevice();
    records::InsertWorkReport(*query, {"KV24C16", "A123.eprj", "2024/05/14"}, "1FE0", "Lee", 0);
    records::UpdateWorkReportCounts(*query, {"KV24C16", "A123.eprj", "2024/05/14"}, 7, 5, 2, 600);
    Apply(Dialog());
    EXPECT_EQ(form.Field(console::IDC_SUCCESS), "5");
    EXPECT_EQ(form.Field(console::IDC_FAILURE), "2");
    EXPECT_EQ(RowCount(), 1);

    BeginRun();
    Result(true);
    Result(false);
    Seconds(90);
    Pause();
    const ReportRow r = Row("KV24C16", "A123.eprj", "2024/05/14");
    EXPECT_EQ(r.pass, 6);
    EXPECT_EQ(r.fail, 3);
    EXPECT_EQ(r.total, 9);
    EXPECT_EQ(r.times, 690);
    EXPECT_EQ(r.worker, "Lee");  // the row keeps who created it
}

TEST_F(WorkReportTest, ApplyBeforeADeviceIsKnownChangesNothing) {
    logic->Running().options |= OPT_REMOTE_LINK;
    logic->Day().pass = 3;
    logic->ShowCounts(3, 0);
    Apply(Dialog());
    ASSERT_FALSE(form.log.empty());
    bool found = false;
    for (const auto& e : form.log)
        if (e.text == "ERR > Unknow device or filename!\r\n") found = e.kind == LOG_ERROR;
    EXPECT_TRUE(found);
    EXPECT_EQ(form.Field(console::IDC_SUCCESS), "3");
    EXPECT_EQ(logic->Day().pass, 3);
    EXPECT_EQ(RowCount(), 0);
}

TEST_F(WorkReportTest, APauseBeforeAnyResultWritesNothing) {
    LinkWithDevice();
    records::InsertWorkReport(*query, {"KV24C16", "A123.eprj", "2024/05/14"}, "1FE0", "Lee", 0);
    records::UpdateWorkReportCounts(*query, {"KV24C16", "A123.eprj", "2024/05/14"}, 4, 4, 0, 100);
    Apply(Dialog());
    BeginRun();
    Seconds(60);
    Pause();
    RunEnded();
    const ReportRow r = Row("KV24C16", "A123.eprj", "2024/05/14");
    EXPECT_EQ(r.pass, 4);
    EXPECT_EQ(r.times, 100);
    EXPECT_TRUE(DataLogLines().empty());
}

// times holds the working seconds of the row: each update adds only what it has not
// counted yet; the time between runs counts nothing.
TEST_F(WorkReportTest, WorkingSecondsAreCountedOnce) {
    LinkWithDevice();
    Apply(Dialog());
    struct Step {
        const char* what;
        int seconds;  // before the step
        char action;  // 'b' begin run, 'r' result, 'p' pause, 'g' go on, 'e' run ended, 'x' exit
        int times;    // the row's times after the step, -1 unchecked
    } steps[] = {
        {"run begins", 0, 'b', 0},     {"a result", 10, 'r', 0},     {"pause", 20, 'p', 30},
        {"pause again", 5, 'p', 35},   {"go on", 15, 'g', 35},       {"run ends", 30, 'e', 80},
        {"exit much later", 500, 'x', 80}, {"next run", 100, 'b', 80}, {"its end", 40, 'e', 120},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Seconds(s.seconds);
        switch (s.action) {
            case 'b': BeginRun(); break;
            case 'r': Result(true); break;
            case 'p': Pause(); break;
            case 'g': line.state = LINE_RUN; break;
            case 'e': RunEnded(); break;
            case 'x': logic->UpdateWorkReport(); break;
        }
        EXPECT_EQ(Row("KV24C16", "A123.eprj", "2024/05/14").times, s.times);
    }
    // Part seconds are carried to the next update, not lost at each one.
    BeginRun();
    for (int i = 0; i < 4; ++i) {
        clock->Advance(1500);
        Pause();
    }
    EXPECT_EQ(Row("KV24C16", "A123.eprj", "2024/05/14").times, 126);
}

// The first result after midnight writes yesterday's row with the counts so far and
// starts today's at zero; the target and the work clock go on.
TEST_F(WorkReportTest, TheFirstResultOfANewDayMovesToTodaysRow) {
    struct Case {
        const char* what;
        CivilTime before;
        std::string oldDate, newDate;
    } cases[] = {
        {"midnight", {2024, 5, 14, 23, 59, 30}, "2024/05/14", "2024/05/15"},
        {"a new month", {2024, 1, 31, 23, 59, 30}, "2024/01/31", "2024/02/01"},
        {"a new year", {2023, 12, 31, 23, 59, 30}, "2023/12/31", "2024/01/01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dates->Set(c.before);
        LinkWithDevice();
        Apply(Dialog());
        logic->ShowTarget(20);
        BeginRun();
        const uint32_t runStart = logic->RunStart();
        Result(true);
        Result(true);
        Result(false);
        Seconds(10);
        Pause();  // 23:59:40, still the old day
        line.state = LINE_RUN;
        Seconds(30);  // 00:00:10
        Result(true);
        const ReportRow old = Row("KV24C16", "A123.eprj", c.oldDate);
        EXPECT_EQ(old.pass, 3);
        EXPECT_EQ(old.fail, 1);
        EXPECT_EQ(old.times, 40);
        const ReportRow today = Row("KV24C16", "A123.eprj", c.newDate);
        EXPECT_EQ(today.total, 0);
        EXPECT_EQ(today.times, 0);
        EXPECT_EQ(logic->Day().pass, 0);
        EXPECT_EQ(form.Field(console::IDC_SUCCESS), "0");
        EXPECT_EQ(form.Field(console::IDC_TARGET), "20");
        EXPECT_EQ(logic->RunStart(), runStart);

        Result(true);
        Seconds(5);
        Pause();
        EXPECT_EQ(Row("KV24C16", "A123.eprj", c.newDate).pass, 1);
        EXPECT_EQ(Row("KV24C16", "A123.eprj", c.newDate).times, 5);
        EXPECT_EQ(Row("KV24C16", "A123.eprj", c.oldDate).pass, 3);
        RunEnded();
    }
}

// A refused statement goes to the data log; the update is tried five times in all.
TEST_F(WorkReportTest, ARefusedUpdateIsTriedFiveTimes) {
    LinkWithDevice();
    Apply(Dialog());
    BeginRun();
    Result(true);
    ASSERT_EQ(query->Execute("DROP TABLE work_report"), 1);
    Pause();
    const std::vector<std::string> lines = DataLogLines();
    ASSERT_EQ(lines.size(), 5u);
    for (const std::string& l : lines) EXPECT_NE(l.find("work_report"), std::string::npos) << l;
    EXPECT_EQ(logic->Day().pass, 1);  // the record keeps its counts
}

// With the serial link alone no statement on work_report runs at all: a database without
// the table would log every one of them.
TEST_F(WorkReportTest, TheSerialLinkAloneRunsNoStatement) {
    ASSERT_EQ(query->Execute("DROP TABLE work_report"), 1);
    logic->OnDeviceReported("KV24C16");  // as if the remote link had been in use before
    Apply(Dialog());
    BeginRun();
    Result(true);
    Pause();
    RunEnded();
    logic->UpdateWorkReport();
    dates->Set({2024, 5, 15, 0, 0, 1});
    Result(true);
    EXPECT_TRUE(DataLogLines().empty());
    EXPECT_EQ(form.LogText().find("ERR > "), std::string::npos);

    logic->Running().options |= OPT_REMOTE_LINK;  // the same with the link: refused and logged
    logic->UpdateWorkReport();
    EXPECT_FALSE(DataLogLines().empty());
}

TEST_F(WorkReportTest, ADeviceNameWithAQuoteIsStoredLikeAnyOther) {
    LinkWithDevice("KV'24");
    Apply(Dialog("O'Brien"));
    BeginRun();
    Result(true);
    Pause();
    EXPECT_EQ(Row("KV'24", "O'Brien.eprj", "2024/05/14").pass, 1);
}

// --- During a run ------------------------------------------------------------------------

class WorkReportRunTest : public WorkReportTest {
protected:
    // The run begins as Start begins it: run start and the cycle timer.
    void StartRun() {
        line.state = LINE_RUN;
        logic->BeginRun();
    }
    // The simulated clock moves on by whole cycle timer ticks, each handled.
    void Run(int ms) {
        for (int t = 0; t < ms; t += ConsoleLogic::kCyclePeriodMs) {
            clock->Advance(ConsoleLogic::kCyclePeriodMs);
            Pump();
        }
    }
    ReportRow Today() { return Row("KV24C16", "A123.eprj", "2024/05/14"); }
    const std::string kBehindLine = "ERR > Work report not written, it is tried again.\r\n";
};

// A crash in a run loses at most the last half minute: the row follows the counts while
// devices are under way, and each write adds only the seconds it has not counted yet.
TEST_F(WorkReportRunTest, TheRowFollowsTheCountsDuringARun) {
    LinkWithDevice();
    Apply(Dialog());
    StartRun();
    Run(2000);
    Result(true);
    Result(false);
    Run(27000);
    EXPECT_EQ(Today().total, 0) << "not yet: half a minute has not passed";
    Run(1000);
    ReportRow r = Today();
    EXPECT_EQ(r.pass, 1);
    EXPECT_EQ(r.fail, 1);
    EXPECT_EQ(r.times, 30);

    Run(60000);  // no result: nothing to write
    EXPECT_EQ(Today().times, 30);
    Result(true);  // long after the last write: written at the next tick
    Run(250);
    EXPECT_EQ(Today().pass, 2);
    EXPECT_EQ(Today().times, 90);
    Result(true);
    Run(29000);
    EXPECT_EQ(Today().pass, 2) << "written half a minute after the last write, not sooner";
    Run(1000);
    r = Today();
    EXPECT_EQ(r.pass, 3);
    EXPECT_EQ(r.times, 120);

    Run(3000);
    line.state = LINE_STOP;
    logic->UpdateWorkReport();  // the pause
    EXPECT_EQ(Today().times, 123);
    EXPECT_TRUE(DataLogLines().empty());
}

// A second connection holds the database locked (BEGIN EXCLUSIVE on the real SQLite file;
// the test's connection string asks the driver for a busy wait of 5000 ms).
TEST_F(WorkReportRunTest, ALockedDatabaseHoldsTheWindowOnlyAMomentAndTheCountsFollow) {
    LinkWithDevice();
    Apply(Dialog());
    StartRun();
    Result(true);
    records::CQuery locker;
    ASSERT_EQ(locker.Connect(connection), 1);
    ASSERT_EQ(locker.Execute("BEGIN EXCLUSIVE"), 1);

    const auto t0 = std::chrono::steady_clock::now();
    Run(30000);  // the periodic write meets the lock
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(waited, std::chrono::seconds(2)) << "the window waited on the locked database";
    EXPECT_TRUE(logic->WorkReportBehind());
    EXPECT_NE(form.notice.find("WORK REPORT BEHIND"), std::string::npos) << form.notice;
    EXPECT_FALSE(DataLogLines().empty()) << "a refused statement goes to the data log";

    Result(false);
    Run(10000);  // tried again, still locked: no second error line
    EXPECT_EQ(form.Count(kBehindLine), 1);

    ASSERT_EQ(locker.Execute("COMMIT"), 1);
    Result(true);
    Run(5000);  // the next try writes the counts of that moment
    EXPECT_FALSE(logic->WorkReportBehind());
    EXPECT_EQ(form.notice, "");
    const ReportRow r = Today();
    EXPECT_EQ(r.pass, 2);
    EXPECT_EQ(r.fail, 1);
    EXPECT_EQ(r.times, 45);
    EXPECT_EQ(form.Count(kBehindLine), 1);
}

// A pause on a locked database is not lost either: the next write catches up.
TEST_F(WorkReportRunTest, APauseOnALockedDatabaseIsWrittenLater) {
    LinkWithDevice();
    Apply(Dialog());
    StartRun();
    Result(true);
    Run(4000);
    records::CQuery locker;
    ASSERT_EQ(locker.Connect(connection), 1);
    ASSERT_EQ(locker.Execute("BEGIN EXCLUSIVE"), 1);
    line.state = LINE_STOP;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(logic->UpdateWorkReport());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    ASSERT_EQ(locker.Execute("COMMIT"), 1);
    Run(5000);
    EXPECT_EQ(Today().pass, 1);
    EXPECT_EQ(Today().times, 9);
    EXPECT_FALSE(logic->WorkReportBehind());
}

// --- The database server lost in the middle of a run -----------------------------------

// A PostgreSQL server of the test's own, stopped while devices are programmed and started
// again: the counts stay with the console, the operator is told the work report is
// behind, and once the server is back the row gets every count, with no restart.
class WorkReportServerLostTest : public WorkReportRunTest {
protected:
    void SetUp() override {
        ConsoleLogicTest::SetUp();
        if (!pg.Ready()) GTEST_SKIP() << "no PostgreSQL server could be started (tools/start-postgres.sh)";
        UseDatabase(pg.connection);
    }
    records::test::OwnPostgres pg;
};

TEST_F(WorkReportServerLostTest, NothingIsLostAndTheRowCatchesUpWhenTheServerIsBack) {
    LinkWithDevice();
    ASSERT_EQ(Apply(Dialog()), 1);
    StartRun();
    Result(true);
    Run(30000);
    ASSERT_EQ(Today().pass, 1);

    ASSERT_TRUE(pg.Stop());
    Result(true);
    Result(false);
    const auto t0 = std::chrono::steady_clock::now();
    Run(30000);  // the periodic write finds no server
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10)) << "the window waited on the lost server";
    EXPECT_TRUE(logic->WorkReportBehind());
    EXPECT_NE(form.notice.find("WORK REPORT BEHIND"), std::string::npos) << form.notice;
    EXPECT_EQ(form.Count(kBehindLine), 1);
    EXPECT_EQ(logic->Day().pass, 2) << "the console counts on";
    EXPECT_EQ(logic->Day().fail, 1);
    Result(true);
    line.state = LINE_STOP;
    EXPECT_FALSE(logic->UpdateWorkReport()) << "a pause while the server is gone";
    line.state = LINE_RUN;
    Run(20000);
    EXPECT_EQ(form.Count(kBehindLine), 1) << "said once, not at every try";

    ASSERT_TRUE(pg.Start());
    Result(false);
    Run(15000);  // the next try reaches the server again
    EXPECT_FALSE(logic->WorkReportBehind()) << form.LogText();
    EXPECT_EQ(form.notice, "");
    const ReportRow r = Today();
    EXPECT_EQ(r.pass, 3);
    EXPECT_EQ(r.fail, 2);
    EXPECT_EQ(r.total, 5);
}

}  // namespace
