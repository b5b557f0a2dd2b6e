// The handler's real job from end to end, without widgets: the console's logic with the
// line controller on the simulated machine, the real remote-control library, the
// programmer simulator that the console launches ("Exec pg4uw") and a real records
// database: an SQLite file, and once more a central PostgreSQL server (the throw-away one
// of tools/test.sh, a schema of its own) as a fleet of handlers uses it. A work project of data files is applied, Start and Tube End are
// pressed and the run ends when the input tube is empty.
//
// The same over the serial line: pgsim makes the pty and its link in the workspace, the
// console opens it as COM1; alone (no work report is kept), and together with the remote
// link, which loads the work files while the serial line programs.
//
// The machine and the console run on the simulated clock; the programmer simulator runs
// in real time outside it. So the clock stands still while a load request or a
// programming start waits for the programmer's answer, and moves on in small steps
// otherwise (every wait of the sequences is far longer than one step). The programmer
// takes 20 ms of real time for an operation, so its answer comes after the console has
// set the socket to programming.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "../RealWait.h"
#include "WorkTestSupport.h"
#include "app/LineAssembly.h"
#include "app/console/ConsoleLink.h"
#include "app/console/ProgrammingCycle.h"
#include "app/console/SerialLink.h"
#include "records/DeviceForwarder.h"
#include "records/Query.h"
#include "records/Statements.h"
#include "sim/machine/Machine.h"
#include "tests/programmer/LinkFixture.h"
#include "tests/records/TestDatabase.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace worktest;

