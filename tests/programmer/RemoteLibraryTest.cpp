// libremotelb.so on its own: its exports, the one-client rule, line framing and the
// error line when it cannot listen. Loaded with dlopen like the console does.
#include <dlfcn.h>
#include <netinet/tcp.h>
#include <sys/stat.h>

#include <sstream>

#include "LinkFixture.h"
#include "remotelib/remotelb.h"

using namespace progtest;

namespace {

// Global because the library's callbacks are plain functions with no context argument. The lock is
// needed as they may run on a thread other than the test's.
struct Received {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> lines;
    std::vector<int> counts;
    int connected = 0, disconnected = 0;
} g_rx;

// Stores a copy, so the line does not depend on how long t stays valid. As t is a C string, a
// reply is seen only up to its first zero byte.
void OnText(const char* t) {
    std::lock_guard<std::mutex> lk(g_rx.m);
    g_rx.lines.emplace_back(t);
    g_rx.cv.notify_all();
}
void OnCount(int32_t n) {
    std::lock_guard<std::mutex> lk(g_rx.m);
    g_rx.counts.push_back(n);
    g_rx.cv.notify_all();
}
void OnConnected() {
    std::lock_guard<std::mutex> lk(g_rx.m);
    ++g_rx.connected;
}
void OnDisconnected() {
    std::lock_guard<std::mutex> lk(g_rx.m);
    ++g_rx.disconnected;
    g_rx.cv.notify_all();
}

// True once at least n lines are there, also when they came before the call; false after five
// seconds.
bool WaitLines(std::size_t n) {
    std::unique_lock<std::mutex> lk(g_rx.m);
    return g_rx.cv.wait_for(lk, std::chrono::seconds(5), [&] { return g_rx.lines.size() >= n; });
}
// Returns a copy, to be examined without the lock. It takes the lock itself, so a test must not
// call it while holding g_rx.m.
std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lk(g_rx.m);
    return g_rx.lines;
}

// Loads the library for each test but leaves Start to the test, which can first change the INI
// file, the key or the port's state.
class RemoteLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        {
            // g_rx outlives the fixture, so what an earlier test received has to go.
            std::lock_guard<std::mutex> lk(g_rx.m);
            g_rx.lines.clear();
            g_rx.counts.clear();
            g_rx.connected = g_rx.disconnected = 0;
        }
        port_ = FreePort();
        ws_.Write("ZorvCons.ini", "[REMOTELIB]\r\nADDRESS=127.0.0.1\r\nPORT=" +
                                      std::to_string(port_) + "\r\n");
        // RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_LOCAL keeps
        // the library's names out of other libraries' lookups.
        h_ = ::dlopen(ZORV_REMOTELB, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(h_, nullptr) << ::dlerror();
        create_ = reinterpret_cast<decltype(create_)>(::dlsym(h_, "CreateServerAndMakeListenToClients"));
        connected_ = reinterpret_cast<int (*)()>(::dlsym(h_, "ServerHasConnectedClient"));
        free_ = reinterpret_cast<void (*)()>(::dlsym(h_, "MakeClientServertCloseConnectionAndFree"));
        ASSERT_TRUE(create_ && connected_ && free_);
    }
    // The server is freed while its code is still mapped, then the library is unloaded. The null
    // checks matter when SetUp stopped early.
    void TearDown() override {
        if (free_) free_();
        if (h_) ::dlclose(h_);
    }
    // Gives 1 when the library listens and 0 when it cannot. The service counts only if the INI
    // file has no PORT key.
    int Start(const char* service = "telnet") {
        return create_(OnText, OnCount, OnConnected, OnDisconnected, service);
    }
    // The kernel can complete a connection before the library has accepted it. Waiting for the
    // library's own report makes sure that this client holds the one place before the test goes
    // on.
    void Connect(RawClient& c) {
        ASSERT_TRUE(c.Connect(port_));
        ASSERT_TRUE(WaitUntil([&] { return connected_() != 0; }));
    }

    TempWorkspace ws_;
    int port_ = 0;
    void* h_ = nullptr;
    int (*create_)(RemoteTextFn, RemoteCountFn, RemoteVoidFn, RemoteVoidFn, const char*) = nullptr;
    int (*connected_)() = nullptr;
    void (*free_)() = nullptr;
};

