#pragma once
// The library's TCP server: listens for one programmer application, delivers each reply
// line whole to the text notification on the server's own thread, and writes command
// lines without ever blocking the caller.
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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
    RemoteServer() = default;
    ~RemoteServer();
    RemoteServer(const RemoteServer&) = delete;
    RemoteServer& operator=(const RemoteServer&) = delete;

    // Binds every address the name resolves to. False with error set when none binds.
    bool Start(const Notifications& n, const std::string& address, const std::string& service,
               std::string& error);
    bool Running() const { return thread_.joinable(); }
    void Stop();

    bool HasClient() const { return connected_.load(); }
    // Queues one line (a line feed is added) and writes what the socket takes now; the
    // server thread writes the rest. Dropped when no client is connected.
    void SendLine(std::string_view line);
    void Flush();

private:
    void Run();
    void Accept(int listener);
    bool ReadClient();  // false when the client has gone
    void DropClient();
    void Deliver(const std::string& line);
    void FlushLocked();
    void Wake();

    Notifications notify_;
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