namespace {

constexpr int kDevices = 100;
constexpr int kFiles = 120;  // more than the passes: the project log is never restarted

// The whole console's logic on the simulated machine with the real library and pgsim, its
// records on the database engine that RecordsEngine names.
class EndToEndRig : public ConsoleLogicTest {
protected:
    virtual records::test::Engine RecordsEngine() const = 0;
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);  // the programmer simulator's window
        ConsoleLogicTest::SetUp();
        platform::UiQueue* q = queue.get();
        clock->SetPump([q] { return q->ProcessPending() > 0; });
        records_ = std::make_unique<records::test::TestDatabase>(RecordsEngine());
        if (!records_->Ready()) GTEST_SKIP() << records_->SkipReason();
        connection = records_->ConnectionString();
        query = std::make_unique<records::CQuery>();
        ASSERT_EQ(query->Connect(connection), 1);
        logic->SetQuery(query.get());
    }
    void TearDown() override {
        const pid_t pid = logic && logic->Link().Site() ? logic->Link().Site()->LaunchedPid() : 0;
        logic.reset();  // closes the programmer application, stops the line controller
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        StopSerialPgsim();
        clock->SetPump(nullptr);
        ConsoleLogicTest::TearDown();
        records_.reset();  // after every connection of the console is closed
    }
    std::unique_ptr<records::test::TestDatabase> records_;

    // Handles the console's messages until pred holds, in real time, at most ms.
    bool WaitReal(const std::function<bool()>& pred, int ms = 10000) {
        return testwait::WaitReal(pred, ms, [this] { queue->ProcessPending(); });
    }
    // The console waits for the programmer: a load result or an operation result.
    bool WaitingForTheProgrammer() {
        return logic->WorkFiles().loading != 0 ||
               (logic->GetZifState() == ZIF_PROGRAMMING && logic->Cycle().Busy());
    }
    // Runs the machine until pred holds: the simulated clock in 5 ms steps, standing still
    // while the programmer answers. Bounded in simulated and in real time.
    // A programmer that may stay silent (silentOk): when no answer has come for 1 s of real
    // time, the simulated clock runs on without waiting, so that the console's own timers
    // act, until pgsim has received a new program frame.
    bool Run(const std::function<bool()>& pred, int64_t maxSimMs, bool silentOk = false) {
        const uint32_t start = platform::NowMs();
        const auto realEnd = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        int stalledAt = -1;  // pgsim's program frames when the programmer fell silent
        int silences = 0;    // faults pgsim has injected on purpose, seen so far
        while (!pred()) {
            if (platform::NowMs() - start > maxSimMs || std::chrono::steady_clock::now() > realEnd) return false;
            queue->ProcessPending();
            if (stalledAt >= 0 && ProgramFramesReceived() > stalledAt) stalledAt = -1;
            if (WaitingForTheProgrammer() && stalledAt < 0) {
                // The programmer is silent only when pgsim says it injected its fault: a slow
                // answer on a loaded machine must not be taken for silence.
                const bool answered = WaitReal(
                    [&] { return !WaitingForTheProgrammer() || (silentOk && InjectedFaults() > silences); }, 10000);
                if (!answered) return false;
                if (WaitingForTheProgrammer() && silentOk && InjectedFaults() > silences) {
                    silences = InjectedFaults();
                    stalledAt = ProgramFramesReceived();
                }
                continue;
            }
            clock->Advance(5);
        }
        return true;
    }
    int ProgramFramesReceived() const {
        if (pgsimCounts.empty()) return 0;
        auto c = PgsimCounts();
        return c["programframes"];
    }
    // The faults pgsim has injected so far (a frame left unanswered, a result cut short).
    int InjectedFaults() const {
        if (pgsimCounts.empty()) return 0;
        auto c = PgsimCounts();
        return c["faults"];
    }
    // pgsim on the serial line, started here as the demo script does (the console starts
    // no programmer application for the serial line); returns once its pty link exists.
    void StartSerialPgsim(const std::vector<std::string>& options = {}) {
        pgsimCounts = (dir / "ws" / "pgsim-counts.txt").string();
        std::vector<std::string> args = {ZORV_PGSIM, "--headless", "--workspace", (dir / "ws").string(),
                                         "--counts", pgsimCounts};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&serialPgsim, ZORV_PGSIM, nullptr, nullptr, argv.data(), environ), 0);
        const fs::path link = dir / "ws" / "serial" / "ttyPGM0";
        ASSERT_TRUE(WaitReal([&] { return fs::is_symlink(fs::symlink_status(link)); }, 10000));
    }
    void StopSerialPgsim() {
        if (serialPgsim <= 0) return;
        ::kill(serialPgsim, SIGTERM);
        ::waitpid(serialPgsim, nullptr, 0);
        serialPgsim = 0;
    }
    std::map<std::string, int> PgsimCounts() const {
        std::map<std::string, int> m;
        std::ifstream f(pgsimCounts);
        std::string line;
        while (std::getline(f, line)) {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos) m[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
        }
        return m;
    }
    // The INI file of a run: the simulated card, pgsim failing about one in ten, the
    // link's own keys.
    void WriteIni(const std::string& configuration, const std::string& more) {
        const int port = progtest::FreePort();
        std::ofstream ini(dir / "ws" / "ZorvCons.ini", std::ios::binary);
        ini << "[IO]\r\nDriver=sim\r\n"
            << "[REMOTELIB]\r\nLibrary=" ZORV_REMOTELB "\r\nProgrammer=" ZORV_PGSIM "\r\nADDRESS=127.0.0.1\r\nPORT=" << port
            << "\r\n" << more << "[CONFIGURATION]\r\n" << configuration << "TUBE LENGTH=200\r\n"
            << "[TIMES]\r\nPGM timeout=20\r\nProgramDefect=0\r\n"
            << "[PGSIM]\r\nOpTime=20\r\nSteps=1\r\nFailRatio=0.1\r\nRandomStart=11\r\n";
        if (configuration.find("PORT=1") != std::string::npos)
            ini << "SerialPty=serial/ttyPGM0\r\n[SERIAL]\r\nDevice=" << (dir / "ws" / "serial" / "ttyPGM%d").string()
                << "\r\n";
    }
    // The work project: data files named w000.hex ... (copies of a sample file).
    TestDialog MakeProject(const char* name = "E2E", int files = kFiles) {
        const fs::path folder = dir / "ws" / "projects" / name;
        fs::create_directories(folder);
        TestDialog project;
        project.folder = folder.string();
        project.extension = "hex";
        project.tubeLength = 200;
        for (int i = 0; i < files; ++i) {
            char file[16];
            std::snprintf(file, sizeof file, "w%03d.hex", i);
            fs::copy_file(fs::path(ZORV_SAMPLES) / "kv24c16-a.hex", folder / file);
            project.items.push_back({file, false});
        }
        return project;
    }
    // The console's start-up steps up to the line controller's ready, the machine loaded
    // with the run's devices.
    void StartConsole() {
        logic->ReadRunningSettings();
        app::AssembleLine(*logic, app::ReadLineChoice(settings::ProfileFile()));
        ASSERT_TRUE(logic->SimulatedCard());
        ASSERT_TRUE(logic->BindRemoteControl());
        logic->CreateProgrammerClient();
        logic->CreateLineController();
        logic->SetupProgrammerLink();
    }
    void LoadMachine(int devices = kDevices) {
        ASSERT_TRUE(clock->AdvanceUntil([&] { return (logic->Line().State() & LINE_READY) != 0; }, 10000, 10))
            << form.LogText();
        machine = logic->Machine();
        ASSERT_TRUE(machine);
        machine->LoadInputTube(devices - machine->Snapshot().created);
        machine->SetTubeCapacity(machine::Tube::Pass, 200);
        machine->SetTubeCapacity(machine::Tube::Fail, 200);
    }
    // Start and Tube End, then the run to its end.
    void RunTheTube(bool silentOk = false) {
        logic->OnStart();
        ASSERT_TRUE(logic->Line().State() & LINE_RUN) << form.LogText();
        form.checked[console::IDC_TUBE_END] = true;
        logic->OnTubeEnd();
        ASSERT_TRUE(Run([&] { return (logic->Line().State() & LINE_READY) != 0; }, 3'600'000, silentOk))
            << form.LogText();
        Pump();  // WMU_RUN_ENDED: the work report row is written
    }
    // The console's counts, its fields, the tubes, the machine and its ledger agree.
    void ExpectCountsAgree(int devices = kDevices) {
        const int pass = logic->Day().pass;
        const int fail = logic->Day().fail;
        EXPECT_EQ(pass + fail, devices);
        if (devices == kDevices) {  // about one in ten fails
            EXPECT_GT(fail, 0);
            EXPECT_GT(pass, fail);
        }
        EXPECT_EQ(form.Field(console::IDC_SUCCESS), std::to_string(pass));
        EXPECT_EQ(form.Field(console::IDC_FAILURE), std::to_string(fail));
        EXPECT_EQ(logic->Line().TubeCount(1), pass);
        EXPECT_EQ(logic->Line().TubeCount(2), fail);
        const machine::MachineSnapshot s = machine->Snapshot();
        EXPECT_EQ(s.created, devices);
        EXPECT_EQ(s.Count(machine::Place::PassTube), pass);
        EXPECT_EQ(s.Count(machine::Place::FailTube), fail);
        int inPass = 0, inFail = 0;
        for (const machine::DeviceRecord& d : machine->Ledger()) {
            inPass += d.place == machine::Place::PassTube;
            inFail += d.place == machine::Place::FailTube;
        }
        EXPECT_EQ(inPass, pass);
        EXPECT_EQ(inFail, fail);
    }
    // pgsim programmed every device once over the serial line, after `refused` refusals of
    // the program frame; the console asked `negative` status frames again, and each came.
    // `again`: program frames the console sent again after a silence, of which `lost`
    // started an operation whose result never reached the console.
    void ExpectSerialCountsAgree(int devices = kDevices, int refused = 0, int negative = 0, int again = 0,
                                 int lost = 0) {
        // The pair for the last frame may still be on its way to pgsim.
        WaitReal([&] {
            auto n = PgsimCounts();
            return n["positive"] + n["negative"] + n["superseded"] >= n["statusframes"];
        }, 3000);
        const auto c = PgsimCounts();
        EXPECT_EQ(c.at("programframes"), devices + refused + again);
        EXPECT_EQ(c.at("accepted"), devices + lost);
        EXPECT_EQ(c.at("refused"), refused);
        EXPECT_EQ(c.at("negative"), negative);
        EXPECT_EQ(c.at("resent"), negative);
        // Every status frame gets its pair; a frame cut short gets none, and the wait for
        // it ends with the next program frame.
        EXPECT_EQ(c.at("positive") + c.at("negative") + c.at("superseded"), c.at("statusframes"));
        EXPECT_EQ(c.at("superseded"), lost);
        EXPECT_EQ(c.at("unanswered"), 0);
        if (lost == 0) {
            EXPECT_EQ(c.at("good"), logic->Day().pass);
            EXPECT_EQ(c.at("fail") + c.at("hwerror"), logic->Day().fail);
        } else {
            EXPECT_EQ(c.at("good") + c.at("fail") + c.at("hwerror"), devices + lost);
        }
        EXPECT_EQ(c.at("program"), 0);  // nothing programmed over the remote link
    }
    // Today's work report row of the project holds the console's counts of the run.
    ReportRow ExpectRowOfTheRun() {
        const console::CivilTime today = dates->LocalNow();
        const ReportRow row = Row("KV24C16", "E2E.eprj", records::ReportDate(today.year, today.month, today.day));
        EXPECT_EQ(row.pass, logic->Day().pass);
        EXPECT_EQ(row.fail, logic->Day().fail);
        EXPECT_EQ(row.total, kDevices);
        return row;
    }
    // eprj.log lists the passed files in order: each device after a failure got the same
    // file again, so the passes took the files one after the other.
    void ExpectProjectLogOfThePasses(const fs::path& folder) {
        const int pass = logic->Day().pass;
        const std::string log = ReadBytes(folder / "eprj.log");
        std::string expected;
        for (int i = 0; i < pass; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "w%03d.hex", i);
            expected += std::string(name) + "\r\n";
        }
        const std::size_t separator = log.find("\r\n", log.find("\xA6\xA1"));
        ASSERT_NE(separator, std::string::npos);
        EXPECT_EQ(log.substr(separator + 2), expected);
        int saved = 0;
        for (const auto& e : form.log) saved += e.text.rfind("SAV : ", 0) == 0;
        EXPECT_EQ(saved, pass);
        EXPECT_EQ(logic->WorkFiles().currentIndex, pass);
    }

    std::shared_ptr<machine::CMachine> machine;
    pid_t serialPgsim = 0;
    std::string pgsimCounts;

    static std::string ReadBytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