TEST_F(RemoteLibrary, ExportsEveryNameTheConsoleBinds) {
    const char* names[] = {"CreateServerAndMakeListenToClients", "ServerHasConnectedClient",
                           "ClientServerProcessMessages", "SEND_CMD_ProgramDevice",
                           "SEND_CMD_VerifyDevice", "SEND_CMD_EraseDevice", "SEND_CMD_Stop",
                           "SEND_CMD_GetProgStatus", "SEND_CMD_LoadProject", "SEND_CMD_LoadFile",
                           "SEND_CMD_ShowMainForm", "SEND_CMD_HideMainForm", "SEND_CMD_CloseApp",
                           "MakeClientServertCloseConnectionAndFree"};
    // dlsym compares names letter by letter, so the odd spelling "Servert" is part of the
    // interface.
    for (const char* n : names) EXPECT_NE(::dlsym(h_, n), nullptr) << n;
    // The INI reader linked into the library stays private to it.
    EXPECT_EQ(::dlsym(h_, "_ZN8settings11ProfileFileEv"), nullptr);
}

TEST_F(RemoteLibrary, OneProgrammerAtATime) {
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(Start(), 1);  // already listening
    RawClient a, b;
    Connect(a);
    // Connecting succeeds even for a client to be refused, because the kernel completes the
    // handshake; the refusal shows as a close.
    ASSERT_TRUE(b.Connect(port_));
    EXPECT_TRUE(b.WaitClosed());  // the second one is refused
    a.Send("from a\n");
    b.Send("from b\n");
    ASSERT_TRUE(WaitLines(1));
    EXPECT_EQ(Lines(), std::vector<std::string>{"from a"});
    a.Close();
    // Without this wait the next client could arrive while a still holds the place and be refused.
    ASSERT_TRUE(WaitUntil([&] { return connected_() == 0; }));
    RawClient c;  // the place is free again
    Connect(c);
    c.Send("from c\n");
    ASSERT_TRUE(WaitLines(2));
    EXPECT_EQ(Lines()[1], "from c");
    std::lock_guard<std::mutex> lk(g_rx.m);
    // The 1, 0, 1 are a coming, a leaving and c coming. The refused b leaves no trace in any of
    // the three records, and c is still connected.
    EXPECT_EQ(g_rx.counts, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(g_rx.connected, 2);
    EXPECT_EQ(g_rx.disconnected, 1);
}

TEST_F(RemoteLibrary, EachReplyIsDeliveredWholeAndInOrder) {
    ASSERT_EQ(Start(), 1);
    RawClient a;
    Connect(a);
    std::string line = "optype: program progress 42 " + std::string(200, 'x');
    for (char ch : line) a.Send(std::string(1, ch));  // many small segments
    a.Send("\nsecond\r\nthird\n");
    ASSERT_TRUE(WaitLines(3));
    // Only LF ends a reply; the CR before it stays in the text.
    EXPECT_EQ(Lines(), (std::vector<std::string>{line, "second\r", "third"}));
}

TEST_F(RemoteLibrary, OverlongReplyIsCutNotSplit) {
    ASSERT_EQ(Start(), 1);
    RawClient a;
    Connect(a);
    // Of the 102400 bytes the first 65536 are delivered. The rest is dropped up to the LF, so the
    // next reply starts clean.
    a.Send(std::string(100 * 1024, 'z') + "\nnext\n");
    ASSERT_TRUE(WaitLines(2));
    auto l = Lines();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], std::string(64 * 1024, 'z'));
    EXPECT_EQ(l[1], "next");
}

