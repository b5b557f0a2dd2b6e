// A thousand crashes of the console's logic in the middle of its work, each followed by a
// start: the work report row equals the devices of the journal every time, no counted
// device is lost and none is counted twice.
//
// Each case forks a child that runs the console's logic on a real SQLite records database
// (through the ODBC driver) and the real journal, and counts the devices it hands over and
// those it counts on the form into a pipe. The crash VFS stops the child just before a
// write step chosen at random among all the writes of both databases: half the cases as a
// kill (what was written stays), half as a power loss (the journal's files also lose, at a
// random byte, what they had not synced). The parent then starts the console's logic on
// the same workspace, lets it bring the work report up to date and compares.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "WorkTestSupport.h"
#include "app/console/ProgrammingCycle.h"
#include "journal/CrashVfs.h"
#include "records/Statements.h"
#include "tools/provision/Provision.h"
#include "common/MessageData.h"

namespace fs = std::filesystem;
using namespace worktest;
using journal::test::CrashPlan;

namespace {

constexpr int kCases = 1000;
constexpr int kDevices = 12;
constexpr int kWriteEvery = 4;  // the work report row is written after every fourth device
const char* const kDate = "2024/05/14";

class JournalCrashTest : public ConsoleLogicTest {
protected:
    // A fresh workspace with a provisioned records database.
    void NewWorkspace(int n) {
        ws = dir / ("case" + std::to_string(n));
        fs::create_directories(ws / "A123");
        fs::current_path(ws);
        connection = "DRIVER={SQLite3};Database=" + (ws / "ZorvCons.db").string() + ";Timeout=5000;";
        std::string message;
        ASSERT_TRUE(provision::PrepareDatabaseFile(connection, message)) << message;
        records::CQuery q;
        ASSERT_EQ(q.Connect(connection), 1);
        ASSERT_EQ(provision::CreateSchema(q, nullptr, message), provision::Result::Created) << message;
    }

    std::unique_ptr<ConsoleLogic> NewConsole(RecordingForm& f, records::CQuery& q) {
        auto l = std::make_unique<ConsoleLogic>(f);
        l->SetLineStatus(&line);
        l->SetDateSource(std::make_unique<console::SettableDateSource>(console::CivilTime{2024, 5, 14, 9, 30, 0}));
        l->Member() = {"kim", "0007", "Kim Minsu", 0};
        l->Running().timings.PgmTimeout = 20;
        l->SetQuery(&q);
        return l;
    }

    void Committed(ConsoleLogic& l) {
        for (int i = 0; i < 100 && l.Journal().Pending() > 0; ++i) {
            clock->Settle();
            Pump();
        }
    }

    // The child: the console's day until the crash. Writes 'p'/'f' for a device handed
    // over, 'P'/'F' once it is counted, 'e' at the end.
    [[noreturn]] void Child(int fd, const CrashPlan& plan, uint64_t seed) {
        alarm(60);  // a child that hangs ends the case
        journal::test::InstallCrashVfs();
        journal::test::ArmCrash(plan);
        records::CQuery q;
        if (q.Connect(connection) != 1) _exit(2);
        RecordingForm f;
        auto l = NewConsole(f, q);
        if (!l->Journal().Open()) _exit(3);
        l->Running().options |= OPT_REMOTE_LINK;
        l->OnDeviceReported("KV24C16");
        l->OnChecksumReported(0x1FE0);
        TestDialog d;
        d.folder = (ws / "A123").string();
        d.items = {{"f1.hex", false}, {"f2.hex", false}};
        queue->Send(l.get(), msg::WorkProject(d));
        std::mt19937_64 rng(seed);
        for (int i = 0; i < kDevices; ++i) {
            const bool pass = rng() % 4 != 0;
            const char handed = pass ? 'p' : 'f', counted = pass ? 'P' : 'F';
            if (write(fd, &handed, 1) != 1) _exit(4);
            l->SetZifState(ZIF_PROGRAMMING);
            l->Cycle().OnOperationResult(pass, pass ? "oprGood" : "oprFail");
            l->SetZifState(ZIF_EMPTY);
            const int32_t before = l->Day().pass + l->Day().fail;
            Committed(*l);
            if (l->Day().pass + l->Day().fail == before + 1 && write(fd, &counted, 1) != 1) _exit(4);
            if (i % kWriteEvery == kWriteEvery - 1) l->UpdateWorkReport();
        }
        l->UpdateWorkReport();
        const std::string end = "e" + std::to_string(journal::test::WriteSteps());
        if (write(fd, end.data(), end.size()) != static_cast<ssize_t>(end.size())) _exit(4);
        _exit(0);
    }

