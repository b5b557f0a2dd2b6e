// The end of the console as a process: Exit and the end signals run the whole release
// order (the programmer simulator it started ends, the instance socket goes, no thread of
// ours is left), the day's counts and program log survive a SIGTERM, a start-up line of
// the programmer link reaches the console log, and a failed start ends with code 1. The console runs on the demo-like
// workspace of tools/make-workspace.sh, driven by the console runner.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>

#include "ProcessFixture.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

// A loopback port nobody listens on, held by the returned socket when hold is set.
int LoopbackPort(int* held = nullptr) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    if (held) {
        listen(fd, 1);
        *held = fd;
    } else {
        close(fd);
    }
    return ntohs(a.sin_port);
}


class Shutdown : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zshutdown-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all);  // the guard's folder: ours alone, whatever the umask
    }
    void TearDown() override {
        if (heldPort >= 0) close(heldPort);
        console.Kill();
        for (pid_t pid : ProgrammersInWorkspace(true)) kill(pid, SIGKILL);  // a failed test leaves none behind
        fs::remove_all(dir);
    }
    // The demo workspace on the given port, with a quick programmer simulator.
    void MakeWorkspace(int port) {
        const std::string cmd = "DEMO_PORT=" + std::to_string(port) + " " ZORV_SOURCE "/tools/make-workspace.sh " +
                                ws().string() + " " ZORV_BIN " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::string ini = Slurp(ws() / "ZorvCons.ini");
        ini = std::regex_replace(ini, std::regex("OpTime=1500"), "OpTime=100");
        ini = std::regex_replace(ini, std::regex("Steps=4"), "Steps=1");
        std::ofstream(ws() / "ZorvCons.ini", std::ios::binary) << ini;
    }
    bool Start(const std::string& what) {
        return console.Start(ws().string(), (dir / "run").string(), out().string(), ZORV_RUNNER,
                             {"ZORV_RUNNER_LOGIN=demo:kolvar7100", "ZORV_RUNNER_DO=" + what,
                              "ZORV_RUNNER_FOLDER=" + (ws() / "projects" / "demo").string(),
                              "ZORV_TRACE=" + trace().string()});
    }
    // Waits (real time, bounded) until the console's output holds text.
    bool WaitForOutput(const std::string& text, int maxMs) {
        for (int waited = 0; waited < maxMs; waited += 50) {
            if (Slurp(out()).find(text) != std::string::npos) return true;
            if (!console.Running()) return false;
            usleep(50000);
        }
        return false;
    }
    // The programmer simulators running in the workspace (their working directory), also
    // those whose console has gone.
    int ProgrammersInWorkspace() { return static_cast<int>(ProgrammersInWorkspace(true).size()); }
    std::vector<pid_t> ProgrammersInWorkspace(bool) {
        std::vector<pid_t> found;
        std::error_code ec;
        for (auto it = fs::directory_iterator("/proc", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code e2;
            if (Slurp(it->path() / "comm") == "pgsim\n" && fs::read_symlink(it->path() / "cwd", e2) == ws())
                found.push_back(static_cast<pid_t>(std::atol(it->path().filename().c_str())));
        }
        return found;
    }
    // Waits (real time, bounded) until no programmer simulator runs in the workspace.
    bool ProgrammersGone(int maxMs) {
        for (int waited = 0; waited < maxMs; waited += 50) {
            if (ProgrammersInWorkspace() == 0) return true;
            usleep(50000);
        }
        return false;
    }
    std::string DailyLog() {
        char name[32];
        const std::time_t now = std::time(nullptr);
        std::strftime(name, sizeof name, "PGM-%Y%m%d.txt", std::localtime(&now));
        return Slurp(ws() / "logs" / name);
    }
    fs::path ws() const { return dir / "ws"; }
    fs::path out() const { return dir / "console.out"; }
    fs::path trace() const { return dir / "trace.txt"; }
    fs::path socketFile() const {
        return dir / "run" / ("ZorvControlSoftwareForKolvar7100-" + std::to_string(geteuid()) + ".sock");
    }

    fs::path dir;
    int heldPort = -1;
    ConsoleProcess console;
};

// The shut-down traces of the release order, and the threads left at the very end: the
// main thread, the platform timer service's idle thread and Qt's idle pool threads; none of
// the line controller, the sequences, the voice or the remote link.
void ExpectWholeRelease(const std::string& trace) {
    const std::string tail = trace.substr(trace.size() > 3000 ? trace.size() - 3000 : 0);
    for (const char* line : {"==== CLiner : Destroy windows ====", "____ SUPPLY : Shutdown", "____ EGEST : Shutdown",
                             "____ LINER : Shutdown ____"})
        EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << tail;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(trace, m, std::regex("==== ZorvCons : released, [0-9]+ thread\\(s\\) left:(.*) ====")))
        << tail;
    std::string names = " " + m[1].str() + " ";
    for (const char* idle : {" console_runner ", " timers ", " Thread (pooled) "})
        for (std::size_t at; (at = names.find(idle)) != std::string::npos;) names.replace(at, std::strlen(idle), " ");
    EXPECT_EQ(names.find_first_not_of(' '), std::string::npos) << "threads still running:" << names;
}

