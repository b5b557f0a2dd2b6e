#include "remotelib/RemoteServer.h"

#include <arpa/inet.h>
#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "remotelib/Wire.h"

namespace remotelib {

namespace {
// Commands are a few bytes each; a programmer that reads nothing for this long is not
// going to read the rest either, so later commands are dropped rather than kept.
constexpr std::size_t kMaxPendingOut = 64 * 1024;
// Connections still in their handshake (kMaxHandshakes). The programmer answers its
// challenge at once, so strangers that connect and stay silent, however many and however
// often, only push each other out: the programmer is pushed out only when this many
// strangers connect before its answer arrives.
constexpr std::size_t kMaxPeers = RemoteServer::kMaxHandshakes;
// Connections taken from the listening queue per round: the answers and replies that have
// arrived are read between the rounds, however fast strangers connect.
constexpr int kAcceptBatch = 16;

std::string PeerName(int fd) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    char host[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) == 0) {
        if (ss.ss_family == AF_INET) {
            auto* a = reinterpret_cast<sockaddr_in*>(&ss);
            ::inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
            port = ntohs(a->sin_port);
        } else if (ss.ss_family == AF_INET6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
            ::inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
            port = ntohs(a->sin6_port);
        }
    }
    return std::string(host) + " port " + std::to_string(port);
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}
}  // namespace

RemoteServer::~RemoteServer() { Stop(); }

bool RemoteServer::Start(const Notifications& n, const std::string& address,
                         const std::string& service, const remoteauth::Key& key,
                         std::string& error) {
    if (Running()) return true;
    if (!remoteauth::Init()) {
        error = "cannot start the random generator";
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* list = nullptr;
    int rc = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &list);
    if (rc != 0) {
        error = "cannot listen on " + address + " port " + service + ": " + ::gai_strerror(rc);
        return false;
    }
    std::string reason;
    for (addrinfo* a = list; a; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                          a->ai_protocol);
        if (fd < 0) {
            reason = std::strerror(errno);
            continue;
        }
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (a->ai_family == AF_INET6)  // each family on its own socket
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            reason = std::strerror(errno);
            ::close(fd);
            continue;
        }
        listeners_.push_back(fd);
    }
    ::freeaddrinfo(list);
    if (listeners_.empty()) {
        error = "cannot listen on " + address + " port " + service + ": " +
                (reason.empty() ? std::string("no address") : reason);
        return false;
    }
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot start the remote-control thread: ") + std::strerror(errno);
        for (int& fd : listeners_) CloseFd(fd);
        listeners_.clear();
        return false;
    }
    notify_ = n;
    key_ = key;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void RemoteServer::Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    if (std::this_thread::get_id() == thread_.get_id()) {
        Wake();  // asked from a notification: the thread ends after it returns
        return;
    }
    Wake();
    thread_.join();
    {
        std::lock_guard<std::mutex> lock(mu_);
        CloseFd(client_);
        out_.clear();
    }
    connected_ = false;
    for (Peer& p : peers_) CloseFd(p.fd);
    peers_.clear();
    notices_ = RefusalNotices{};
    sodium_memzero(key_.data(), key_.size());
    for (int& fd : listeners_) CloseFd(fd);
    listeners_.clear();
    CloseFd(wake_[0]);
    CloseFd(wake_[1]);
    in_.clear();
    overflow_ = false;
}

void RemoteServer::Wake() {
    if (wake_[1] >= 0) {
        char c = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_[1], &c, 1);
    }
}

void RemoteServer::SendLine(std::string_view line) {
    std::lock_guard<std::mutex> lock(mu_);
    if (client_ < 0) return;
    if (out_.size() + line.size() + 1 > kMaxPendingOut) return;
    out_.append(line);
    out_ += '\n';
    FlushLocked();
    if (!out_.empty()) Wake();  // the thread waits for the socket to take the rest
}

