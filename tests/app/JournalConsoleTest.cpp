// The device journal in the console's logic, with the journal's real SQLite file in the
// workspace and a real SQLite records database: a device is counted once its record is
// committed, the work report row is brought up to date from the journal at the next start
// (exactly once), and the journal's disk is watched.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "../SmallTmpfs.h"
#include "WorkTestSupport.h"
#include "app/console/ConsoleLink.h"
#include "app/console/ProgrammingCycle.h"
#include "programmer/Site.h"
#include "records/Statements.h"
#include "settings/Keys.h"

namespace fs = std::filesystem;
using namespace worktest;

namespace {

class JournalConsoleTest : public ConsoleLogicTest {
protected:
    void SetUp() override {
        ConsoleLogicTest::SetUp();
        UseDatabase();
        logic->Running().timings.PgmTimeout = 20;
        ASSERT_TRUE(logic->Journal().Open());
        LinkWithDevice();
        ASSERT_EQ(Apply(Dialog()), 1);
    }
    TestDialog Dialog() {
        TestDialog d;
        d.folder = (dir / "ws" / "A123").string();
        fs::create_directories(d.folder);
        d.items = {{"f1.hex", false}, {"f2.hex", false}};
        return d;
    }
    // A device in the socket gets its result from the programmer.
    void Program(bool pass) {
        logic->SetZifState(ZIF_PROGRAMMING);
        logic->Cycle().OnOperationResult(pass, pass ? "oprGood" : "oprFail");
        logic->SetZifState(ZIF_EMPTY);
    }
    // The journal's writer commits and reports; the console counts.
    void Committed() {
        clock->Settle();
        for (int i = 0; i < 100 && logic->Journal().Pending() > 0; ++i) {
            clock->Settle();
            Pump();
        }
        EXPECT_EQ(logic->Journal().Pending(), 0u);
    }
    // The console ends without writing its work report (a crash), then starts again on the
    // same workspace: the journal is opened and the work report brought up to date.
    int Restart() {
        logic.reset();  // the journal's writer commits what it was handed, nothing else is written
        form = RecordingForm();
        logic = std::make_unique<ConsoleLogic>(form);
        logic->SetLineStatus(&line);
        logic->SetDateSource(std::make_unique<console::SettableDateSource>(console::CivilTime{2024, 5, 14, 9, 30, 0},
                                                                             9 * 3600));
        logic->Member() = {"kim", "0007", "Kim Minsu", 0};
        logic->SetQuery(query.get());
        EXPECT_TRUE(logic->Journal().Open());
        return logic->Journal().RecoverWorkReport(*query);
    }
    ReportRow Today() { return Row("KV24C16", "A123.eprj", "2024/05/14"); }
};

TEST_F(JournalConsoleTest, ADeviceIsCountedOnceItsRecordIsCommitted) {
    clock->Advance(1500);
    Program(true);
    // Handed to the writer; not counted before the commit is reported.
    EXPECT_EQ(logic->Day().pass, 0);
    EXPECT_EQ(form.Field(console::IDC_SUCCESS), "0");
    Committed();
    EXPECT_EQ(logic->Day().pass, 1);
    EXPECT_EQ(form.Field(console::IDC_SUCCESS), "1");
    Program(false);
    Committed();
    EXPECT_EQ(form.Field(console::IDC_FAILURE), "1");

    const std::vector<journal::DeviceRecord> records = logic->Journal().Journal()->ReadAfter(0, 10);
    ASSERT_EQ(records.size(), 2u);
    const journal::DeviceRecord& r = records[0];
    EXPECT_EQ(r.seq, 1);
    EXPECT_EQ(r.utc, "2024-05-14T00:30:01.500Z");  // 09:30 at UTC+9, 1.5 s on
    EXPECT_EQ(r.handler, logic->Journal().Handler());
    EXPECT_FALSE(r.handler.empty());
    EXPECT_EQ(r.member, "kim");
    EXPECT_EQ(r.project, "A123");
    EXPECT_EQ(r.file, "f1.hex");
    EXPECT_EQ(r.device, "KV24C16");
    EXPECT_EQ(r.checksum, "1FE0");
    EXPECT_EQ(r.operation, "program");
    EXPECT_EQ(r.result, "pass");
    EXPECT_EQ(r.resultText, "oprGood");
    EXPECT_EQ(r.tube, 0);
    EXPECT_EQ(r.tubePosition, 1);
    EXPECT_EQ(r.reportFile, "A123.eprj");
    EXPECT_EQ(r.reportDate, "2024/05/14");
    EXPECT_EQ(records[1].result, "fail");
    EXPECT_EQ(records[1].resultText, "oprFail");
    EXPECT_EQ(records[1].tube, 1);
    EXPECT_EQ(records[1].file, "f2.hex");  // the pass moved the work file on
}

TEST_F(JournalConsoleTest, AtTheNextStartTheRowGetsWhatACrashLeftOutExactlyOnce) {
    for (bool pass : {true, true, false, true, true, false, true}) Program(pass);
    Committed();
    ASSERT_TRUE(logic->UpdateWorkReport());
    EXPECT_EQ(Today().pass, 5);
    for (bool pass : {true, false, true}) Program(pass);
    Committed();
    EXPECT_EQ(Today().pass, 5);  // the crash comes before the next write

    EXPECT_EQ(Restart(), 3);
    EXPECT_NE(form.LogText().find("LOG > Device journal: 3 devices recovered into the work report.\r\n"),
              std::string::npos)
        << form.LogText();
    ReportRow r = Today();
    EXPECT_EQ(r.pass, 7);
    EXPECT_EQ(r.fail, 3);
    EXPECT_EQ(r.total, 10);

    // Again: nothing more.
    EXPECT_EQ(Restart(), 0);
    EXPECT_EQ(Today().total, 10);
    // The project applied again shows the row's counts and goes on from them.
    LinkWithDevice();
    ASSERT_EQ(Apply(Dialog()), 1);
    EXPECT_EQ(form.Field(console::IDC_SUCCESS), "7");
    Program(true);
    Committed();
    ASSERT_TRUE(logic->UpdateWorkReport());
    EXPECT_EQ(Today().pass, 8);
}

// The crash comes after the row was written and before the journal noted it: the row
// already holds the devices, and the next start writes the same counts again.
TEST_F(JournalConsoleTest, ARowWrittenJustBeforeTheCrashIsNotCountedTwice) {
    for (bool pass : {true, false, true}) Program(pass);
    Committed();
    ASSERT_TRUE(records::UpdateWorkReportCounts(*query, {"KV24C16", "A123.eprj", "2024/05/14"}, 3, 2, 1, 0));
    EXPECT_EQ(Restart(), 0);
    const ReportRow r = Today();
    EXPECT_EQ(r.pass, 2);
    EXPECT_EQ(r.fail, 1);
}

TEST_F(JournalConsoleTest, ALockedDatabaseAtExitLosesNothing) {
    for (bool pass : {true, true, false}) Program(pass);
    Committed();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "ws" / "ZorvCons.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(logic->UpdateWorkReport());
    EXPECT_TRUE(logic->WorkReportBehind());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(Today().total, 0);

    EXPECT_EQ(Restart(), 3);
    const ReportRow r = Today();
    EXPECT_EQ(r.pass, 2);
    EXPECT_EQ(r.fail, 1);
}

// The first result after midnight counts in the old day's row, and its record says so.
TEST_F(JournalConsoleTest, TheFirstDeviceAfterMidnightStaysInTheOldDaysRow) {
    Program(true);
    Committed();
    dates->Set(console::CivilTime{2024, 5, 14, 23, 59, 59}, 9 * 3600);
    clock->Advance(2000);
    Program(true);  // counted, then the old row written and today's opened
    Committed();
    Program(false);
    Committed();
    const std::vector<journal::DeviceRecord> records = logic->Journal().Journal()->ReadAfter(0, 10);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].reportDate, "2024/05/14");
    EXPECT_EQ(records[2].reportDate, "2024/05/15");
    EXPECT_EQ(Today().pass, 2);
    EXPECT_EQ(Restart(), 1);
    EXPECT_EQ(Today().pass, 2);
    EXPECT_EQ(Row("KV24C16", "A123.eprj", "2024/05/15").fail, 1);
}