class WorkEndToEnd : public EndToEndRig, public ::testing::WithParamInterface<records::test::Engine> {
protected:
    records::test::Engine RecordsEngine() const override { return GetParam(); }
};

TEST_P(WorkEndToEnd, AHundredDevicesAreProgrammedSortedCountedAndRecorded) {
    WriteIni("INTERFACE=65536\r\nPORT=0\r\n", "");
    TestDialog project = MakeProject();
    StartConsole();
    ASSERT_TRUE(logic->LinkInUse());
    ASSERT_TRUE(WaitReal([&] { return logic->Project().deviceName == "KV24C16"; })) << form.LogText();
    LoadMachine();

    // The operator applies the work project (repeat on, as the dialog opens), then presses
    // Start and Tube End.
    ASSERT_EQ(Apply(project), 1);
    logic->WorkFiles().repeat = 1;
    ASSERT_TRUE(logic->ProjectLoaded());
    EXPECT_EQ(RowCount(), 1);
    RunTheTube();

    ExpectCountsAgree();
    const ReportRow row = ExpectRowOfTheRun();
    EXPECT_EQ(row.worker, "Kim Minsu");
    EXPECT_GT(row.times, 0);
    EXPECT_EQ(RowCount(), 1);
    ExpectProjectLogOfThePasses(project.folder);
}

