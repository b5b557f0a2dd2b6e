// The unattended demo run (zorvcons --autorun ID), as tools/demo.sh starts it without a
// display: a real console process on a workspace made by make-workspace.sh, with the
// programmer simulator it launches and the simulated machine, the password on its
// standard input. A short programming time, a small input tube and the faster clock keep it
// to seconds; one run of the whole demo goes in real time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/InstanceGuard.h"
#include "programmer/FreePort.h"
#include "records/DatabaseSettings.h"
#include "records/Query.h"
#include "records/Statements.h"
#include "settings/IniFile.h"
#include "settings/Keys.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDevices = 3;
// The faster clock of the runs (--speed), kept modest: the tests share the machine.
constexpr const char* kSpeed = "10";

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Outcome {
    int code = -1;  // -1: killed after the real-time limit
    std::string out;
};

class AutoRunTest : public ::testing::Test {
protected:
    void SetUp() override { MakeWorkspace(""); }
    // The workspace of make-workspace.sh with option link ("", "--serial", "--together").
    void MakeWorkspace(const std::string& link) {
        ws = fs::temp_directory_path() / ("zautorun-" + std::to_string(getpid()));
        fs::remove_all(ws);
        const std::string make = "DEMO_PORT=" + std::to_string(FreePort()) + " bash '" ZORV_SOURCE
                                 "/tools/make-workspace.sh' " + link + " '" + ws.string() + "' '" ZORV_BIN "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0);
        settings::IniFile ini((ws / "ZorvCons.ini").string());
        ini.WriteString("PGSIM", "OpTime", "100");
        ini.WriteString("SIM", "InputDevices", std::to_string(kDevices));
    }
    void TearDown() override {
        StopSerialPgsim();
        KillOurPgsims();
        fs::remove_all(ws);
    }