    struct Outcome {
        int handedPass = 0, handedFail = 0, countedPass = 0, countedFail = 0;
        bool ended = false;
        int64_t steps = 0;
        int exitCode = -1;
    };
    Outcome RunChild(const CrashPlan& plan, uint64_t seed) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            Child(fds[1], plan, seed);
        }
        close(fds[1]);
        Outcome o;
        std::string got;
        char buf[256];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        for (size_t i = 0; i < got.size(); ++i) {
            switch (got[i]) {
                case 'p': ++o.handedPass; break;
                case 'f': ++o.handedFail; break;
                case 'P': ++o.countedPass; break;
                case 'F': ++o.countedFail; break;
                case 'e':
                    o.ended = true;
                    o.steps = std::stoll(got.substr(i + 1));
                    i = got.size();
                    break;
            }
        }
        return o;
    }

    // The start after the crash; the row against the journal and the child's counts.
    void CheckAfter(const Outcome& o, const std::string& what) {
        SCOPED_TRACE(what);
        records::CQuery q;
        ASSERT_EQ(q.Connect(connection), 1);
        RecordingForm f;
        auto l = NewConsole(f, q);
        ASSERT_TRUE(l->Journal().Open()) << f.LogText();
        ASSERT_GE(l->Journal().RecoverWorkReport(q), 0) << f.LogText();
        int jp = 0, jf = 0;
        for (const journal::DeviceRecord& r : l->Journal().Journal()->ReadAfter(0, 1000)) {
            ASSERT_EQ(r.reportDate, kDate);
            (r.result == "pass" ? jp : jf) += 1;
        }
        records::WorkReportRow row;
        const records::Lookup found = records::FindWorkReport(q, {"KV24C16", "A123.eprj", kDate}, row);
        q.CloseStatement();
        ASSERT_NE(found, records::Lookup::Failed);
        if (found == records::Lookup::NotFound) row = {};
        // The row equals the journal's devices.
        EXPECT_EQ(row.pass, jp);
        EXPECT_EQ(row.fail, jf);
        EXPECT_EQ(row.total, jp + jf);
        // None lost: every device counted on the form is there; none made up.
        EXPECT_GE(jp, o.countedPass);
        EXPECT_GE(jf, o.countedFail);
        EXPECT_LE(jp, o.handedPass);
        EXPECT_LE(jf, o.handedFail);
        // A second start changes nothing.
        EXPECT_EQ(l->Journal().RecoverWorkReport(q), 0);
        records::WorkReportRow again;
        if (records::FindWorkReport(q, {"KV24C16", "A123.eprj", kDate}, again) == records::Lookup::Found) {
            q.CloseStatement();
            EXPECT_EQ(again.total, row.total);
        }
        l.reset();
        // The journal is a sound SQLite database.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((ws / "journal" / "devices.db").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    fs::path ws;
};

TEST_F(JournalCrashTest, AThousandCrashesBetweenAnyTwoWritesLoseNothingAndCountNothingTwice) {
    // A run without a crash tells how many write steps a whole day takes.
    NewWorkspace(0);
    const Outcome whole = RunChild(CrashPlan{}, 1);
    ASSERT_TRUE(whole.ended) << "exit " << whole.exitCode;
    ASSERT_EQ(whole.countedPass + whole.countedFail, kDevices);
    CheckAfter(whole, "no crash");
    ASSERT_GT(whole.steps, kDevices);

    std::mt19937_64 rng(20261219);
    int crashed = 0, cut = 0, lostBeforeCount = 0;
    for (int n = 1; n <= kCases && !HasFailure(); ++n) {
        CrashPlan plan;
        plan.atStep = 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(whole.steps));
        plan.cutJournal = n % 2 == 0;
        plan.seed = rng();
        const uint64_t seed = rng();
        NewWorkspace(n);
        const Outcome o = RunChild(plan, seed);
        const std::string what = "case " + std::to_string(n) + ": crash at step " + std::to_string(plan.atStep) +
                                 (plan.cutJournal ? " with the journal cut" : "") + ", seed " + std::to_string(seed);
        ASSERT_TRUE(o.exitCode == journal::test::kCrashedExit || (o.exitCode == 0 && o.ended))
            << what << ": exit " << o.exitCode;
        if (o.exitCode == journal::test::kCrashedExit) ++crashed;
        if (plan.cutJournal) ++cut;
        lostBeforeCount += (o.handedPass + o.handedFail) - (o.countedPass + o.countedFail);
        CheckAfter(o, what);
        fs::current_path(dir);
        fs::remove_all(ws);
    }
    std::printf("crash cases: %d, of which %d crashed (%d with the journal cut); %d devices handed over but not yet "
                "counted when the crash came\n",
                kCases, crashed, cut, lostBeforeCount);
}

}  // namespace