// The same run with the device journal and the device table: each device is in the
// journal once, with its file, its place in its tube, the socket's insertion count and the
// stages of its course up to its result, and in the records database's device table once.
TEST_P(WorkEndToEnd, EveryDeviceOfTheRunIsInTheJournalAndTheDeviceTableOnce) {
    WriteIni("INTERFACE=65536\r\nPORT=0\r\n", "");
    TestDialog project = MakeProject();
    StartConsole();
    ASSERT_TRUE(logic->Journal().Open());
    logic->Journal().StartDeviceTable(connection);
    ASSERT_TRUE(WaitReal([&] { return logic->Project().deviceName == "KV24C16"; })) << form.LogText();
    LoadMachine();
    ASSERT_EQ(Apply(project), 1);
    logic->WorkFiles().repeat = 1;
    RunTheTube();
    ExpectCountsAgree();
    ExpectRowOfTheRun();

    const std::vector<journal::DeviceRecord> records = logic->Journal().Journal()->ReadAfter(0, 1000);
    ASSERT_EQ(records.size(), static_cast<size_t>(kDevices));
    int pass = 0, fail = 0, passes = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const journal::DeviceRecord& r = records[i];
        SCOPED_TRACE("record " + std::to_string(r.seq));
        EXPECT_EQ(r.seq, static_cast<int64_t>(i + 1));
        EXPECT_EQ(r.reportFile, "E2E.eprj");
        EXPECT_EQ(r.resultText, r.result == "pass" ? "oprGood" : "oprFail");
        // The file of the device: after a failure the same file again.
        char file[16];
        std::snprintf(file, sizeof file, "w%03d.hex", passes);
        EXPECT_EQ(r.file, file);
        if (r.result == "pass") ++passes;
        // Its place in its tube, counted as the tubes filled.
        EXPECT_EQ(r.tubePosition, r.result == "pass" ? ++pass : ++fail);
        EXPECT_EQ(r.tube, r.result == "pass" ? 0 : 1);
        EXPECT_EQ(r.insertion, static_cast<int64_t>(i + 1));
        EXPECT_GT(r.stageMs[insight::STAGE_FEED], 0u);
        EXPECT_GT(r.stageMs[insight::STAGE_PROGRAM], 0u);
        EXPECT_EQ(r.cycleMs, r.stageMs[0] + r.stageMs[1] + r.stageMs[2]);
    }
    EXPECT_EQ(pass, logic->Day().pass);
    EXPECT_EQ(fail, logic->Day().fail);
    // The device table takes every record, once.
    records::DeviceForwarder* f = logic->Journal().Forwarder();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(clock->AdvanceUntil([&] { return f->Cursor() == kDevices; }, 60000, 10));
    records::CQuery q;
    ASSERT_EQ(q.Connect(connection), 1);
    ASSERT_EQ(q.Execute("SELECT count(*) AS n, count(DISTINCT uid) AS u FROM device_record"), 1);
    ASSERT_NE(q.Fetch(), records::CQuery::kNoData);
    EXPECT_EQ(q.GetInt("n"), kDevices);
    EXPECT_EQ(q.GetInt("u"), kDevices);
    q.CloseStatement();
}