TEST_F(Shutdown, ExitClosesTheProgrammerAndReleasesEverything) {
    MakeWorkspace(LoopbackPort());
    ASSERT_TRUE(Start("exit"));
    ASSERT_TRUE(WaitForOutput("[box EXIT]", 30000)) << Slurp(out());
    const int code = console.WaitExit(30000);
    EXPECT_EQ(code, 0) << Slurp(out());
    EXPECT_FALSE(fs::exists(socketFile()));
    ExpectWholeRelease(Slurp(trace()));
    EXPECT_TRUE(ProgrammersGone(10000)) << "the programmer simulator still runs";
}

TEST_F(Shutdown, SigtermInARunKeepsTheCountsAndTheLogAndEndsWithZero) {
    MakeWorkspace(LoopbackPort());
    ASSERT_TRUE(Start("run"));
    ASSERT_TRUE(WaitForOutput("RUNNER counted 2", 90000)) << Slurp(out()) << DailyLog();
    ASSERT_EQ(ProgrammersInWorkspace(), 1);
    console.Signal(SIGTERM);
    console.Signal(SIGTERM);  // a second one while ending changes nothing
    EXPECT_EQ(console.WaitExit(30000), 0) << Slurp(out());
    EXPECT_TRUE(ProgrammersGone(10000)) << "the programmer simulator still runs";
    EXPECT_FALSE(fs::exists(socketFile()));
    EXPECT_EQ(Slurp(out()).find("[box"), std::string::npos) << "no boxes at a signal";
    ExpectWholeRelease(Slurp(trace()));

    // The session's lines are in the day's program log, the signal's among them.
    const std::string log = DailyLog();
    EXPECT_NE(log.find("LOG > Startup Kolvar..."), std::string::npos) << log;
    EXPECT_NE(log.find("LOG > SIGTERM: the program ends."), std::string::npos) << log;
    // The day's row holds at least the two counted devices.
    const std::string row = Shell("sqlite3 " + (ws() / "DB" / "ZorvCons.db").string() +
                                " 'SELECT total, \"pass\" + fail FROM work_report'");
    int total = 0, counted = 0;
    ASSERT_EQ(std::sscanf(row.c_str(), "%d|%d", &total, &counted), 2) << row;
    EXPECT_GE(counted, 2) << row;
}

TEST_F(Shutdown, APortThatCannotBeBoundIsReportedInTheConsoleLog) {
    const int port = LoopbackPort(&heldPort);
    MakeWorkspace(port);
    ASSERT_TRUE(Start("exit"));
    EXPECT_EQ(console.WaitExit(30000), 0) << Slurp(out());
    // The console log view, saved at the end, holds the start-up window's lines.
    const std::string log = DailyLog();
    const auto startup = log.find("LOG > Startup Kolvar...");
    const auto refused = log.find("cannot listen on localhost port " + std::to_string(port));
    EXPECT_NE(startup, std::string::npos) << log;
    EXPECT_NE(refused, std::string::npos) << log;
    EXPECT_LT(startup, refused) << log;
    // The programmer simulator it started never reached the console: it is ended too.
    EXPECT_TRUE(ProgrammersGone(10000)) << "the programmer simulator still runs";
}

// A local process that connects to the console's instance socket and says nothing does
// not keep the console from ending.
TEST_F(Shutdown, AClientOfTheInstanceSocketThatSaysNothingDoesNotHoldTheEnd) {
    MakeWorkspace(LoopbackPort());
    ASSERT_TRUE(Start("ready"));
    ASSERT_TRUE(WaitForOutput("RUNNER ready", 60000)) << Slurp(out());
    const int silent = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socketFile().c_str());
    ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    console.Signal(SIGTERM);
    EXPECT_EQ(console.WaitExit(60000), 0) << Slurp(out());  // -1: it did not end while the client stayed
    close(silent);
    ExpectWholeRelease(Slurp(trace()));
    EXPECT_TRUE(ProgrammersGone(10000)) << "the programmer simulator still runs";
}

// A start that fails ends with 1 and one line naming what failed; a signal while the login
// waits ends like a cancelled login, with 0 and no such line.
TEST_F(Shutdown, AFailedStartEndsWithOneAndALoginLeftBySignalWithZero) {
    MakeWorkspace(LoopbackPort());
    fs::rename(ws() / "DB" / "ZorvCons.db", ws() / "DB" / "elsewhere.db");
    ASSERT_TRUE(Start("exit"));
    EXPECT_EQ(console.WaitExit(30000), 1) << Slurp(out());
    const std::string failed = Slurp(out());
    EXPECT_NE(failed.find("[box DATABASE CONNECT ERROR]\n"
                          "zorvcons: cannot connect to the database DRIVER={SQLite3};Database=DB/ZorvCons.db;"),
              std::string::npos)
        << failed;
    EXPECT_EQ(failed.find("zorvcons:"), failed.rfind("zorvcons:")) << "one line";

    fs::rename(ws() / "DB" / "elsewhere.db", ws() / "DB" / "ZorvCons.db");
    fs::remove(socketFile());  // left by the early end, which releases nothing
    ASSERT_TRUE(console.Start(ws().string(), (dir / "run").string(), out().string(), ZORV_RUNNER, {}));
    // The signals are watched before the guard is taken, and the guard before the login.
    for (int i = 0; i < 1000 && !fs::exists(socketFile()) && console.Running(); ++i) usleep(10000);
    ASSERT_TRUE(fs::exists(socketFile())) << Slurp(out());
    console.Signal(SIGTERM);
    EXPECT_EQ(console.WaitExit(30000), 0) << Slurp(out());
    EXPECT_EQ(Slurp(out()).find("zorvcons:"), std::string::npos) << Slurp(out());
}

}  // namespace
