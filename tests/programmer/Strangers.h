#pragma once
// Strangers on the remote-control port, for the link tests and the admission benchmark:
// silent squatters that hold their connections, and a thread that connects as fast as it
// can. Real sockets on loopback; every loop is bounded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

namespace strangers {

// Closes without leaving the port in TIME_WAIT: a connect loop would otherwise use up the
// loopback ports that the programmer needs as well.
inline void Abort(int fd) {
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

// A connection to the loopback port, or -1.
inline int Connect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval tv{0, 200 * 1000};  // a full queue must not hold a loop for long
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        Abort(fd);
        return -1;
    }
    return fd;
}

// Waits (at most ms of real time) until a whole line has arrived or the other end closed.
inline void AwaitLineOrClose(int fd, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char c;
        ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR) || c == '\n') return;
    }
}

// Silent strangers that hold their connections; each has been served its challenge, or
// closed, when the constructor returns.
class Squatters {
public:
    Squatters(int port, int n) {
        for (int i = 0; i < n; ++i) {
            int fd = Connect(port);
            if (fd >= 0) fds_.push_back(fd);
        }
        for (int fd : fds_) AwaitLineOrClose(fd);
    }
    ~Squatters() {
        for (int fd : fds_) Abort(fd);
    }
    Squatters(const Squatters&) = delete;
    Squatters& operator=(const Squatters&) = delete;
    std::size_t Size() const { return fds_.size(); }

private:
    std::vector<int> fds_;
};

// A thread that connects as fast as it can and never speaks. It holds each connection
// until the server closes it (up to hold of them; beyond, it drops its oldest), so that
// every place the server gives it stays taken, until told to stop or until its bounds
// (connections, real time) are reached.
class ConnectLoop {
public:
    explicit ConnectLoop(int port, std::size_t hold = 256, int seconds = 30)
        : thread_([this, port, hold, seconds] { Run(port, hold, seconds); }) {}
    ~ConnectLoop() { Stop(); }
    ConnectLoop(const ConnectLoop&) = delete;
    ConnectLoop& operator=(const ConnectLoop&) = delete;
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int Connects() const { return connects_.load(); }

private:
    void Run(int port, std::size_t hold, int seconds) {
        std::vector<int> held;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (int i = 0; i < 2000000 && !stop_ && std::chrono::steady_clock::now() < end; ++i) {
            int fd = Connect(port);
            if (fd >= 0) {
                held.push_back(fd);
                ++connects_;
            }
            if (i % 16 == 0) Reap(held);
            if (held.size() > hold) {
                Abort(held.front());
                held.erase(held.begin());
            }
        }
        for (int fd : held) Abort(fd);
    }
    // Lets go of the connections the server has closed.
    static void Reap(std::vector<int>& held) {
        std::vector<pollfd> fds;
        for (int fd : held) fds.push_back({fd, POLLIN, 0});
        if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0) return;
        std::vector<int> keep;
        for (const pollfd& p : fds) {
            bool gone = false;
            if (p.revents) {
                char buf[256];
                ssize_t n;
                while ((n = ::recv(p.fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) {}
                gone = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            }
            if (gone)
                Abort(p.fd);
            else
                keep.push_back(p.fd);
        }
        held = std::move(keep);
    }
    std::atomic<bool> stop_{false};
    std::atomic<int> connects_{0};
    std::thread thread_;
};

}  // namespace strangers