INSTANTIATE_TEST_SUITE_P(Engines, WorkEndToEnd,
                         ::testing::Values(records::test::Engine::SQLite, records::test::Engine::PostgreSQL),
                         records::test::EngineName);

// The serial link's runs keep their records in SQLite.
class SerialEndToEnd : public EndToEndRig {
protected:
    records::test::Engine RecordsEngine() const override { return records::test::Engine::SQLite; }
};

// The serial line alone: no work project, nothing loaded, and not one statement on
// work_report. The table is moved aside for the run, so that any statement on it would
// be refused and land in the data log.
TEST_F(SerialEndToEnd, AHundredDevicesOverTheSerialLineAloneKeepNoWorkReport) {
    WriteIni("INTERFACE=0\r\nPORT=1\r\n", "TOGETHER=0\r\n");
    StartSerialPgsim();
    StartConsole();
    ASSERT_FALSE(logic->LinkInUse());
    ASSERT_TRUE(logic->Serial().IsOpen()) << form.LogText();
    LoadMachine();
    {
        records::CQuery q;
        ASSERT_EQ(q.Connect(connection), 1);
        ASSERT_EQ(q.Execute("ALTER TABLE work_report RENAME TO work_report_aside"), 1);
    }
    RunTheTube();

    ExpectCountsAgree();
    ExpectSerialCountsAgree();
    EXPECT_EQ(PgsimCounts().at("loadfile") + PgsimCounts().at("loadproject"), 0);
    logic.reset();  // the console's release, which writes the work report when it keeps one
    EXPECT_TRUE(DataLogLines().empty());
    {
        records::CQuery q;
        ASSERT_EQ(q.Connect(connection), 1);
        ASSERT_EQ(q.Execute("ALTER TABLE work_report_aside RENAME TO work_report"), 1);
    }
    EXPECT_EQ(RowCount(), 0);
}