TEST_F(JournalConsoleTest, AJournalDiskRunningFullShowsInTheStatusBar) {
    ASSERT_TRUE(settings::keys::JournalMinFreeMB.Write(2000000000));
    logic.reset();
    logic = std::make_unique<ConsoleLogic>(form);
    logic->SetLineStatus(&line);
    ASSERT_TRUE(logic->Journal().Open());
    logic->Journal().Maintain();
    logic->SetupDisplayControls();
    EXPECT_NE(form.warnings.find("JOURNAL DISK LOW"), std::string::npos) << form.warnings;
    EXPECT_NE(form.LogText().find("ERR > Device journal: only "), std::string::npos);
}

// A journal whose disk is full: the devices are still counted (the handler goes on), the
// console says once that it cannot write and the status bar shows it until a commit
// succeeds again.
TEST_F(JournalConsoleTest, AFullJournalDiskStopsNoCountAndIsShown) {
    SmallTmpfs disk("256k");
    if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small tmpfs";
    logic.reset();
    form = RecordingForm();
    logic = std::make_unique<ConsoleLogic>(form);
    logic->SetLineStatus(&line);
    logic->SetQuery(query.get());
    logic->Running().timings.PgmTimeout = 20;
    ASSERT_TRUE(logic->Journal().Open(disk.Dir() + "/journal/devices.db"));
    LinkWithDevice();
    ASSERT_EQ(Apply(Dialog()), 1);
    Program(true);
    Committed();
    ASSERT_TRUE(disk.Fill());
    int counted = 1;
    for (int i = 0; i < 200 && logic->Journal().WarningText().empty(); ++i) {
        Program(true);
        Committed();
        ++counted;
    }
    EXPECT_EQ(logic->Day().pass, counted);
    EXPECT_EQ(logic->Journal().WarningText(), "DEVICE JOURNAL NOT WRITING");
    logic->SetupDisplayControls();
    EXPECT_NE(form.warnings.find("DEVICE JOURNAL NOT WRITING"), std::string::npos) << form.warnings;
    Program(true);
    Committed();
    int errors = 0;
    for (const auto& e : form.log) errors += e.text.rfind("ERR > Device journal: a device could not be written", 0) == 0;
    EXPECT_EQ(errors, 1);
    // Room again: the next commit clears the warning.
    fs::remove(disk.Dir() + "/filler");
    Program(false);
    Committed();
    EXPECT_EQ(logic->Journal().WarningText(), "");
    EXPECT_EQ(logic->Day().pass + logic->Day().fail, counted + 2);
}