void RemoteServer::Flush() {
    std::lock_guard<std::mutex> lock(mu_);
    FlushLocked();
}

void RemoteServer::FlushLocked() {
    while (client_ >= 0 && !out_.empty()) {
        ssize_t n = ::send(client_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            out_.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // EAGAIN: later. A broken connection: the thread's read finds it.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) out_.clear();
            break;
        }
    }
}

void RemoteServer::Run() {
    std::vector<pollfd> fds;
    while (!stop_) {
        fds.clear();
        fds.push_back({wake_[0], POLLIN, 0});
        for (int fd : listeners_) fds.push_back({fd, POLLIN, 0});
        const std::size_t firstPeer = fds.size();
        for (const Peer& p : peers_) fds.push_back({p.fd, POLLIN, 0});
        int client;
        bool wantWrite;
        {
            std::lock_guard<std::mutex> lock(mu_);
            client = client_;
            wantWrite = !out_.empty();
        }
        if (client >= 0)
            fds.push_back({client, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0});
        int rc = ::poll(fds.data(), fds.size(), PollTimeoutMs());
        if (rc < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) {
            char buf[64];
            while (::read(wake_[0], buf, sizeof buf) > 0) {}
        }
        if (stop_) break;
        // Peers first (by position: Accept below adds new ones at the end).
        std::deque<Peer> keep;
        for (std::size_t i = 0; i < peers_.size(); ++i) {
            bool ready = fds[firstPeer + i].revents & (POLLIN | POLLHUP | POLLERR);
            if (!ready || ReadPeer(peers_[i])) keep.push_back(std::move(peers_[i]));
        }
        peers_ = std::move(keep);
        ExpirePeers();
        TellDueNotice();
        for (std::size_t i = 0; i < listeners_.size(); ++i)
            if (fds[1 + i].revents & POLLIN) Accept(listeners_[i]);
        if (client >= 0 && fds.back().fd == client) {
            const pollfd& c = fds.back();
            if (c.revents & POLLOUT) Flush();
            if (c.revents & (POLLIN | POLLHUP | POLLERR)) {
                if (!ReadClient()) DropClient();
            }
        }
    }
}

int RemoteServer::PollTimeoutMs() const {
    // The oldest peer's deadline is the first: all wait the same time.
    auto first = notices_.NextDue();
    if (!peers_.empty()) first = std::min(first, peers_.front().deadline);
    if (first == Clock::time_point::max()) return -1;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(first - now_()).count();
    return ms < 0 ? 0 : static_cast<int>(std::min<long long>(ms, 60000)) + 1;
}

void RemoteServer::ExpirePeers() {
    auto now = now_();
    while (!peers_.empty() && peers_.front().deadline <= now) {
        Refuse(peers_.front(), "no answer to the challenge within " +
                                   std::to_string(remoteauth::kTimeoutMs / 1000) + " s");
        peers_.pop_front();
    }
}

void RemoteServer::TellDueNotice() {
    std::string notice = notices_.Due(now_());
    if (!notice.empty()) Deliver("infoline:" + notice);
}

void RemoteServer::Accept(int listener) {
    for (int i = 0; i < kAcceptBatch; ++i) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        if (peers_.size() >= kMaxPeers && !connected_) MakeRoom();
        if (connected_) {  // one programmer application at a time
            ::close(fd);
            continue;
        }
        // Short lines must not wait for the peer's delayed acknowledgement.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Peer p;
        p.fd = fd;
        p.name = PeerName(fd);
        p.nonce = remoteauth::RandomNonce();
        p.deadline = now_() + std::chrono::milliseconds(remoteauth::kTimeoutMs);
        std::string hello = remoteauth::HelloLine(p.nonce) + "\n";
        // A fresh socket takes these few bytes at once.
        if (::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
            static_cast<ssize_t>(hello.size())) {
            ::close(fd);
            continue;
        }
        peers_.push_back(std::move(p));
    }
}