// Both links: the remote link loads each device's work file, the serial line programs it
// and carries the result; the work report row is kept.
TEST_F(SerialEndToEnd, AHundredDevicesOverBothLinksLoadRemotelyProgramSeriallyAndAreRecorded) {
    WriteIni("INTERFACE=0\r\nPORT=1\r\n", "TOGETHER=1\r\n");
    TestDialog project = MakeProject();
    StartSerialPgsim();  // it reads TOGETHER=1 and connects to the console's server too
    StartConsole();
    ASSERT_TRUE(logic->LinkInUse());
    ASSERT_TRUE(logic->Serial().IsOpen()) << form.LogText();
    ASSERT_TRUE(WaitReal([&] { return logic->Project().deviceName == "KV24C16"; })) << form.LogText();
    LoadMachine();
    ASSERT_EQ(Apply(project), 1);
    logic->WorkFiles().repeat = 1;
    ASSERT_TRUE(logic->ProjectLoaded());
    RunTheTube();

    ExpectCountsAgree();
    ExpectSerialCountsAgree();
    // One load for each device, and one more for the next file before the supply finds
    // the input tube empty.
    EXPECT_EQ(PgsimCounts().at("loadfile"), kDevices + 1);
    ExpectRowOfTheRun();
    EXPECT_EQ(RowCount(), 1);
    ExpectProjectLogOfThePasses(project.folder);
}

// The console's frame receiver against pgsim's faults, a run of devices each: what the
// receiver must take in its stride costs no device and no count.
struct SerialFaultRow {
    const char* name;
    std::vector<std::string> options;
    int refused;        // program frames refused in all
    bool askedAgain;    // every result frame is asked for again by a negative pair
    int again = 0;      // program frames sent again after a silence
    int lost = 0;       // operations whose result did not reach the console
};

class SerialFaults : public EndToEndRig, public ::testing::WithParamInterface<SerialFaultRow> {
protected:
    records::test::Engine RecordsEngine() const override { return records::test::Engine::SQLite; }
};