    // Runs the console with the password on its standard input; a run that has not ended
    // after limit is killed. Its standard output and error are read as a terminal shows
    // them, in one. inChild, when set, runs in the child just before the console starts.
    Outcome Run(const std::string& id, const std::string& password,
                std::chrono::seconds limit = std::chrono::seconds(120), const std::function<void()>& inChild = {}) {
        const fs::path out = ws.string() + ".out";
        int in[2];
        if (::pipe(in) != 0) return {};
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(in[0], 0);
            ::close(in[1]);
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            // A runtime folder of its own: the single-instance lock of a console that
            // another test runs meanwhile is not this one's.
            const fs::path runtime = Runtime();
            fs::create_directories(runtime);
            fs::permissions(runtime, fs::perms::owner_all);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            if (inChild) inChild();
            std::vector<std::string> words = {"zorvcons", "--workspace", ws.string(), "--autorun", id};
            words.insert(words.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            ::execv(ZORV_BIN "/zorvcons", argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        const std::string line = password + "\n";
        if (::write(in[1], line.data(), line.size()) < 0) ADD_FAILURE() << "no password written";
        ::close(in[1]);
        Outcome o;
        int status = 0;
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        pid_t done = 0;
        while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (done == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        } else if (WIFEXITED(status)) {
            o.code = WEXITSTATUS(status);
        }
        o.out = Read(out);
        fs::remove(out);
        return o;
    }

    // The programmer simulators the console started in this workspace.
    void KillOurPgsims() {
        for (const auto& e : fs::directory_iterator("/proc")) {
            const std::string pid = e.path().filename();
            if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
            std::error_code ec;
            const fs::path exe = fs::read_symlink(e.path() / "exe", ec);
            const fs::path cwd = fs::read_symlink(e.path() / "cwd", ec);
            if (exe.filename() == "pgsim" && cwd == ws) ::kill(std::stoi(pid), SIGKILL);
        }
    }

    // pgsim in the workspace as tools/demo.sh starts it for the serial line; returns once
    // its pty link is there.
    void StartSerialPgsim() {
        pgsim = ::fork();
        if (pgsim == 0) {
            if (::chdir(ws.c_str()) != 0) ::_exit(127);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::execl(ZORV_BIN "/pgsim", "pgsim", "--headless", "--workspace", ws.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::is_symlink(fs::symlink_status(ws / "serial/ttyPGM0")) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::is_symlink(fs::symlink_status(ws / "serial/ttyPGM0")));
    }
    void StopSerialPgsim() {
        if (pgsim <= 0) return;
        ::kill(pgsim, SIGTERM);
        ::waitpid(pgsim, nullptr, 0);
        pgsim = 0;
    }
    // The work report rows of the workspace's records database, as the database holds them.
    std::vector<records::WorkReportRow> Rows() {
        fs::current_path(ws);
        const settings::IniFile ini("ZorvCons.ini");
        records::CQuery q;
        EXPECT_EQ(q.Connect(records::ConnectionString(ini)), 1);
        std::vector<records::WorkReportRow> rows;
        EXPECT_TRUE(records::SearchWorkReports(q, records::WorkReportSearch{}, rows));
        fs::current_path(fs::temp_directory_path());
        return rows;
    }
    int RowCount() { return static_cast<int>(Rows().size()); }

    fs::path Runtime() const { return ws / "runtime"; }

    fs::path ws;
    pid_t pgsim = 0;
    // Further options of the console's command line.
    std::vector<std::string> args = {"--speed", kSpeed};
};

// The whole demo in real time: login, work project, the tube's devices, tube end, exit with
// code 0; the log in the terminal and where the records are.
TEST_F(AutoRunTest, RunsTheDemoToItsEndAndSaysWhereTheRecordsAre) {
    args.clear();
    const Outcome o = Run("demo", "kolvar7100");
    ASSERT_EQ(o.code, 0) << o.out;
    // The console's own log lines, as they came.
    for (const char* line : {"LOG > Startup Kolvar...", "LOG > demo.", "ZIF > Programming...", "LOG > Tube End Checked.",
                             "LOG > close..", "autorun: box \"EXIT\""})
        EXPECT_NE(o.out.find(line), std::string::npos) << line << "\n" << o.out;
    EXPECT_NE(o.out.find("autorun: workspace: " + ws.string() + "\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("autorun: database: " + (ws / "DB/ZorvCons.db").string()), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("autorun: project log: " + (ws / "projects/demo/eprj.log").string()), std::string::npos) << o.out;

    // The day's row holds every device of the tube.
    const std::vector<records::WorkReportRow> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].pass + rows[0].fail, kDevices);
    EXPECT_NE(o.out.find("total " + std::to_string(rows[0].total) + ", pass " + std::to_string(rows[0].pass)),
              std::string::npos) << o.out;
    EXPECT_NE(Read(ws / "projects/demo/eprj.log").find(".hex\r\n"), std::string::npos);
}

// The number in "NAME %d" after the last "autorun: " line holding prefix, -1 when none.
long long Figure(const std::string& out, const std::string& prefix, const std::string& name) {
    const std::size_t line = out.rfind("autorun: " + prefix);
    if (line == std::string::npos) return -1;
    const std::size_t end = out.find('\n', line);
    const std::size_t at = out.substr(line, end - line).find(name + " ");
    return at == std::string::npos ? -1 : std::atoll(out.c_str() + line + at + name.size() + 1);
}

// Lines of the workspace's daily program logs that begin with prefix.
int LoggedLines(const fs::path& ws, const std::string& prefix) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(ws / "logs")) {
        if (e.path().filename().string().rfind("PGM-", 0) != 0) continue;
        std::istringstream lines(Read(e.path()));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(prefix, 0) == 0) ++n;
    }
    return n;
}

