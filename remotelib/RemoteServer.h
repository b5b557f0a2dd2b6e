#pragma once
// The library's TCP server: listens for one programmer application, lets in only a peer
// that proves it knows the workspace's key (Handshake.h), delivers each reply line whole
// to the text notification on the server's own thread, and writes command lines without
// ever blocking the caller.
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "remotelib/Handshake.h"
#include "remotelib/RefusalNotices.h"
#include "remotelib/remotelb.h"

namespace remotelib {

struct Notifications {
    RemoteTextFn text = nullptr;
    RemoteCountFn count = nullptr;
    RemoteVoidFn connected = nullptr;
    RemoteVoidFn disconnected = nullptr;
};

class RemoteServer {
public:
    using Clock = std::chrono::steady_clock;
    using NowFn = std::function<Clock::time_point()>;
    // Connections that may be in their handshake at once; when all are taken, the one
    // that has waited longest goes for a newcomer. Each costs a file descriptor.
    static constexpr int kMaxHandshakes = 256;

    RemoteServer() = default;
    ~RemoteServer();
    RemoteServer(const RemoteServer&) = delete;
    RemoteServer& operator=(const RemoteServer&) = delete;

    // Binds every address the name resolves to. False with error set when none binds.
    // Only a peer that answers the challenge with this key becomes the programmer.
    bool Start(const Notifications& n, const std::string& address, const std::string& service,
               const remoteauth::Key& key, std::string& error);
    bool Running() const { return thread_.joinable(); }
    void Stop();

    // The clock that times the handshakes and the refusal notices; the steady clock unless
    // a test gives its own (before Start). After moving its own clock the test calls
    // ClockMoved, so that the thread looks at its deadlines again.
    void SetClock(NowFn now) { now_ = std::move(now); }
    void ClockMoved() { Wake(); }

    bool HasClient() const { return connected_.load(); }
    // Queues one line (a line feed is added) and writes what the socket takes now; the
    // server thread writes the rest. Dropped when no client is connected.
    void SendLine(std::string_view line);
    void Flush();

private:
    // A connection that has not proved itself yet.
    struct Peer {
        int fd = -1;
        std::string name;  // "127.0.0.1 port 54321", for the log line
        remoteauth::Nonce nonce{};
        std::string in;
        Clock::time_point deadline;
    };

    void Run();
    void Accept(int listener);
    // Frees a place in a full table of handshakes: the oldest one goes, unless its answer
    // has arrived in the meantime.
    void MakeRoom();
    // Reads a peer's handshake bytes; false when the peer is done with (let in or refused).
    bool ReadPeer(Peer& p);
    void Refuse(Peer& p, const std::string& reason);
    void Admit(Peer& p, std::string rest);
    void ExpirePeers();
    void TellDueNotice();
    int PollTimeoutMs() const;
    bool ReadClient();  // false when the client has gone
    bool TakeBytes(const char* buf, std::size_t n);
    void DropClient();
    void Deliver(const std::string& line);
    void FlushLocked();
    void Wake();

    NowFn now_ = [] { return Clock::now(); };
    Notifications notify_;
    remoteauth::Key key_{};
    std::deque<Peer> peers_;   // in the order accepted, oldest first (server thread only)
    RefusalNotices notices_;   // server thread only
    std::vector<int> listeners_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> connected_{false};

    std::mutex mu_;     // guards client_ and out_ (written by senders and the thread)
    int client_ = -1;   // changed only by the server thread, under mu_
    std::string out_;   // bytes not yet taken by the socket
    std::string in_;    // the reply line being received (server thread only)
    bool overflow_ = false;
};

}  // namespace remotelib