TEST_P(SerialFaults, EveryDeviceIsCountedOnce) {
    constexpr int kRunDevices = 20;
    const SerialFaultRow& row = GetParam();
    WriteIni("INTERFACE=0\r\nPORT=1\r\n", "TOGETHER=0\r\n");
    StartSerialPgsim(row.options);
    StartConsole();
    ASSERT_TRUE(logic->Serial().IsOpen()) << form.LogText();
    LoadMachine(kRunDevices);
    RunTheTube(row.again > 0);
    ExpectCountsAgree(kRunDevices);
    ExpectSerialCountsAgree(kRunDevices, row.refused, row.askedAgain ? kRunDevices : 0, row.again, row.lost);
    EXPECT_EQ(form.LogText().find("ALM > Serial"), std::string::npos) << form.LogText();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SerialFaults,
    ::testing::Values(SerialFaultRow{"StrayBytesBetweenFrames", {"--serial-fault", "noise"}, 0, false},
                      SerialFaultRow{"WrongChecksum", {"--serial-fault", "checksum"}, 0, true},
                      SerialFaultRow{"LowerCaseChecksum", {"--serial-fault", "lower-case"}, 0, true},
                      SerialFaultRow{"UnknownStatus", {"--serial-fault", "unknown-status"}, 0, true},
                      SerialFaultRow{"RefusedFiveTimes",
                                     {"--serial-fault", "refuse", "--serial-fault-count", "5"}, 5, false},
                      // After 1 s of silence the console sends the program frame again.
                      SerialFaultRow{"SilentOnce", {"--serial-fault", "silent", "--serial-fault-count", "1"}, 0,
                                     false, 1, 0},
                      SerialFaultRow{"ResultCutInTheMiddle", {"--serial-fault", "cut", "--serial-fault-count", "1"},
                                     0, false, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The device cycle through the console's real programming cycle (real library, pgsim) on
// the simulated clock, with option "Fast hand-off" off and on. The clock stands still
// while the programmer works, so a programming operation takes no simulated time and the
// cycle is the machine's own course plus whatever the actors lose waiting for each other.
class HandOffCycle : public EndToEndRig, public ::testing::WithParamInterface<bool> {
protected:
    records::test::Engine RecordsEngine() const override { return records::test::Engine::SQLite; }
    // The timed moves on a device's path through the socket with these timings: gripper
    // open, transfer check (half a blower time), lade down, blower, then the supply's
    // pause after the project load, slider push and pull back, gripper close.
    static constexpr int64_t kCourseMs = 200 + 100 + 300 + 200 + 600 + 300 + 150 + 300;

    // Runs kDevices devices and returns the programming starts' simulated times.
    std::vector<uint32_t> ProgrammingStarts(uint32_t options) {
        constexpr int kDevices = 10;
        const int port = progtest::FreePort();
        std::ofstream ini(dir / "ws" / "ZorvCons.ini", std::ios::binary);
        ini << "[IO]\r\nDriver=sim\r\n[SIM]\r\nInputDevices=" << kDevices << "\r\n"
            << "[REMOTELIB]\r\nLibrary=" ZORV_REMOTELB "\r\nProgrammer=" ZORV_PGSIM "\r\nADDRESS=127.0.0.1\r\nPORT="
            << port << "\r\n[CONFIGURATION]\r\nINTERFACE=" << options << "\r\nPORT=0\r\nTUBE LENGTH=200\r\n"
            << "[TIMES]\r\nPGM timeout=20\r\nProgramDefect=0\r\nCylinderWork=300\r\nSliderWork=300\r\n"
            << "BlowerWork=200\r\nZifferOpen=200\r\nZifferClose=300\r\nSliderWait=600\r\n"
            << "[PGSIM]\r\nOpTime=5\r\nSteps=1\r\nFailRatio=0\r\n";
        ini.close();
        const TestDialog project = MakeProject("CYC", 1);

        logic->ReadRunningSettings();
        app::AssembleLine(*logic, app::ReadLineChoice(settings::ProfileFile()));
        EXPECT_TRUE(logic->BindRemoteControl());
        logic->CreateProgrammerClient();
        logic->CreateLineController();
        logic->SetupProgrammerLink();
        EXPECT_TRUE(WaitReal([&] { return logic->Project().deviceName == "KV24C16"; })) << form.LogText();
        EXPECT_TRUE(clock->AdvanceUntil([&] { return (logic->Line().State() & LINE_READY) != 0; }, 10000, 10));
        std::shared_ptr<machine::CMachine> machine = logic->Machine();
        if (!machine) return {};
        EXPECT_EQ(Apply(project), 1);
        logic->WorkFiles().repeat = 1;
        logic->OnStart();
        form.checked[console::IDC_TUBE_END] = true;
        logic->OnTubeEnd();

        // The clock stands still from the moment the console waits for the programmer:
        // the pump waits in real time before simulated time may go on.
        platform::UiQueue* q = queue.get();
        clock->SetPump([this, q] {
            const bool handled = q->ProcessPending() > 0;
            if (!WaitingForTheProgrammer()) return handled;
            WaitReal([&] { return !WaitingForTheProgrammer(); });
            return true;
        });
        std::vector<uint32_t> starts;
        EXPECT_TRUE(Run(
            [&] {
                const uint32_t s = logic->Cycle().ProgrammingStart();
                if (logic->GetZifState() != ZIF_INSERTED && s != 0 && (starts.empty() || starts.back() != s))
                    starts.push_back(s);
                return (logic->Line().State() & LINE_READY) != 0;
            },
            600'000))
            << form.LogText();
        EXPECT_EQ(logic->Day().pass, kDevices) << form.LogText();
        return starts;
    }
};

TEST_P(HandOffCycle, CycleIsTheMechanicalCourseWithTheOptionOnAndThePollsWithItOff) {
    const bool fast = GetParam();
    const std::vector<uint32_t> starts = ProgrammingStarts(OPT_EXEC_PG4UW | (fast ? OPT_FAST_HANDOFF : 0));
    ASSERT_EQ(starts.size(), 10u);
    std::vector<int64_t> cycles;
    for (size_t i = 3; i < starts.size(); ++i) cycles.push_back(int64_t{starts[i]} - starts[i - 1]);
    for (int64_t c : cycles) {
        if (fast) {
            EXPECT_EQ(c, kCourseMs);
        } else {
            // As before the option: the supply's 250 ms look, the console's 250 ms tick and
            // the egress's 100 ms poll add their waits, and the console's tick sets the
            // pace: whole ticks apart (2250, 2500 or 2750 ms), never the course itself.
            EXPECT_GT(c, kCourseMs);
            EXPECT_EQ(c % ConsoleLogic::kCyclePeriodMs, 0) << c;
            EXPECT_LE(c, kCourseMs + 600);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Option, HandOffCycle, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

}  // namespace
