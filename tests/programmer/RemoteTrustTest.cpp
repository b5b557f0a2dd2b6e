// Who may speak for the programmer: only a peer that proves it knows the workspace's key.
// Strangers on the port, a fake console that pgsim connects to, unsafe key files, a second
// pgsim for the same workspace and a pgsim whose console has gone, all as real processes
// and real sockets on loopback.
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <map>

#include "LinkFixture.h"
#include "Strangers.h"
#include "remotelib/RemoteServer.h"

extern char** environ;

using namespace progtest;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::map<std::string, int> ReadCounts(const std::string& path) {
    std::map<std::string, int> m;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        std::size_t eq = line.find('=');
        if (eq != std::string::npos) m[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
    }
    return m;
}

// Waits (real time, bounded) for a child to end; its exit status, or -1 when it did not.
int WaitExit(pid_t pid, int ms = 10000) {
    int status = 0;
    bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, ms);
    if (!ended) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// One line from a socket, at most ms of real time; "<none>" when none came.
std::string ReadLine(int fd, int ms = 5000) {
    std::string line;
    bool got = WaitUntil([&] {
        for (;;) {  // what has arrived, byte by byte; then wait for more
            char c;
            ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
            if (n == 0) return true;
            if (n < 0) return false;
            if (c == '\n') return true;
            line += c;
        }
    }, ms);
    return got ? line : "<none>";
}

class RemoteTrust : public LinkFixture {
protected:
    // pgsim started the way a person does it, in the workspace folder or, with --workspace,
    // anywhere (here: in /). Its standard error goes to a file of the workspace.
    pid_t StartPgsim(const std::vector<std::string>& args, const std::string& errName = "err.txt",
                     const char* cwd = nullptr) {
        std::vector<std::string> words{ZORV_PGSIM};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        std::string err = ws_->Dir() + "/" + errName;
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&fa, cwd ? cwd : ws_->Dir().c_str());
        pid_t pid = 0;
        int rc = ::posix_spawn(&pid, ZORV_PGSIM, &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        EXPECT_EQ(rc, 0);
        if (rc == 0) started_.push_back(pid);
        return rc == 0 ? pid : -1;
    }
    std::vector<std::string> ByHand(const std::string& counts) {
        return {"--headless", "--counts", ws_->Dir() + "/" + counts, "--retry", "50",
                "--op-time", "0"};
    }
    std::size_t LogsStartingWith(const std::string& head) {
        std::size_t n = 0;
        for (auto& l : host_.Logs()) n += l.rfind(head, 0) == 0;
        return n;
    }
    static constexpr const char* kRefused = "RMT > Remote control refused a connection from 127.0.0.1 port ";
};

// --- Strangers on the port -------------------------------------------------------------

struct Intruder;
void PrintTo(const Intruder& i, std::ostream* os);

struct Intruder {
    const char* name;
    std::function<void(RawClient&)> act;  // after the TCP connection, before anything else
    const char* reason;                   // the end of the console's log line
};

void PrintTo(const Intruder& i, std::ostream* os) { *os << i.name; }

class Intruders : public RemoteTrust, public ::testing::WithParamInterface<Intruder> {};

TEST_P(Intruders, AreClosedCountNothingAndLeaveThePlaceFree) {
    // A real programmer ran an operation and went; the site still has it recorded.
    ConnectClient();
    RecordProgram();
    client_.Close();
    ASSERT_TRUE(WaitUntil([&] { return !lib_.ServerHasConnectedClient(); }));
    host_.Clear();

    RawClient intruder;
    ASSERT_TRUE(intruder.ConnectRaw(port_));
    GetParam().act(intruder);
    ASSERT_TRUE(intruder.WaitClosed(remoteauth::kTimeoutMs + 3000));
    std::string expected = std::string(GetParam().reason) + "\r\n";
    ASSERT_TRUE(WaitUntil([&] { return LogsStartingWith(kRefused) == 1; }));
    auto logs = host_.Logs();
    ASSERT_EQ(logs.size(), 1u) << logs[0];
    EXPECT_EQ(logs[0].substr(logs[0].size() - expected.size()), expected) << logs[0];
    EXPECT_EQ(host_.Count(SiteEvent::OperationResult), 0u);
    EXPECT_EQ(host_.Count(SiteEvent::Busy), 0u);
    EXPECT_EQ(lib_.ServerHasConnectedClient(), 0);

    // The real programmer comes next and its result counts.
    ConnectClient();
    EXPECT_TRUE(client_.Admitted());
    Reply({"opresult: oprGood"});
    EXPECT_EQ(host_.Count(SiteEvent::OperationResult), 1u);
}