TEST_F(RemoteLibrary, UnendedReplyCountsWhenTheProgrammerCloses) {
    ASSERT_EQ(Start(), 1);
    RawClient a;
    Connect(a);
    // No LF follows, so it is the close that delivers this text. The zero byte is added as a
    // string of length 1, since one inside a literal would end the literal's text.
    a.Send(std::string("bin\x01\xff") + std::string(1, '\0') + "after-nul");
    a.Close();
    ASSERT_TRUE(WaitLines(1));
    EXPECT_EQ(Lines()[0], "bin\x01\xff");  // a text ends at its zero byte
    EXPECT_TRUE(WaitUntil([&] { return connected_() == 0; }));
}

TEST_F(RemoteLibrary, PortInUseGivesOneClearLine) {
    // A listening socket of the test's own holds the port, so the library cannot bind it.
    int busy = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(busy, 1), 0);
    EXPECT_EQ(Start(), 0);
    ::close(busy);
    // Read without waiting: the error line must have been delivered by the time Start returns.
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], "infoline:Remote control cannot listen on 127.0.0.1 port " +
                              std::to_string(port_) + ": Address already in use");
}

TEST_F(RemoteLibrary, UnknownAddressGivesOneClearLine) {
    ws_.Write("ZorvCons.ini", "[REMOTELIB]\r\nADDRESS=no-such-host.invalid\r\nPORT=4711\r\n");
    EXPECT_EQ(Start(), 0);
    ASSERT_EQ(Lines().size(), 1u);
    // Only the beginning is compared, as the reason after the colon is the resolver's wording. The
    // top-level name .invalid is reserved and never resolves.
    EXPECT_EQ(Lines()[0].rfind("infoline:Remote control cannot listen on no-such-host.invalid port 4711: ", 0), 0u)
        << Lines()[0];
}

TEST_F(RemoteLibrary, WithoutAPortKeyTheServiceArgumentCounts) {
    ws_.Write("ZorvCons.ini", "[REMOTELIB]\r\nADDRESS=127.0.0.1\r\n");
    // The service may be a port number in text form, not just a name such as telnet.
    ASSERT_EQ(Start(std::to_string(port_).c_str()), 1);
    RawClient a;
    Connect(a);
}

// Local addresses of the listening TCP sockets on port, as the kernel lists them.
std::vector<std::string> ListeningAddresses(int port) {
    std::vector<std::string> out;
    // The kernel prints ports as four upper-case hex digits, so 4711 is looked for as "1267".
    char want[8];
    std::snprintf(want, sizeof want, "%04X", port);
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream f(table);
        std::string line;
        std::getline(f, line);  // heading
        while (std::getline(f, line)) {
            std::istringstream in(line);
            std::string slot, local, remote, state;
            in >> slot >> local >> remote >> state;
            std::size_t colon = local.find(':');
            if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == want)
                out.push_back(local.substr(0, colon));
        }
    }
    return out;
}

TEST_F(RemoteLibrary, DefaultAddressIsLoopbackOnly) {
    ws_.Write("ZorvCons.ini", "[REMOTELIB]\r\nPORT=" + std::to_string(port_) + "\r\n");
    ASSERT_EQ(Start(), 1);
    RawClient a;
    Connect(a);
    auto addrs = ListeningAddresses(port_);
    // With an empty list the loop below would pass without having checked anything.
    ASSERT_FALSE(addrs.empty());
    for (const std::string& x : addrs)  // 127.0.0.1 or ::1, never a wildcard
        EXPECT_TRUE(x == "0100007F" || x == "00000000000000000000000001000000") << x;
}

TEST_F(RemoteLibrary, CommandsWithoutAProgrammerGoNowhere) {
    auto program = reinterpret_cast<void (*)()>(::dlsym(h_, "SEND_CMD_ProgramDevice"));
    auto process = reinterpret_cast<void (*)()>(::dlsym(h_, "ClientServerProcessMessages"));
    program();  // not started: harmless
    process();
    ASSERT_EQ(Start(), 1);
    program();
    process();
    free_();
    free_();  // twice: harmless
    EXPECT_EQ(connected_(), 0);
    ASSERT_EQ(Start(), 1);  // and it starts again
}

}  // namespace

