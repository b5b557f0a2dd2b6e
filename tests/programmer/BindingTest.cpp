// The binding of the remote-control library: load failure, missing names, the configured
// path, and unbinding while the library's thread hands a line to the UI thread.
#include <dlfcn.h>

#include <filesystem>
#include <fstream>

#include "LinkFixture.h"
#include "platform/Trace.h"

using namespace progtest;

namespace {

std::mutex g_traceMutex;
std::vector<std::string> g_traces;
void CaptureTrace(const std::string& t) {
    std::lock_guard<std::mutex> lk(g_traceMutex);
    g_traces.push_back(t);
}

TEST(Binding, MissingLibraryFailsAndEveryCallDoesNothing) {
    CRemoteLib lib;
    EXPECT_FALSE(lib.Bind("/nonexistent/libremotelb.so"));
    EXPECT_FALSE(lib.IsBound());
    EXPECT_NE(lib.BindError().find("/nonexistent/libremotelb.so"), std::string::npos);
    EXPECT_FALSE(lib.CreateServerAndMakeListenToClients(nullptr, nullptr, nullptr, nullptr, "telnet"));
    EXPECT_EQ(lib.ServerHasConnectedClient(), 0);
    lib.SEND_CMD_ProgramDevice();
    lib.SEND_CMD_LoadProject("x");
    lib.ClientServerProcessMessages();
    lib.Unbind();
}

TEST(Binding, MissingNamesAreTracedAndLeftEmpty) {
    g_traces.clear();
    platform::TraceSetHook(CaptureTrace);
    CRemoteLib lib;
    ASSERT_TRUE(lib.Bind(ZORV_PARTIAL_LIB));
    platform::TraceSetHook(nullptr);
    EXPECT_EQ(g_traces.size(), 12u);  // 14 names, 2 present
    bool sawProgram = false;
    for (const std::string& t : g_traces) {
        EXPECT_EQ(t.rfind("Failed to load \"", 0), 0u) << t;
        EXPECT_NE(t.find("\" Function\n\n"), std::string::npos) << t;
        EXPECT_EQ(t.back(), '\n');
        if (t.rfind("Failed to load \"SEND_CMD_ProgramDevice\" Function\n\n", 0) == 0) sawProgram = true;
    }
    EXPECT_TRUE(sawProgram);
    EXPECT_EQ(lib.ServerHasConnectedClient(), 1);
    lib.SEND_CMD_Stop();
    lib.SEND_CMD_ProgramDevice();  // empty entry: nothing
    lib.SEND_CMD_LoadFile("x");
    EXPECT_FALSE(lib.CreateServerAndMakeListenToClients(nullptr, nullptr, nullptr, nullptr, "telnet"));
    void* h = ::dlopen(ZORV_PARTIAL_LIB, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr);
    auto count = reinterpret_cast<int (*)()>(::dlsym(h, "PartialStopCount"));
    EXPECT_EQ(count(), 1);
    ::dlclose(h);
}

TEST(Binding, ConfiguredPath) {
    TempWorkspace ws;
    EXPECT_EQ(CRemoteLib::ConfiguredPath(), programmer::ProgramFolder() + "/libremotelb.so");
    ws.Write("ZorvCons.ini", "[REMOTELIB]\r\nLibrary=/opt/remote/libremotelb.so\r\n");
    EXPECT_EQ(CRemoteLib::ConfiguredPath(), "/opt/remote/libremotelb.so");
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(programmer::ProgramFolder(), self.substr(0, self.rfind('/')));
}

// The build folder has the library beside the program; the package has it in its
// private library folder.
TEST(Binding, DefaultLibraryPathBesideTheProgramOrInThePrivateFolder) {
    namespace fs = std::filesystem;
    TempWorkspace ws;
    const fs::path root = fs::current_path();
    fs::create_directories(root / "usr" / "bin");
    const std::string bin = (root / "usr" / "bin").string();
    EXPECT_EQ(programmer::DefaultLibraryPath(bin), bin + "/libremotelb.so");  // neither: named beside
    fs::create_directories(root / "usr" / "lib" / "zorvcons");
    std::ofstream(root / "usr" / "lib" / "zorvcons" / "libremotelb.so") << "";
    EXPECT_EQ(programmer::DefaultLibraryPath(bin), (root / "usr" / "lib" / "zorvcons" / "libremotelb.so").string());
    std::ofstream(root / "usr" / "bin" / "libremotelb.so") << "";
    EXPECT_EQ(programmer::DefaultLibraryPath(bin), bin + "/libremotelb.so");  // beside comes first
}

TEST(Binding, UnbindOnTheUiThreadWhileALineIsOnItsWay) {
    TempWorkspace ws;
    int port = FreePort();
    ws.Write("ZorvCons.ini", "[REMOTELIB]\r\nADDRESS=127.0.0.1\r\nPORT=" + std::to_string(port) + "\r\n");
    platform::PlainUiThread ui;
    CountingReceiver receiver;
    CRemoteLink::SetReceiver(&receiver);
    CRemoteLib lib;
    ASSERT_TRUE(lib.Bind(ZORV_REMOTELB));
    ASSERT_TRUE(lib.CreateServerAndMakeListenToClients(&CRemoteLink::ReceiveText, nullptr, nullptr,
                                                       nullptr, "telnet"));
    RawClient client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(WaitUntil([&] { return lib.ServerHasConnectedClient() != 0; }));
    bool sentWaiting = false;
    ui.Invoke([&] {
        client.Send("programisbusy\n");
        // The library's thread now blocks in its send to this busy UI thread.
        sentWaiting = WaitUntil([&] { return ui.Queue().SentPending().IsSet(); });
        lib.Unbind();
    });
    EXPECT_TRUE(sentWaiting);
    EXPECT_FALSE(lib.IsBound());
    EXPECT_EQ(receiver.Pieces(), 1);
    CRemoteLink::SetReceiver(nullptr);
}

// The library's text function as the console gives it, counting the texts it has handed on.
std::atomic<int> g_handed{0};
void ReceiveAndCount(const char* text) {
    CRemoteLink::ReceiveText(text);
    ++g_handed;
}

class LineRecorder : public platform::MessageTarget {
public:
    intptr_t OnMessage(const platform::Message& m) override {
        if (m.id != msg::WMU_REMOTE_LINE) return 0;
        std::lock_guard<std::mutex> lk(mu_);
        lines_.emplace_back(reinterpret_cast<const char*>(m.lParam), m.wParam);
        return 0;
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lk(mu_);
        return lines_;
    }

private:
    std::mutex mu_;
    std::vector<std::string> lines_;
};

// Replies that arrive together all reach the UI thread's queue while it is busy: the
// library's thread does not wait for the console to handle each one before it hands over
// the next (each wait would cost it a wake-up), and the console gets them in order. A
// flood is held back and still arrives whole and in order.
TEST(Binding, RepliesThatComeTogetherAreHandedOverWithoutWaitingForEachOne) {
    TempWorkspace ws;
    int port = FreePort();
    ws.Write("ZorvCons.ini", "[REMOTELIB]\r\nADDRESS=127.0.0.1\r\nPORT=" + std::to_string(port) + "\r\n");
    platform::PlainUiThread ui;
    LineRecorder recorder;
    CRemoteLink::SetReceiver(&recorder);
    CRemoteLib lib;
    ASSERT_TRUE(lib.Bind(ZORV_REMOTELB));
    ASSERT_TRUE(lib.CreateServerAndMakeListenToClients(&ReceiveAndCount, nullptr, nullptr, nullptr, "telnet"));
    RawClient client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(WaitUntil([&] { return lib.ServerHasConnectedClient() != 0; }));
    g_handed = 0;

    const std::vector<std::string> together = {"programisbusy", "optype: verify progress 100", "opresult: oprGood"};
    bool allHanded = false;
    std::size_t handledMeanwhile = 99;
    ui.Invoke([&] {
        client.Send(together[0] + "\n" + together[1] + "\n" + together[2] + "\n");
        allHanded = WaitUntil([&] { return g_handed.load() == 3; });
        handledMeanwhile = recorder.Lines().size();
    });
    EXPECT_TRUE(allHanded);
    EXPECT_EQ(handledMeanwhile, 0u);  // the busy UI thread handled none of them meanwhile
    ASSERT_TRUE(WaitUntil([&] { return recorder.Lines().size() == 3; }));
    EXPECT_EQ(recorder.Lines(), together);

    std::vector<std::string> flood = together;
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        flood.push_back("optype: program progress " + std::to_string(i % 101));
        bytes += flood.back() + "\n";
    }
    ui.Invoke([&] {
        client.Send(bytes);
        EXPECT_TRUE(WaitUntil([&] { return g_handed.load() >= 3 + 64; }));
    });
    ASSERT_TRUE(WaitUntil([&] { return recorder.Lines().size() == flood.size(); }));
    EXPECT_EQ(recorder.Lines(), flood);
    lib.Unbind();
    CRemoteLink::SetReceiver(nullptr);
}

}  // namespace
