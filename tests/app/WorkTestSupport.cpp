/*
 * Builds and takes down the surroundings of a ConsoleLogic for each test: a scratch workspace,
 * process-wide settings, a simulated clock and a UI queue bound to the test's own thread. Tests
 * that need records call UseDatabase after SetUp, which hands the fixture's query to the logic;
 * Row and RowCount then read back over separate connections. LinkWithDevice, Apply and Result feed
 * the logic the events of a working day. TearDown resets the process-wide settings, because the
 * next test may run in the same process.
 */
#include "WorkTestSupport.h"

#include <unistd.h>

#include <fstream>

#include "common/DailyLog.h"
#include "records/Statements.h"
#include "settings/IniFile.h"
#include "tools/provision/Provision.h"
#include "common/MessageData.h"

namespace fs = std::filesystem;

namespace worktest {

void ConsoleLogicTest::SetUp() {
    // The process id and the test name keep test processes that run at the same time out of each
    // other's folders; a leftover folder under the same name is removed first.
    dir = fs::temp_directory_path() /
          ("zwork-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "ws");
    oldCwd = fs::current_path();
    fs::current_path(dir / "ws");  // the workspace, as the console runs in it
    settings::SetProfilePath((dir / "ws" / "ZorvCons.ini").string());
    dailylog::SetBaseFolder((dir / "ws").string());
    clock = &platform::SimClock::Install();
    queue = std::make_unique<platform::UiQueue>();
    queue->BindToCurrentThread();
    platform::UiQueue::SetCurrent(queue.get());
    logic = std::make_unique<ConsoleLogic>(form);
    logic->SetLineStatus(&line);
    auto d = std::make_unique<console::SettableDateSource>(console::CivilTime{2024, 5, 14, 9, 30, 0}, 9 * 3600);
    // Taken before the move below empties d. The logic holds the source from then on, so dates
    // must not be used once the logic is gone.
    dates = d.get();
    logic->SetDateSource(std::move(d));
    logic->Member() = {"kim", "0007", "Kim Minsu", 0};
}

void ConsoleLogicTest::TearDown() {
    // The logic goes first, since it was given plain pointers to the query and the line. The queue
    // stops being the current one before it is destroyed, so no dangling pointer stays behind.
    logic.reset();
    query.reset();
    platform::UiQueue::SetCurrent(nullptr);
    queue.reset();
    platform::SimClock::Uninstall();
    settings::SetProfilePath("ZorvCons.ini");
    dailylog::SetBaseFolder(".");
    fs::current_path(oldCwd);
    fs::remove_all(dir);
}

void ConsoleLogicTest::UseDatabase() {
    connection = "DRIVER={SQLite3};Database=" + (dir / "ws" / "ZorvCons.db").string() + ";Timeout=5000;";
    std::string message;
    ASSERT_TRUE(provision::PrepareDatabaseFile(connection, message)) << message;
    query = std::make_unique<records::CQuery>();
    ASSERT_EQ(query->Connect(connection), 1);
    ASSERT_EQ(provision::CreateSchema(*query, nullptr, message), provision::Result::Created) << message;
    logic->SetQuery(query.get());
}

// No database file is prepared here. Any outcome of CreateSchema other than Created fails the
// assertion.
void ConsoleLogicTest::UseDatabase(const std::string& serverConnection) {
    connection = serverConnection;
    std::string message;
    query = std::make_unique<records::CQuery>();
    ASSERT_EQ(query->Connect(connection), 1);
    ASSERT_EQ(provision::CreateSchema(*query, nullptr, message), provision::Result::Created) << message;
    logic->SetQuery(query.get());
}

ReportRow ConsoleLogicTest::Row(const std::string& device, const std::string& eprjFile, const std::string& date) {
    // A connection of its own, as the work report browser would read it.
    records::CQuery q;
    EXPECT_EQ(q.Connect(connection), 1);
    records::WorkReportRow row;
    ReportRow out;
    // Without a match the defaults stay, so a missing row (-1) differs from a row whose counts are
    // 0.
    if (records::FindWorkReport(q, {device, eprjFile, date}, row) == records::Lookup::Found)
        out = {row.total, row.pass, row.fail, row.times, row.worker, row.fileChksum};
    return out;
}

int ConsoleLogicTest::RowCount() {
    records::CQuery q;
    EXPECT_EQ(q.Connect(connection), 1);
    EXPECT_EQ(q.Execute("SELECT count(*) AS n FROM work_report"), 1);
    // An empty table gives 0; -1 means that the query returned no row at all.
    const int n = q.Fetch() == records::CQuery::kNoData ? -1 : q.GetInt("n");
    q.CloseStatement();
    return n;
}

std::vector<std::string> ConsoleLogicTest::DataLogLines() const {
    std::vector<std::string> lines;
    if (!fs::exists(dir / "ws" / "data")) return lines;
    // The directory is read in no fixed order, so lines from different files can come in any
    // sequence.
    for (const auto& e : fs::directory_iterator(dir / "ws" / "data")) {
        std::ifstream in(e.path());
        for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    return lines;
}

void ConsoleLogicTest::LinkWithDevice(const std::string& device) {
    logic->Running().options |= OPT_REMOTE_LINK;
    logic->OnDeviceReported(device);
    logic->OnChecksumReported(0x1FE0);
}

intptr_t ConsoleLogicTest::Apply(const TestDialog& d) {
    return queue->Send(logic.get(), msg::WorkProject(d));
}

void ConsoleLogicTest::Result(bool pass) {
    if (pass) ++logic->Day().pass;
    else ++logic->Day().fail;
    // The result is counted before the day check, so it goes to the day that is still open when it
    // arrives.
    logic->MarkCountsChanged();
    logic->StartNewDayIfDue();
}

}  // namespace worktest