namespace {

TEST_F(RemoteLibrary, MakesTheKeyOnceAndKeepsIt) {
    const std::string key = ws_.Dir() + "/remote.key";
    ASSERT_FALSE(std::filesystem::exists(key));
    ASSERT_EQ(Start(), 1);
    struct stat st{};
    // lstat does not follow a link, so mode and size are those of the entry itself. The mask 0777
    // leaves out the file type bits.
    ASSERT_EQ(::lstat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    std::ifstream f(key, std::ios::binary);
    std::string first((std::istreambuf_iterator<char>(f)), {});
    free_();
    ASSERT_EQ(Start(), 1);  // a restart uses the same key
    std::ifstream g(key, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(g)), {}), first);
    EXPECT_NE(first, std::string(32, '\0'));
}

// make puts one unusable key into dir; says is a part of the error line that names the reason.
struct BadKey {
    const char* name;
    std::function<bool(const std::string& dir)> make;  // false: cannot be made here
    const char* says;
};

// GoogleTest finds this by its name and signature and prints the case's name instead of the bytes
// of the struct.
void PrintTo(const BadKey& k, std::ostream* os) { *os << k.name; }

class UnsafeKeys : public RemoteLibrary, public ::testing::WithParamInterface<BadKey> {};

TEST_P(UnsafeKeys, AreRefusedWithOneClearLineAndNothingListens) {
    // A false from make means that the system did not allow the setup, so the case is skipped, not
    // failed.
    if (!GetParam().make(ws_.Dir())) GTEST_SKIP() << "cannot make this file here";
    EXPECT_EQ(Start(), 0);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].rfind("infoline:Remote control cannot use its key: ", 0), 0u) << Lines()[0];
    EXPECT_NE(Lines()[0].find(GetParam().says), std::string::npos) << Lines()[0];
    RawClient a;
    EXPECT_FALSE(a.ConnectRaw(port_));
}

// The mode is set after writing because the umask would otherwise decide it. The temporary stream
// is closed at the end of its statement, before chmod.
bool WriteKey(const std::string& path, std::size_t size, mode_t mode) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'k');
    return ::chmod(path.c_str(), mode) == 0;
}

// Each entry's name becomes a part of its test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, UnsafeKeys,
    ::testing::Values(
        BadKey{"ReadableByAll", [](const std::string& d) { return WriteKey(d + "/remote.key", 32, 0644); },
               "remote.key can be read by others (mode 0644)"},
        BadKey{"ReadableByTheGroup", [](const std::string& d) { return WriteKey(d + "/remote.key", 32, 0640); },
               "mode 0640"},
        BadKey{"Short", [](const std::string& d) { return WriteKey(d + "/remote.key", 31, 0600); },
               "holds 31 bytes, not 32"},
        BadKey{"Link",
               [](const std::string& d) {
                   // The target has the right size and mode, so only the link itself can be the
                   // reason for the refusal.
                   return WriteKey(d + "/elsewhere", 32, 0600) &&
                          ::symlink((d + "/elsewhere").c_str(), (d + "/remote.key").c_str()) == 0;
               },
               "is a symbolic link"},
        BadKey{"Folder", [](const std::string& d) { return ::mkdir((d + "/remote.key").c_str(), 0700) == 0; },
               "is not a plain file"},
        BadKey{"SomeoneElses",
               [](const std::string& d) {
                   std::string p = d + "/remote.key";
                   // Giving a file away needs privileges, so for an ordinary user chown fails and
                   // the case is skipped. The -1 leaves the group as it is.
                   return WriteKey(p, 32, 0600) && ::chown(p.c_str(), ::geteuid() + 4242, -1) == 0;
               },
               "not to this user"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