void SendResults(RawClient& c) {
    std::string lines;
    for (int i = 0; i < 12; ++i) lines += "programisbusy\nopresult: oprGood\n";
    c.Send(lines);
}

void WrongAnswer(RawClient& c) {
    remoteauth::Nonce server;
    ASSERT_TRUE(remoteauth::ParseHello(ReadLine(c.Fd()), server));
    remoteauth::Key other{};  // not the workspace's key
    other[0] = 1;
    remoteauth::Nonce mine = remoteauth::RandomNonce();
    c.Send(remoteauth::AuthLine(mine, remoteauth::ProgrammerProof(other, server, mine)) + "\n");
    SendResults(c);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, Intruders,
    ::testing::Values(
        Intruder{"ResultLinesWithoutHandshake", SendResults,
                 "it sent something else than the answer to the challenge"},
        Intruder{"WrongAnswer", WrongAnswer, "wrong answer to the challenge (not this workspace's key)"},
        Intruder{"Garbage", [](RawClient& c) { c.Send(std::string(300, '\xff')); },
                 "it sent something else than the answer to the challenge"},
        Intruder{"GoesAtOnce", [](RawClient& c) { c.Close(); },
                 "it went before answering the challenge"},
        Intruder{"Silence", [](RawClient&) {}, "no answer to the challenge within 2 s"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteTrust, SilentStrangerDoesNotKeepTheProgrammerOut) {
    RawClient squatter;
    ASSERT_TRUE(squatter.ConnectRaw(port_));
    ConnectClient();  // while the stranger still holds its connection
    EXPECT_TRUE(client_.Admitted());
    Reply({"curdevice: Kolvar #### KV24C16"});
    EXPECT_EQ(site_->Device(), "KV24C16");
    ASSERT_TRUE(squatter.WaitClosed(remoteauth::kTimeoutMs + 3000));
    EXPECT_TRUE(lib_.ServerHasConnectedClient());
}

// --- pgsim and a fake console ----------------------------------------------------------

TEST_F(RemoteTrust, FakeConsoleLearnsNothingItCanReplay) {
    // A stranger listens on a port and pgsim is pointed at it.
    int fakePort = FreePort();
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(fakePort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    auto args = ByHand("counts.txt");
    args.insert(args.end(), {"--port", std::to_string(fakePort)});
    ASSERT_GT(StartPgsim(args), 0);

    // The fake offers the same challenge twice and answers with a made-up proof, followed
    // by a command.
    const remoteauth::Nonce fixed = remoteauth::RandomNonce();
    std::vector<std::string> answers;
    for (int round = 0; round < 2; ++round) {
        int fd = -1;
        ASSERT_TRUE(WaitUntil([&] { return (fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0; }));
        std::string hello = remoteauth::HelloLine(fixed) + "\n";
        ASSERT_EQ(::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL), static_cast<ssize_t>(hello.size()));
        answers.push_back(ReadLine(fd));
        std::string bogus = remoteauth::WelcomeLine(remoteauth::Mac{}) + "\nprogram\n";
        ::send(fd, bogus.data(), bogus.size(), MSG_NOSIGNAL);
        // pgsim says nothing more and closes.
        EXPECT_EQ(ReadLine(fd), "");
        char c;
        EXPECT_EQ(::recv(fd, &c, 1, MSG_DONTWAIT), 0);
        ::close(fd);
    }
    ::close(listener);
    remoteauth::Nonce n;
    remoteauth::Mac m;
    ASSERT_TRUE(remoteauth::ParseAuth(answers[0], n, m)) << answers[0];
    EXPECT_NE(answers[0], answers[1]);  // the same challenge gets a fresh answer each time
    auto counts = ReadCounts(ws_->Dir() + "/counts.txt");
    EXPECT_EQ(counts["connects"], 0);
    EXPECT_EQ(counts["program"], 0);
    EXPECT_NE(ReadAll(ws_->Dir() + "/err.txt").find("does not know the workspace's key"),
              std::string::npos);

    // Played back to the real console, the answer is refused: its challenge is another.
    RawClient replay;
    ASSERT_TRUE(replay.ConnectRaw(port_));
    ASSERT_NE(ReadLine(replay.Fd()), "<none>");
    replay.Send(answers[0] + "\n");
    ASSERT_TRUE(replay.WaitClosed());
    ASSERT_TRUE(WaitUntil([&] { return LogsStartingWith(kRefused) == 1; }));
    EXPECT_EQ(lib_.ServerHasConnectedClient(), 0);
}

TEST_F(RemoteTrust, PgsimByHandFindsTheKeyInItsWorkspace) {
    auto args = ByHand("counts.txt");
    args.insert(args.end(), {"--workspace", ws_->Dir()});
    ASSERT_GT(StartPgsim(args, "err.txt", "/"), 0);
    ASSERT_TRUE(host_.WaitLog("RMT > Programmer is connected.\r\n"));
    OnUiTimed([&] { site_->Operate(SITE_OP_VERIFY); });
    ASSERT_TRUE(host_.WaitEvent(SiteEvent::OperationResult));
    EXPECT_EQ(LogsStartingWith(kRefused), 0u);
}

// --- The key file ----------------------------------------------------------------------

TEST_F(RemoteTrust, TheLibraryMadeAKeyOnlyItsOwnerCanRead) {
    struct stat st{};
    ASSERT_EQ(::lstat((ws_->Dir() + "/remote.key").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_size, 32);
}

TEST_F(RemoteTrust, PgsimRefusesAKeyOthersCanRead) {
    ASSERT_EQ(::chmod((ws_->Dir() + "/remote.key").c_str(), 0644), 0);
    pid_t pid = StartPgsim(ByHand("counts.txt"));
    EXPECT_EQ(WaitExit(pid), 2);
    EXPECT_NE(ReadAll(ws_->Dir() + "/err.txt").find("can be read by others (mode 0644)"),
              std::string::npos) << ReadAll(ws_->Dir() + "/err.txt");
    EXPECT_EQ(lib_.ServerHasConnectedClient(), 0);
}

// --- One pgsim per workspace, and its end ----------------------------------------------

TEST_F(RemoteTrust, SecondPgsimHandsOverToTheFirstAndEnds) {
    pid_t first = StartPgsim(ByHand("first.txt"), "err1.txt");
    ASSERT_TRUE(host_.WaitLog("RMT > Programmer is connected.\r\n"));
    pid_t second = StartPgsim(ByHand("second.txt"), "err2.txt");
    EXPECT_EQ(WaitExit(second), 0);
    ASSERT_TRUE(WaitUntil([&] { return ReadCounts(ws_->Dir() + "/first.txt")["raised"] == 1; }));
    EXPECT_EQ(ReadCounts(ws_->Dir() + "/first.txt")["connects"], 1);
    EXPECT_FALSE(std::filesystem::exists(ws_->Dir() + "/second.txt"));  // it never ran
    EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0);  // the first goes on
    EXPECT_EQ(LogsStartingWith(kRefused), 0u);
}

TEST_F(RemoteTrust, PgsimToldToCloseEndsWhenTheConsoleGoes) {
    auto args = ByHand("counts.txt");
    args.push_back("--ignore-close");  // a programmer that does not end on the command
    pid_t pid = StartPgsim(args);
    ASSERT_TRUE(host_.WaitLog("RMT > Programmer is connected.\r\n"));
    lib_.SEND_CMD_CloseApp();
    ASSERT_TRUE(WaitUntil([&] { return ReadCounts(ws_->Dir() + "/counts.txt")["close"] == 1; }));
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0);
    lib_.MakeClientServertCloseConnectionAndFree();  // the console's release
    EXPECT_EQ(WaitExit(pid), 0);
    EXPECT_EQ(ReadCounts(ws_->Dir() + "/counts.txt")["connects"], 1);
}

TEST_F(RemoteTrust, LaunchedPgsimEndsWhenItsConsoleIsGone) {
    // A stand-in console process starts pgsim as the console does; this test adopts
    // pgsim when the stand-in dies, as init would.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::string pidFile = ws_->Dir() + "/pgsim.pid";
    std::string script = "\"$0\" \"$@\" </dev/null 2>" + ws_->Dir() + "/err.txt & echo $! >" +
                         pidFile + "; wait";
    std::vector<std::string> words{"/bin/sh", "-c", script, ZORV_PGSIM, "/enableremote:autoanswer"};
    for (auto& w : ByHand("counts.txt")) words.push_back(w);
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t console = 0;
    ASSERT_EQ(::posix_spawn(&console, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);
    pid_t pid = 0;
    ASSERT_TRUE(WaitUntil([&] {
        std::string text = ReadAll(pidFile);
        if (text.empty() || text.back() != '\n') return false;
        pid = std::stoi(text);
        return true;
    }));
    started_.push_back(pid);
    ASSERT_TRUE(host_.WaitLog("RMT > Programmer is connected.\r\n"));

    // The console dies: its process and its server go at once.
    ::kill(console, SIGKILL);
    ::waitpid(console, nullptr, 0);
    lib_.MakeClientServertCloseConnectionAndFree();
    int rc = WaitExit(pid);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(ReadAll(ws_->Dir() + "/err.txt").find("the console that started us has gone"),
              std::string::npos);
}

// --- A crowd of strangers --------------------------------------------------------------

struct Crowd {
    const char* name;
    int squatters;  // silent strangers holding their connections
    bool loop;      // and a connect loop running meanwhile
};
void PrintTo(const Crowd& c, std::ostream* os) { *os << c.name; }

class Crowds : public RemoteTrust, public ::testing::WithParamInterface<Crowd> {};

// The programmer answers its challenge at once, so whatever strangers do, its first
// attempt gets it in: it never has to wait for its retry time.
TEST_P(Crowds, TheProgrammerGetsInAtItsFirstAttempt) {
    strangers::Squatters squatters(port_, GetParam().squatters);
    EXPECT_EQ(squatters.Size(), static_cast<std::size_t>(GetParam().squatters));
    std::unique_ptr<strangers::ConnectLoop> loop;
    if (GetParam().loop) {
        loop = std::make_unique<strangers::ConnectLoop>(port_);
        ASSERT_TRUE(WaitUntil([&] { return loop->Connects() >= 1000; }, 20000));
    }
    auto args = ByHand("counts.txt");
    args[4] = "500";  // the programmer's own retry time
    ASSERT_GT(StartPgsim(args), 0);
    ASSERT_TRUE(host_.WaitLog("RMT > Programmer is connected.\r\n", 10000));
    // The link works while the strangers keep coming.
    OnUiTimed([&] { site_->Operate(SITE_OP_VERIFY); });
    EXPECT_TRUE(host_.WaitEvent(SiteEvent::OperationResult));
    if (loop) loop->Stop();
    // No attempt was turned away.
    EXPECT_EQ(ReadAll(ws_->Dir() + "/err.txt").find("not connected"), std::string::npos)
        << ReadAll(ws_->Dir() + "/err.txt");
    EXPECT_EQ(ReadCounts(ws_->Dir() + "/counts.txt")["connects"], 1);
}

INSTANTIATE_TEST_SUITE_P(
    Strangers, Crowds,
    ::testing::Values(Crowd{"FourSilent", 4, false}, Crowd{"SixtyFourSilent", 64, false},
                      Crowd{"MoreSilentThanPlaces", remotelib::RemoteServer::kMaxHandshakes + 44, false},
                      Crowd{"ConnectLoop", 0, true},
                      Crowd{"ConnectLoopAndSixtyFourSilent", 64, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Notices of refused connections ----------------------------------------------------

uint16_t LocalPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// A stranger that sends a line of its own instead of the answer; returns its port once
// the server has closed the connection.
uint16_t RefusedStranger(int port) {
    RawClient c;
    EXPECT_TRUE(c.ConnectRaw(port));
    uint16_t local = LocalPort(c.Fd());
    EXPECT_NE(ReadLine(c.Fd()), "<none>");
    c.Send("hello\n");
    EXPECT_TRUE(c.WaitClosed());
    return local;
}

TEST_F(RemoteTrust, AFloodOfStrangersLeavesOneRefusalLineInTheConsoleLog) {
    auto start = std::chrono::steady_clock::now();
    uint16_t first = RefusedStranger(port_);
    for (int i = 1; i < 100; ++i) RefusedStranger(port_);
    ASSERT_TRUE(WaitUntil([&] { return LogsStartingWith(kRefused) >= 1; }));
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::steady_clock::now() - start).count();
    auto logs = host_.Logs();
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs[0], std::string(kRefused) + std::to_string(first) +
                           ": it sent something else than the answer to the challenge\r\n");
    // Beyond the first, one line of counts per 10 s at most.
    std::size_t refusals = 0;
    for (auto& l : logs) refusals += l.rfind("RMT > Remote control refused ", 0) == 0;
    EXPECT_LE(refusals, 2u + static_cast<std::size_t>(seconds / 10)) << logs.back();
}

// The library's server on its own, on a clock of the test's.
std::mutex g_textMu;
std::condition_variable g_textCv;
std::vector<std::string> g_texts;

void RecordText(const char* text) {
    std::lock_guard<std::mutex> lock(g_textMu);
    g_texts.emplace_back(text);
    g_textCv.notify_all();
}

class RefusalNotices : public ::testing::Test {
protected:
    using Clock = remotelib::RemoteServer::Clock;
    void SetUp() override {
        {
            std::lock_guard<std::mutex> lock(g_textMu);
            g_texts.clear();
        }
        ASSERT_TRUE(remoteauth::Init());
        key_ = remoteauth::Key{};
        key_[0] = 7;
        server_.SetClock([this] { return base_ + std::chrono::milliseconds(ms_.load()); });
        remotelib::Notifications n;
        n.text = RecordText;
        std::string error;
        for (int i = 0; i < 20 && !server_.Running(); ++i) {
            port_ = FreePort();
            server_.Start(n, "127.0.0.1", std::to_string(port_), key_, error);
        }
        ASSERT_TRUE(server_.Running()) << error;
    }
    void TearDown() override { server_.Stop(); }

    void Advance(int64_t ms) {
        ms_ += ms;
        server_.ClockMoved();
    }
    // The texts so far, once there are at least n of them (real time, bounded).
    std::vector<std::string> Texts(std::size_t n) {
        std::unique_lock<std::mutex> lock(g_textMu);
        g_textCv.wait_for(lock, std::chrono::seconds(5), [&] { return g_texts.size() >= n; });
        return g_texts;
    }
    static std::string Full(uint16_t port, const std::string& reason) {
        return "infoline:Remote control refused a connection from 127.0.0.1 port " +
               std::to_string(port) + ": " + reason;
    }

    remoteauth::Key key_{};
    Clock::time_point base_ = Clock::now();
    std::atomic<int64_t> ms_{0};
    remotelib::RemoteServer server_;
    int port_ = 0;
};

constexpr const char* kOther = "it sent something else than the answer to the challenge";

TEST_F(RefusalNotices, AFullTablePushesOutTheConnectionThatWaitedLongest) {
    std::vector<RawClient> silent(remotelib::RemoteServer::kMaxHandshakes + 1);
    for (auto& c : silent) {
        ASSERT_TRUE(c.ConnectRaw(port_));
        ASSERT_NE(ReadLine(c.Fd()), "<none>");  // each is served its challenge
    }
    // The last one's challenge went out after the first was closed for it.
    char b;
    EXPECT_EQ(::recv(silent.front().Fd(), &b, 1, MSG_DONTWAIT), 0);
    for (std::size_t i = 1; i < silent.size(); ++i) {
        errno = 0;
        ASSERT_EQ(::recv(silent[i].Fd(), &b, 1, MSG_DONTWAIT), -1) << i;
        ASSERT_EQ(errno, EAGAIN) << i;
    }
    EXPECT_EQ(Texts(1), std::vector<std::string>{Full(
                            LocalPort(silent.front().Fd()),
                            "the oldest of too many connections in their handshake")});
}

TEST_F(RefusalNotices, TheFirstInFullThenOneCountPerTenSeconds) {
    uint16_t first = RefusedStranger(port_), last = 0;
    for (int i = 1; i < 25; ++i) last = RefusedStranger(port_);
    EXPECT_EQ(Texts(1), std::vector<std::string>{Full(first, kOther)});

    Advance(9999);
    RefusedStranger(port_);  // the same interval still
    last = RefusedStranger(port_);
    Advance(1);
    std::string more = "infoline:Remote control refused 26 more connections in the last 10 s "
                       "(the last from 127.0.0.1 port " + std::to_string(last) + ": " + kOther + ")";
    ASSERT_EQ(Texts(2).size(), 2u);
    EXPECT_EQ(Texts(2)[1], more);

    // Refusals go on: the next interval ends with its own count, singular for one.
    last = RefusedStranger(port_);
    Advance(10000);
    ASSERT_EQ(Texts(3).size(), 3u);
    EXPECT_EQ(Texts(3)[2], "infoline:Remote control refused 1 more connection in the last 10 s "
                           "(the last from 127.0.0.1 port " + std::to_string(last) + ": " +
                           kOther + ")");

    // A quiet interval says nothing; the next refusal is told in full again.
    Advance(10000);
    Advance(5000);
    uint16_t again = RefusedStranger(port_);
    auto texts = Texts(4);
    ASSERT_EQ(texts.size(), 4u) << texts.back();
    EXPECT_EQ(texts[3], Full(again, kOther));
}

TEST_F(RefusalNotices, SilentStrangersTimeOutOnTheServersClockAndAreCounted) {
    std::vector<RawClient> silent(3);
    uint16_t firstPort = 0, lastPort = 0;
    for (auto& c : silent) {
        ASSERT_TRUE(c.ConnectRaw(port_));
        ASSERT_NE(ReadLine(c.Fd()), "<none>");
        (firstPort ? lastPort : firstPort) = LocalPort(c.Fd());
    }
    Advance(remoteauth::kTimeoutMs);
    for (auto& c : silent) ASSERT_TRUE(c.WaitClosed());
    const std::string reason = "no answer to the challenge within 2 s";
    ASSERT_EQ(Texts(1).size(), 1u);
    EXPECT_EQ(Texts(1)[0], Full(firstPort, reason));
    Advance(10000);
    ASSERT_EQ(Texts(2).size(), 2u);
    EXPECT_EQ(Texts(2)[1], "infoline:Remote control refused 2 more connections in the last 10 s "
                           "(the last from 127.0.0.1 port " + std::to_string(lastPort) + ": " +
                           reason + ")");
}

}  // namespace
