#pragma once
// Test fixture of the programmer link: a real libremotelb.so listening on a free loopback
// port of a temporary workspace, a CSite and the console's link half on a UI thread of
// their own, simulated time, and a raw TCP client or a real pgsim process as the
// programmer application. Every process a test starts is killed in TearDown.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../RealWait.h"
#include "FreePort.h"
#include "common/Messages.h"
#include "platform/Clock.h"
#include "platform/UiQueue.h"
#include "programmer/RemoteLib.h"
#include "programmer/RemoteLink.h"
#include "programmer/Site.h"
#include "remotelib/Handshake.h"
#include "settings/IniFile.h"

namespace progtest {

using ::FreePort;

// Waits for an outside state (socket, other process) with a real-time bound.
inline bool WaitUntil(const std::function<bool()>& pred, int ms = 5000) { return testwait::WaitReal(pred, ms); }

class TempWorkspace {
public:
    TempWorkspace() {
        char tmpl[] = "/tmp/zorv-prog-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        old_ = std::filesystem::current_path().string();
        std::filesystem::current_path(dir_);
        settings::SetProfilePath(dir_ + "/ZorvCons.ini");
    }
    ~TempWorkspace() {
        std::filesystem::current_path(old_);
        settings::SetProfilePath("ZorvCons.ini");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& Dir() const { return dir_; }
    std::string Write(const std::string& name, const std::string& content) const {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

private:
    std::string dir_, old_;
};

// A programmer application made of one socket: sends raw bytes, reads the command lines.
// Connect answers the challenge with the key of the workspace (the working directory);
// ConnectRaw only opens the TCP connection, as a stranger on the port would.
class RawClient {
public:
    ~RawClient() { Close(); }
    // True when the TCP connection was made; Admitted() tells whether the console let us in.
    bool Connect(int port) {
        if (!ConnectRaw(port)) return false;
        remoteauth::Key key;
        std::string error;
        admitted_ = remoteauth::ReadKey(remoteauth::kKeyFileName, key, error) &&
                    remoteauth::ClientHandshake(fd_, key, error);
        return true;
    }
    bool Admitted() const { return admitted_; }
    bool ConnectRaw(int port) {
        Close();
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    void Send(const std::string& bytes) const {
        std::size_t off = 0;
        while (off < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return;
            off += static_cast<std::size_t>(n);
        }
    }
    // Lines received until the one equal to fence (not included), waiting at most ms.
    std::vector<std::string> LinesUntil(const std::string& fence, int ms = 5000) {
        std::vector<std::string> out;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            std::size_t nl;
            while ((nl = buf_.find('\n')) != std::string::npos) {
                std::string line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                if (line == fence) return out;
                out.push_back(line);
            }
            if (std::chrono::steady_clock::now() > end) {
                out.push_back("<no fence>");
                return out;
            }
            char b[4096];
            ssize_t n = ::recv(fd_, b, sizeof b, MSG_DONTWAIT);
            if (n > 0)
                buf_.append(b, static_cast<std::size_t>(n));
            else if (n == 0)
                return out;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // True when the other side has closed the connection.
    bool WaitClosed(int ms = 5000) {
        return WaitUntil([&] {
            char b[256];
            ssize_t n = ::recv(fd_, b, sizeof b, MSG_DONTWAIT);
            if (n > 0) buf_.append(b, static_cast<std::size_t>(n));
            return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        }, ms);
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        buf_.clear();
        admitted_ = false;
    }
    bool Open() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
    bool admitted_ = false;
    std::string buf_;
};

struct Event {
    SiteEvent code;
    uint8_t site;
    SiteEventArgs args;
};

// The console as the site sees it: records events and log lines.
class RecordingHost : public ISiteHost {
public:
    void OnSiteEvent(uint16_t word, const SiteEventArgs& a) override {
        std::lock_guard<std::mutex> lk(m_);
        events_.push_back({SiteEventCode(word), SiteEventSite(word), a});
        cv_.notify_all();
    }
    void SiteLog(const std::string& text) override {
        std::lock_guard<std::mutex> lk(m_);
        logs_.push_back(text);
        cv_.notify_all();
    }
    std::vector<Event> Events() const {
        std::lock_guard<std::mutex> lk(m_);
        return events_;
    }
    std::vector<std::string> Logs() const {
        std::lock_guard<std::mutex> lk(m_);
        return logs_;
    }
    void Clear() {
        std::lock_guard<std::mutex> lk(m_);
        events_.clear();
        logs_.clear();
    }
    bool WaitEvent(SiteEvent code, std::size_t count = 1, int ms = 5000) {
        return WaitFor([&] { return CountLocked(code) >= count; }, ms);
    }
    bool WaitLog(const std::string& text, int ms = 5000) {
        return WaitFor([&] {
            for (auto& l : logs_)
                if (l == text) return true;
            return false;
        }, ms);
    }
    std::size_t Count(SiteEvent code) const {
        std::lock_guard<std::mutex> lk(m_);
        return CountLocked(code);
    }

private:
    bool WaitFor(const std::function<bool()>& pred, int ms) {
        std::unique_lock<std::mutex> lk(m_);
        return cv_.wait_for(lk, std::chrono::milliseconds(ms), pred);
    }
    std::size_t CountLocked(SiteEvent code) const {
        std::size_t n = 0;
        for (auto& e : events_) n += e.code == code;
        return n;
    }
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::vector<Event> events_;
    std::vector<std::string> logs_;
};

class FakeBar : public ISiteProgressBar {
public:
    bool IsLive() const override { return live.load(); }
    int Position() const override { return pos.load(); }
    void SetPosition(int p) override {
        pos = p;
        ++sets;
    }
    std::atomic<bool> live{true};
    std::atomic<int> pos{0};
    std::atomic<int> sets{0};
};

// The WMU_REMOTE_LINE target: counts the pieces and hands them to the link.
class CountingReceiver : public platform::MessageTarget {
public:
    intptr_t OnMessage(const platform::Message& m) override {
        if (m.id == msg::WMU_REMOTE_LINE && link) link->OnMessage(m);
        std::lock_guard<std::mutex> lk(mu);
        ++pieces;
        cv.notify_all();
        return 0;
    }
    bool WaitPieces(int n, int ms = 5000) {
        std::unique_lock<std::mutex> lk(mu);
        return cv.wait_for(lk, std::chrono::milliseconds(ms), [&] { return pieces >= n; });
    }
    int Pieces() {
        std::lock_guard<std::mutex> lk(mu);
        return pieces;
    }
    CRemoteLink* link = nullptr;
    std::mutex mu;
    std::condition_variable cv;
    int pieces = 0;
};

class Invoker : public platform::MessageTarget {
public:
    intptr_t OnMessage(const platform::Message&) override {
        fn();
        done = true;
        return 0;
    }
    std::function<void()> fn;
    std::atomic<bool> done{false};
};

class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = &platform::SimClock::Install();
        ws_ = std::make_unique<TempWorkspace>();
        port_ = FreePort();
        ws_->Write("ZorvCons.ini", "[REMOTELIB]\r\nADDRESS=127.0.0.1\r\nPORT=" +
                                       std::to_string(port_) + "\r\n");
        ui_ = std::make_unique<platform::PlainUiThread>();
        ASSERT_TRUE(lib_.Bind(ZORV_REMOTELB)) << lib_.BindError();
        site_ = std::make_unique<CSite>(lib_);
        link_ = std::make_unique<CRemoteLink>(lib_, site_.get());
        OnUi([&] { receiver_.link = link_.get(); });
        CRemoteLink::SetReceiver(&receiver_);
        bool listening = false;
        OnUi([&] { listening = link_->SetupRemote(host_, &bar_, false); });
        ASSERT_TRUE(listening);
    }

    void TearDown() override {
        for (pid_t pid : started_) KillProcess(pid);
        if (site_ && site_->LaunchedPid() > 0) KillProcess(site_->LaunchedPid());
        client_.Close();
        WaitUntil([&] { return !lib_.ServerHasConnectedClient(); });
        OnUi([&] {
            receiver_.link = nullptr;
            if (link_) link_->DetachSite();
            site_.reset();
            link_.reset();
        });
        CRemoteLink::SetReceiver(nullptr);
        lib_.Unbind();
        ui_.reset();
        platform::SimClock::Uninstall();
        ws_.reset();
    }

    static void KillProcess(pid_t pid) {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    // Runs fn on the UI thread; for calls that do not wait on the program clock.
    void OnUi(const std::function<void()>& fn) { ui_->Invoke(fn); }

    // Runs fn on the UI thread while the simulated clock moves on; returns the program
    // time fn took. With outside, time stands still until outside() holds (a state of
    // another process that fn is waiting for).
    int64_t OnUiTimed(const std::function<void()>& fn, int64_t maxMs = 60000,
                      const std::function<bool()>& outside = nullptr) {
        Invoker inv;
        int64_t took = -1;
        inv.fn = [&] {
            uint32_t t0 = platform::NowMs();
            fn();
            took = platform::NowMs() - t0;
        };
        ui_->Queue().Post(&inv, msg::WM_USER);
        if (outside) {
            clock_->Settle();
            EXPECT_TRUE(WaitUntil(outside));
        }
        EXPECT_TRUE(clock_->AdvanceUntil([&] { return inv.done.load(); }, maxMs, 1));
        return took;
    }

    void ConnectClient() {
        ASSERT_TRUE(client_.Connect(port_));
        ASSERT_TRUE(WaitUntil([&] { return lib_.ServerHasConnectedClient() != 0; }));
    }

    // Connects until the server takes this client: after a storm of clients the server
    // may still hold an older one and refuse the next. A probe line proves the place.
    void ConnectAccepted() {
        for (int attempt = 0; attempt < 50; ++attempt) {
            ASSERT_TRUE(client_.Connect(port_));
            std::string probe = "logline: probe " + std::to_string(attempt);
            client_.Send(probe + "\n");
            bool seen = false;
            ASSERT_TRUE(WaitUntil([&] {
                OnUi([&] { seen = link_->LastLine() == probe; });
                return seen || client_.WaitClosed(0);
            }));
            if (seen) return;
        }
        FAIL() << "the server never took a client";
    }

    // Command lines the server has written to the client so far.
    std::vector<std::string> Commands() {
        std::string fence = "fence-" + std::to_string(++fences_);
        lib_.SEND_CMD_LoadFile(fence.c_str());
        return client_.LinesUntil("loadfile " + fence);
    }

    // The client sends lines; returns when the link has handled them all.
    void Reply(const std::vector<std::string>& lines) {
        int before = receiver_.Pieces();
        std::string text;
        for (auto& l : lines) text += l + "\n";
        client_.Send(text);
        ASSERT_TRUE(receiver_.WaitPieces(before + static_cast<int>(lines.size())));
    }

    // Records operation code 6 with a connected client and drains the commands.
    void RecordProgram() {
        OnUiTimed([&] { site_->Operate(SITE_OP_PROGRAM); });
        Commands();
    }

    platform::SimClock* clock_ = nullptr;
    std::unique_ptr<TempWorkspace> ws_;
    int port_ = 0;
    std::unique_ptr<platform::PlainUiThread> ui_;
    CRemoteLib lib_;
    std::unique_ptr<CSite> site_;
    std::unique_ptr<CRemoteLink> link_;
    CountingReceiver receiver_;
    RecordingHost host_;
    FakeBar bar_;
    RawClient client_;
    std::vector<pid_t> started_;
    int fences_ = 0;
};

}  // namespace progtest