// A long unattended run on the faster clock: the operator feeds a few hundred devices,
// empties every full tube, clears the alarms of the troubles it causes at the machine and
// of the programmer's failures and hardware errors, and ends with TUBE END. Nothing is
// lost: the form's counts, the database row and the log's result lines all equal what the
// tubes hold (with what was taken out with them).
TEST_F(AutoRunTest, AnOperatorRunsHundredsOfDevicesThroughAlarmsAndLosesNone) {
    constexpr int kMany = 300;
    {
        settings::IniFile ini((ws / "ZorvCons.ini").string());
        ini.WriteString("PGSIM", "FailRatio", "0.1");
        ini.WriteString("PGSIM", "HwErrorRatio", "0.02");
    }
    args = {"--speed", "30", "--autorun-devices", std::to_string(kMany), "--autorun-faults", "25",
            "--autorun-limit", "580"};
    const Outcome o = Run("demo", "kolvar7100", std::chrono::seconds(600));
    ASSERT_EQ(o.code, 0) << o.out;
    for (const char* line : {"autorun: the operator feeds 300 devices", "autorun: windows open beside the console: ",
                             "Simulated machine - Kolvar7100", "autorun: the PASS tube is full: taken out",
                             "autorun: trouble at the machine: jam", "autorun: trouble at the machine: tube-pulled",
                             "autorun: all 300 devices are in: TUBE END", "LOG > Tube End Checked.", "autorun: Exit"})
        EXPECT_NE(o.out.find(line), std::string::npos) << line << "\n" << o.out;

    const long long tube[2] = {Figure(o.out, "the tubes:", "PASS"), Figure(o.out, "the tubes:", "FAIL")};
    EXPECT_EQ(tube[0] + tube[1], kMany) << o.out;
    EXPECT_GT(tube[1], 0) << o.out;
    EXPECT_NE(o.out.find(", lost 0;"), std::string::npos) << o.out;
    EXPECT_EQ(Figure(o.out, "counted:", "form PASS"), tube[0]) << o.out;
    EXPECT_EQ(Figure(o.out, "counted:", "FAIL"), tube[1]) << o.out;
    // The database row and the log files, read here.
    const std::vector<records::WorkReportRow> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].pass, tube[0]);
    EXPECT_EQ(rows[0].fail, tube[1]);
    EXPECT_EQ(LoggedLines(ws, "ZIF > Programming... OK("), tube[0]);
    EXPECT_EQ(LoggedLines(ws, "ZIF > Programming... FAIL("), tube[1]);
}

// On the faster clock the programmer simulator keeps the console's pace: its 100 ms
// operations take 100 ms of the console's program time, not ten times as long.
TEST_F(AutoRunTest, TheProgrammerSimulatorKeepsTheFasterClocksPace) {
    const Outcome o = Run("demo", "kolvar7100");
    ASSERT_EQ(o.code, 0) << o.out;
    std::istringstream lines(o.out);
    int results = 0;
    for (std::string line; std::getline(lines, line);) {
        double seconds = 0;
        if (std::sscanf(line.c_str(), "ZIF > Programming... OK(%lfsec)", &seconds) != 1 &&
            std::sscanf(line.c_str(), "ZIF > Programming... FAIL(%lfsec)", &seconds) != 1)
            continue;
        ++results;
        EXPECT_LT(seconds, 0.5) << line;
    }
    EXPECT_EQ(results, kDevices) << o.out;
}

// The faster clock is for the simulated machine alone: with the real card it is refused
// before anything starts, saying why, from the command line as from the INI file.
TEST_F(AutoRunTest, TheFasterClockIsRefusedWithTheRealCard) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* speedKey;  // [SIM] Speed, or none
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"command line", {"--speed", "5"}, nullptr, 2,
         "zorvcons: --speed 5 runs the clock faster than life, which only the simulated machine can follow; this "
         "workspace uses the real card ([IO] Driver=comedi)"},
        {"INI file", {}, "7", 1, "zorvcons: [SIM] Speed=7 runs the clock faster than life"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            settings::IniFile ini((ws / "ZorvCons.ini").string());
            ini.WriteString("IO", "Driver", "comedi");
            ini.WriteString("SIM", "Speed", c.speedKey ? c.speedKey : "1");
        }
        args = c.args;
        const Outcome o = Run("demo", "kolvar7100", std::chrono::seconds(30));
        EXPECT_EQ(o.code, c.code) << o.out;
        EXPECT_NE(o.out.find(c.says), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("LOG >"), std::string::npos) << o.out;  // nothing started
    }
}

// What went wrong ends the run with a non-zero code, by itself.
TEST_F(AutoRunTest, FailuresEndWithANonZeroCode) {
    struct Case {
        const char* what;
        std::string id, password;
        std::function<void(settings::IniFile&)> spoil;
        const char* says;
    };
    const Case cases[] = {
        {"wrong password", "demo", "not-the-password", nullptr, "autorun: login failed"},
        {"no devices in the tube", "demo", "kolvar7100",
         [](settings::IniFile& ini) { ini.WriteString("SIM", "InputDevices", "0"); }, "autorun: failed:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.spoil) {
            settings::IniFile ini((ws / "ZorvCons.ini").string());
            c.spoil(ini);
        }
        const Outcome o = Run(c.id, c.password);
        EXPECT_GT(o.code, 0) << o.out;
        EXPECT_NE(o.out.find(c.says), std::string::npos) << o.out;
        KillOurPgsims();
    }
}

