// The library's TCP server fed as a client on loopback. The first byte chooses the
// client: even, a stranger whose bytes go to the handshake; odd, the programmer, which
// answers the challenge with the key and then sends the rest as its replies. A stranger
// is never let in; the programmer's replies arrive whole, in order, cut at line feeds and
// at the longest line, and a last line without a line feed arrives when it leaves.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "remotelib/Handshake.h"
#include "remotelib/RemoteServer.h"
#include "remotelib/Wire.h"
#include "tests/programmer/FreePort.h"

namespace {

using fuzzsupport::Check;

std::mutex g_mu;
std::condition_variable g_cv;
// Texts delivered while the programmer was in, and the others: the notices of refused
// strangers (a notice follows the close, so it may come during the next input).
std::vector<std::string> g_lines, g_notices;
bool g_admitted = false;
int g_connects = 0, g_disconnects = 0;

void OnText(const char* text) {
    std::lock_guard<std::mutex> lock(g_mu);
    (g_admitted ? g_lines : g_notices).emplace_back(text);
}
void OnConnected() {
    std::lock_guard<std::mutex> lock(g_mu);
    ++g_connects;
    g_admitted = true;
}
void OnDisconnected() {
    std::lock_guard<std::mutex> lock(g_mu);
    ++g_disconnects;
    g_admitted = false;
    g_cv.notify_all();
}

struct Server {
    Server() {
        Check(remoteauth::Init(), "libsodium does not start");
        for (auto& b : key) b = static_cast<unsigned char>(remoteauth::RandomNonce()[0]);
        remotelib::Notifications n;
        n.text = OnText;
        n.connected = OnConnected;
        n.disconnected = OnDisconnected;
        std::string error;
        // Port 0 is refused by nobody; the bound port is found by trying the free ones
        // the kernel hands out until one binds.
        for (int i = 0; i < 20 && !server.Running(); ++i) {
            port = FreePort();
            server.Start(n, "127.0.0.1", std::to_string(port), key, error);
        }
        Check(server.Running(), "the server does not start");
    }
    remoteauth::Key key{};
    remotelib::RemoteServer server;
    int port = 0;
};

int Connect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Check(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0, "no connection to the server");
    return fd;
}

void SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;  // the server closed a stranger
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Waits until the server closes the connection (it reads our end of the stream first),
// at most five seconds.
void AwaitClose(int fd) {
    ::shutdown(fd, SHUT_WR);
    char buf[512];
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        if (::recv(fd, buf, sizeof buf, 0) <= 0) break;
    }
    ::close(fd);
}

// What the programmer's bytes must arrive as: lines cut at the longest line, each ending
// at its first zero byte (the notification takes a C string).
std::vector<std::string> Expected(std::string_view bytes) {
    std::vector<std::string> out;
    while (!bytes.empty()) {
        std::size_t nl = bytes.find('\n');
        std::string_view line = bytes.substr(0, std::min(nl, remotewire::kMaxLine));
        out.emplace_back(line.substr(0, line.find('\0')));
        if (nl == std::string_view::npos) break;
        bytes.remove_prefix(nl + 1);
    }
    return out;
}

// A refused connection told in full, or the count of those refused after it.
bool IsRefusalNotice(std::string_view l) {
    constexpr std::string_view head = "infoline:Remote control refused ";
    if (l.substr(0, head.size()) != head) return false;
    l.remove_prefix(head.size());
    if (l.rfind("a connection from ", 0) == 0) return true;
    std::size_t digits = 0;
    while (digits < l.size() && l[digits] >= '0' && l[digits] <= '9') ++digits;
    return digits > 0 && l.substr(digits).rfind(" more connection", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Server* s = new Server;  // serves the whole run
    if (size == 0) return 0;
    const bool programmer = data[0] & 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    int connects, disconnects;
    {
        std::lock_guard<std::mutex> lock(g_mu);
        g_lines.clear();
        g_notices.clear();
        connects = g_connects;
        disconnects = g_disconnects;
    }
    int fd = Connect(s->port);
    if (programmer) {
        std::string error;
        Check(remoteauth::ClientHandshake(fd, s->key, error), "the programmer is refused");
    }
    SendAll(fd, bytes);
    AwaitClose(fd);

    std::unique_lock<std::mutex> lock(g_mu);
    if (programmer) {
        Check(g_cv.wait_for(lock, std::chrono::seconds(5), [&] { return g_disconnects > disconnects; }),
              "the server does not see the programmer leave");
        const auto expected = Expected(bytes);
        // The count of strangers refused before may come due while the programmer is in;
        // it is the server's line, wherever it falls among the replies.
        std::vector<std::string> replies;
        for (const std::string& l : g_lines) {
            bool next = replies.size() < expected.size() && l == expected[replies.size()];
            if (!next && IsRefusalNotice(l))
                g_notices.push_back(l);
            else
                replies.push_back(l);
        }
        g_lines = std::move(replies);
        if (g_lines != expected) {
            std::fprintf(stderr, "%zu lines arrived, %zu sent:\n", g_lines.size(), expected.size());
            for (std::size_t i = 0; i < std::max(g_lines.size(), expected.size()); ++i)
                std::fprintf(stderr, "  [%zu] got %zu bytes \"%.60s\", sent %zu bytes \"%.60s\"\n", i,
                             i < g_lines.size() ? g_lines[i].size() : 0,
                             i < g_lines.size() ? g_lines[i].c_str() : "",
                             i < expected.size() ? expected[i].size() : 0,
                             i < expected.size() ? expected[i].c_str() : "");
            fuzzsupport::Fail("the replies did not arrive as sent");
        }
    } else {
        Check(g_connects == connects, "a stranger was let in");
        for (const std::string& l : g_notices)
            Check(IsRefusalNotice(l), "a stranger's bytes reached the console");
        Check(g_lines.empty(), "a stranger's bytes reached the console");
    }
    return 0;
}