// The serial number the programmer reported (its serialization) goes with the device it
// programmed; a failed device has none.
TEST_F(JournalConsoleTest, ADeviceKeepsTheSerialNumberTheProgrammerReported) {
    logic->CreateProgrammerClient();
    ASSERT_NE(logic->Link().Site(), nullptr);
    logic->Link().Site()->DispatchReply("devserialnumber: Incremental\\*/n\\*/00001000");
    Program(true);
    Committed();
    logic->Link().Site()->DispatchReply("devserialnumber: Incremental\\*/n\\*/00001001");
    Program(false);
    Committed();
    const std::vector<journal::DeviceRecord> records = logic->Journal().Journal()->ReadAfter(0, 10);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].serial, "00001000");
    EXPECT_EQ(records[1].serial, "");
}

// A simulated step is kept in the journal as skipped and counts nothing.
TEST_F(JournalConsoleTest, ASimulatedStepIsRecordedAndCountsNothing) {
    line.flags |= LF_PILOT;
    logic->Running().timings.ProgramSimulate = 1;
    logic->SetZifState(ZIF_INSERTED);
    logic->Cycle().Supervise();  // starts the simulated step
    logic->Cycle().Supervise();  // and ends it
    Committed();
    EXPECT_EQ(logic->Day().pass, 0);
    const std::vector<journal::DeviceRecord> records = logic->Journal().Journal()->ReadAfter(0, 10);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].result, "skip");
}

}  // namespace