// The serial line alone: no work project, START once the line controller is ready, the
// console's counts at the end and no work report row.
TEST_F(AutoRunTest, OverTheSerialLineAloneRunsWithoutAWorkProject) {
    MakeWorkspace("--serial");
    settings::IniFile ini((ws / "ZorvCons.ini").string());
    ini.WriteString("PGSIM", "OpTime", "100");
    ini.WriteString("SIM", "InputDevices", std::to_string(kDevices));
    // The faster clock from the INI file, which the separately started pgsim reads too.
    ini.WriteString("SIM", "Speed", kSpeed);
    args.clear();
    StartSerialPgsim();
    const Outcome o = Run("demo", "kolvar7100");
    ASSERT_EQ(o.code, 0) << o.out;
    for (const char* line : {"autorun: the serial line alone: no work project to apply", "ZIF > Programming...",
                             "autorun: the serial line alone keeps no work report: pass ", "autorun: box \"EXIT\""})
        EXPECT_NE(o.out.find(line), std::string::npos) << line << "\n" << o.out;
    const std::size_t at = o.out.find("keeps no work report: pass ");
    int pass = -1, fail = -1;
    ASSERT_EQ(std::sscanf(o.out.c_str() + at, "keeps no work report: pass %d, fail %d", &pass, &fail), 2);
    EXPECT_EQ(pass + fail, kDevices);
    EXPECT_EQ(o.out.find("LOG > demo."), std::string::npos);  // no work project was applied
    EXPECT_EQ(RowCount(), 0);

    // Without pgsim there is no serial line: the run fails at once.
    StopSerialPgsim();
    const Outcome none = Run("demo", "kolvar7100");
    EXPECT_GT(none.code, 0) << none.out;
    EXPECT_NE(none.out.find("autorun: failed: no link to the programmer: the serial port did not open"),
              std::string::npos) << none.out;
}

// Another copy of the console runs: the unattended run fails at once, saying which copy
// runs and where (its standard error says the same).
TEST_F(AutoRunTest, AnotherCopyFailsTheRunSayingWhichCopyRuns) {
    fs::create_directories(Runtime());
    platform::InstanceGuard first("ZorvControlSoftwareForKolvar7100", Runtime().string());
    ASSERT_EQ(first.Acquire("/var/lib/zorvcons"), platform::InstanceGuard::Outcome::Acquired);
    const Outcome o = Run("demo", "kolvar7100");
    EXPECT_EQ(o.code, 3) << o.out;
    const std::string which =
        "another copy of the console runs (process " + std::to_string(getpid()) + ", workspace /var/lib/zorvcons)";
    EXPECT_NE(o.out.find("zorvcons: " + which), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("autorun: failed: " + which), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("LOG >"), std::string::npos) << o.out;  // the second copy logs nothing
}