void RemoteServer::MakeRoom() {
    Peer& oldest = peers_.front();
    if (ReadPeer(oldest)) Refuse(oldest, "the oldest of too many connections in their handshake");
    peers_.pop_front();
}

bool RemoteServer::ReadPeer(Peer& p) {
    char buf[512];
    for (;;) {
        ssize_t n = ::recv(p.fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) {
            Refuse(p, "it went before answering the challenge");
            return false;
        }
        p.in.append(buf, static_cast<std::size_t>(n));
        std::size_t nl = p.in.find('\n');
        if (nl == std::string::npos) {
            if (p.in.size() > remoteauth::kMaxLine) {
                Refuse(p, "it sent something else than the answer to the challenge");
                return false;
            }
            continue;
        }
        std::string line = p.in.substr(0, nl);
        remoteauth::Nonce client;
        remoteauth::Mac proof;
        if (!remoteauth::ParseAuth(line, client, proof)) {
            Refuse(p, "it sent something else than the answer to the challenge");
            return false;
        }
        if (!remoteauth::Equal(proof, remoteauth::ProgrammerProof(key_, p.nonce, client))) {
            Refuse(p, "wrong answer to the challenge (not this workspace's key)");
            return false;
        }
        std::string welcome =
            remoteauth::WelcomeLine(remoteauth::ConsoleProof(key_, p.nonce, client)) + "\n";
        bool taken;
        {
            std::lock_guard<std::mutex> lock(mu_);
            taken = client_ >= 0;
        }
        if (taken || ::send(p.fd, welcome.data(), welcome.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
                         static_cast<ssize_t>(welcome.size())) {
            CloseFd(p.fd);  // another programmer came first, or it went
            return false;
        }
        Admit(p, p.in.substr(nl + 1));
        return false;
    }
}

// A line for the operator's log, of the kind the programmer itself sends, unless the
// notices only count this one; the place stays free for the real programmer.
void RemoteServer::Refuse(Peer& p, const std::string& reason) {
    // Counted before the close: whoever sees the connection closed finds it counted.
    std::string notice = notices_.Refused(p.name, reason, now_());
    CloseFd(p.fd);
    if (!notice.empty()) Deliver("infoline:" + notice);
}

void RemoteServer::Admit(Peer& p, std::string rest) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        client_ = p.fd;
        out_.clear();
    }
    p.fd = -1;
    in_.clear();
    overflow_ = false;
    connected_ = true;
    if (notify_.count) notify_.count(1);
    if (notify_.connected) notify_.connected();
    // Replies the programmer sent right after its answer.
    if (!rest.empty()) TakeBytes(rest.data(), rest.size());
}

bool RemoteServer::ReadClient() {
    char buf[4096];
    for (;;) {
        ssize_t n = ::recv(client_, buf, sizeof buf, 0);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        if (!TakeBytes(buf, static_cast<std::size_t>(n))) return true;
    }
}

// Whole lines only: a line is delivered when its line feed has arrived. False when the
// server is stopping.
bool RemoteServer::TakeBytes(const char* buf, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        char c = buf[i];
        if (c == '\n') {
            Deliver(in_);
            in_.clear();
            overflow_ = false;
        } else if (in_.size() < remotewire::kMaxLine) {
            in_ += c;
        } else {
            overflow_ = true;  // the rest of an over-long line is dropped
        }
        if (stop_) return false;
    }
    return true;
}

void RemoteServer::DropClient() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        CloseFd(client_);
        out_.clear();
    }
    connected_ = false;
    // A last reply that the programmer did not end with a line feed still counts.
    if (!in_.empty()) Deliver(in_);
    in_.clear();
    overflow_ = false;
    if (notify_.count) notify_.count(0);
    if (notify_.disconnected) notify_.disconnected();
}

void RemoteServer::Deliver(const std::string& line) {
    if (notify_.text && !stop_) notify_.text(line.c_str());
}

}  // namespace remotelib
