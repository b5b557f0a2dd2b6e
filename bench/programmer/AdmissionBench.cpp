// How long the programmer needs to get in while strangers crowd the remote-control port:
// the library's server on loopback, the programmer's side of the handshake (the code pgsim
// runs) connecting again and again, alone, beside 64 silent squatters, and beside a thread
// that connects as fast as it can. Real time, real sockets; figures only, nothing asserted.
//
//   programmer_admission_bench [attempts]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sodium.h>
#include <string>
#include <thread>
#include <vector>

#include "remotelib/Handshake.h"
#include "remotelib/RemoteServer.h"
#include "tests/programmer/FreePort.h"
#include "tests/programmer/Strangers.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<long> g_notices{0};
void CountText(const char*) { ++g_notices; }

struct Figures {
    std::vector<double> ms;  // connect to welcome, attempts that got in
    int refused = 0;         // attempts that did not get in
    std::string firstError;  // why the first of them did not
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// One attempt of the programmer: connect and handshake, then leave so that the next
// attempt finds the place free again.
void Attempt(remotelib::RemoteServer& server, int port, const remoteauth::Key& key, Figures& f) {
    auto t0 = Clock::now();
    int fd = strangers::Connect(port);
    std::string error;
    bool in = fd >= 0 && remoteauth::ClientHandshake(fd, key, error);
    auto t1 = Clock::now();
    if (in)
        f.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    else {
        ++f.refused;
        if (f.refused == 1) f.firstError = fd < 0 ? "no connection" : error;
    }
    // The server counts the programmer in just after its welcome: the next attempt must
    // not come before this one has been seen coming and going.
    auto end = Clock::now() + std::chrono::seconds(5);
    while (in && !server.HasClient() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (fd >= 0) strangers::Abort(fd);
    while (server.HasClient() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void Report(const char* name, const Figures& f, int connects, double seconds) {
    std::printf("%-34s in %4zu refused %3d  median %7.3f ms  p99 %7.3f ms  max %7.3f ms",
                name, f.ms.size(), f.refused, Percentile(f.ms, 0.5), Percentile(f.ms, 0.99),
                f.ms.empty() ? 0.0 : *std::max_element(f.ms.begin(), f.ms.end()));
    if (connects > 0) std::printf("  strangers %.0f/s", connects / seconds);
    std::printf("\n");
    if (f.refused > 0) std::printf("%34s first: %s\n", "", f.firstError.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    int attempts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    if (!remoteauth::Init()) return 1;
    remoteauth::Key key;
    randombytes_buf(key.data(), key.size());
    remotelib::RemoteServer server;
    remotelib::Notifications n;
    n.text = CountText;
    std::string error;
    int port = 0;
    for (int i = 0; i < 20 && !server.Running(); ++i) {
        port = FreePort();
        server.Start(n, "127.0.0.1", std::to_string(port), key, error);
    }
    if (!server.Running()) {
        std::fprintf(stderr, "the server does not start: %s\n", error.c_str());
        return 1;
    }
    struct Case {
        const char* name;
        int squatters;
        bool loop;
    };
    const Case cases[] = {{"alone", 0, false},
                          {"64 silent squatters", 64, false},
                          {"connect loop", 0, true},
                          {"connect loop and 64 squatters", 64, true}};
    for (const Case& c : cases) {
        Figures f;
        strangers::Squatters squatters(port, c.squatters);
        std::unique_ptr<strangers::ConnectLoop> loop;
        if (c.loop) {
            loop = std::make_unique<strangers::ConnectLoop>(port, 256, 120);
            auto end = Clock::now() + std::chrono::seconds(10);
            while (loop->Connects() < 1000 && Clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        int before = loop ? loop->Connects() : 0;
        auto t0 = Clock::now();
        for (int i = 0; i < attempts; ++i) Attempt(server, port, key, f);
        double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        int connects = loop ? loop->Connects() - before : 0;
        if (loop) loop->Stop();
        Report(c.name, f, connects, seconds);
    }
    std::printf("notices handed to the console: %ld\n", g_notices.load());
    server.Stop();
    return 0;
}