// Qt's own notes (the offscreen plugin's "This plugin does not support ...", the runtime
// folder's warnings) are not mixed into what the operator reads; the trace channel has
// them.
TEST_F(AutoRunTest, QtsOwnNotesStayOutOfTheOutput) {
    const fs::path trace = ws.string() + ".trace";
    const Outcome o = Run("demo", "kolvar7100", std::chrono::seconds(120), [this, trace] {
        fs::permissions(Runtime(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);  // Qt notes 0755
        ::setenv("ZORV_TRACE", trace.c_str(), 1);
    });
    const std::string traced = Read(trace);
    fs::remove(trace);
    ASSERT_EQ(o.code, 0) << o.out;
    for (const char* note : {"This plugin does not support", "QStandardPaths"})
        EXPECT_EQ(o.out.find(note), std::string::npos) << note << "\n" << o.out;
    EXPECT_NE(o.out.find("LOG > Startup Kolvar..."), std::string::npos) << o.out;  // the console's own lines stay
    EXPECT_NE(traced.find("QT      >> This plugin does not support"), std::string::npos);
    EXPECT_NE(traced.find("QT      >> QStandardPaths: wrong permissions on runtime directory"), std::string::npos);
}

// With [MQTT] pointed at the broker that tools/test.sh starts, a real reader of the feed
// (mosquitto_sub) sees the run: the state ready and running, the queue alarm as an event,
// and "offline" after Exit.
TEST_F(AutoRunTest, PublishesTheRunToTheShopsBroker) {
    const char* broker = std::getenv("ZORV_TEST_MQTT");
    if (!broker || !*broker) GTEST_SKIP() << "no broker: tools/test.sh starts one (tools/start-mosquitto.sh)";
    const std::string endpoint = broker;
    const std::string host = endpoint.substr(0, endpoint.rfind(':'));
    const std::string port = endpoint.substr(endpoint.rfind(':') + 1);
    const std::string prefix = "autorun/" + std::to_string(getpid());
    {
        settings::IniFile ini((ws / "ZorvCons.ini").string());
        ini.WriteString("MQTT", "Host", host);
        ini.WriteString("MQTT", "Port", port);
        ini.WriteString("MQTT", "TopicPrefix", prefix);
    }
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t sub = ::fork();
    if (sub == 0) {
        ::dup2(out[1], 1);
        // Line by line: its debug lines (SUBACK) are not flushed otherwise.
        ::execlp("stdbuf", "stdbuf", "-oL", "mosquitto_sub", "-h", host.c_str(), "-p", port.c_str(), "-q", "1", "-v", "-d",
                 "-t", (prefix + "/#").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    ASSERT_GT(sub, 0);
    std::string seen;
    // Reads the reader's output until text appears or 20 s have passed.
    const auto readUntil = [&](const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (seen.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{out[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
            char buf[4096];
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0) return false;
            seen.append(buf, static_cast<size_t>(n));
        }
        return true;
    };
    const bool subscribed = readUntil("received SUBACK");
    const Outcome o = subscribed ? Run("demo", "kolvar7100") : Outcome{};
    const bool offline = subscribed && readUntil("\"state\":\"offline\"}");
    ::kill(sub, SIGTERM);
    ::waitpid(sub, nullptr, 0);
    ::close(out[0]);
    ASSERT_TRUE(subscribed) << seen;
    ASSERT_EQ(o.code, 0) << o.out;
    EXPECT_TRUE(offline) << seen;
    EXPECT_NE(o.out.find("LOG > MQTT: connected to " + endpoint + ", topics " + prefix + "/#."), std::string::npos)
        << o.out;
    // The states in the order they came.
    std::vector<std::string> states;
    std::istringstream lines(seen);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix + "/state ", 0) != 0) continue;
        const size_t at = line.find("\"state\":\"");
        if (at != std::string::npos) states.push_back(line.substr(at + 9, line.find('"', at + 9) - at - 9));
    }
    const auto ready = std::find(states.begin(), states.end(), "ready");
    EXPECT_NE(ready, states.end()) << seen;
    EXPECT_NE(std::find(ready, states.end(), "running"), states.end()) << seen;
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), "offline");
    EXPECT_NE(seen.find(prefix + "/alarm {\"handler\":"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\"text\":\"Not found device at queue-sensor.\""), std::string::npos) << seen;
}

}  // namespace

namespace {

// The real console killed with SIGKILL twice in the middle of real runs (tools/kill-test.sh,
// shortened; the tool itself runs 20 kills): after the last run the work report row equals
// the devices of the journal, none was counted twice, the device table holds each once.
TEST(KillTest, TheRealConsoleKilledTwiceInItsRunsLosesNoDeviceAndCountsNoneTwice) {
    const std::string run = "DEMO_PORT=" + std::to_string(FreePort()) + " bash '" ZORV_SOURCE
                            "/tools/kill-test.sh' --kills 2 --seed 11 --speed " + std::string(kSpeed) +
                            " --bin '" ZORV_BIN "' 2>&1";
    std::string out;
    if (FILE* p = popen(run.c_str(), "r")) {
        char buf[512];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        const int status = pclose(p);
        EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    }
    EXPECT_NE(out.find("kill-test: OK: the row equals the devices of the journal after 2 kills"), std::string::npos)
        << out;
}

}  // namespace
