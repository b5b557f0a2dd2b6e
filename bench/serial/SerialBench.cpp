// serial_bench [seconds] [samples]: measures CPort on a pseudo-terminal.
//  - CPU time of the communication thread (its schedstat) and of the process (getrusage)
//    while the port is open and idle, and again after the other end closed;
//  - latency from a byte written at the other end to the end of its WMU_SERIAL_RX
//    handling on the UI thread (median, p99, max), one byte at a time;
//  - the same with the console's frame receiver handling the bytes (status frames, one
//    byte at a time), and the round trip of a whole status frame written at the other end
//    to its positive pair read back there.
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include "app/console/SerialFrames.h"
#include "common/Messages.h"
#include "platform/UiQueue.h"
#include "serial/Port.h"
#include "settings/IniFile.h"
#include "settings/Keys.h"

namespace {

using Clock = std::chrono::steady_clock;

class Target : public platform::MessageTarget {
public:
    std::atomic<int64_t> handledNs{0};
    std::atomic<int> count{0};
    intptr_t OnMessage(const platform::Message& m) override {
        if (m.id == msg::WMU_SERIAL_RX) {
            handledNs = Clock::now().time_since_epoch().count();
            ++count;
        } else if (m.id == msg::WMU_LOG_LINE) {
            std::fprintf(stderr, "log line: %s", reinterpret_cast<const char*>(m.lParam));
        }
        return 0;
    }
};

// The console's receiver behind the port: it answers through the port, results and the
// rest are counted only.
class ReceiverTarget : public platform::MessageTarget, public ISerialLine, public ISerialReceiverHost {
public:
    CPort* port = nullptr;
    CSerialReceiver receiver{*this, *this};
    std::atomic<int64_t> handledNs{0};
    std::atomic<int> count{0};
    std::atomic<int> results{0};
    intptr_t OnMessage(const platform::Message& m) override {
        if (m.id == msg::WMU_SERIAL_RX) {
            receiver.OnByte(static_cast<uint8_t>(m.wParam));
            handledNs = Clock::now().time_since_epoch().count();
            ++count;
        }
        return 0;
    }
    void SendBytes(const char* text) override { port->Send(text); }
    void OnSerialResult(int32_t) override { ++results; }
    void SerialLog(const std::string&, LogKind) override {}
    void SerialAlarm(int) override {}
    void ShowSerialActivity(bool) override {}
    void StartSerialInterval(uint32_t) override {}
    void StopSerialInterval() override {}
};

void PrintFigures(const char* what, std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    if (!us.empty())
        std::printf("%-10s %zu samples: median %.1f us, p99 %.1f us, max %.1f us\n", what, us.size(),
                    us[us.size() / 2], us[us.size() * 99 / 100], us.back());
}

// Bytes of status frames one at a time through the port and the receiver, then whole
// frames to their answer at the other end.
void ReceiverFigures(int master, platform::PlainUiThread& ui, int samples) {
    ReceiverTarget target;
    auto port = std::make_unique<CPort>();
    target.port = port.get();
    int opened = 0;
    ui.Invoke([&] { opened = port->Open(&target, 1, 9600, 8, 0, 0, 0, 0); });
    if (!opened || !port->StartMonitoring()) return;
    const std::string frame = "\x01" "01\x02G\x03" "AE\x04";
    std::vector<double> us;
    us.reserve(samples);
    char drain[64];
    // Whole frames only, so that the round trips below start from an idle receiver.
    const int bytes = samples - samples % static_cast<int>(frame.size());
    for (int i = 0; i < bytes; ++i) {
        const int before = target.count;
        const int64_t sent = Clock::now().time_since_epoch().count();
        const char b = frame[static_cast<std::size_t>(i) % frame.size()];
        if (write(master, &b, 1) != 1) break;
        for (int spin = 0; target.count == before && spin < 5000000; ++spin) std::this_thread::yield();
        if (target.count == before) break;
        us.push_back((target.handledNs - sent) / 1e3);
        if (b == '\x04') {  // the pair comes back: read it before the next frame
            pollfd p{master, POLLIN, 0};
            for (int got = 0; got < 2 && poll(&p, 1, 1000) == 1;) got += int(read(master, drain, 2 - got));
        }
    }
    PrintFigures("receiver", us);
    std::vector<double> trip;
    const int frames = samples / 4;
    for (int i = 0; i < frames; ++i) {
        const auto t0 = Clock::now();
        if (write(master, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) break;
        int got = 0;
        pollfd p{master, POLLIN, 0};
        while (got < 2 && poll(&p, 1, 1000) == 1) {
            const ssize_t n = read(master, drain, sizeof drain);
            if (n <= 0) break;
            got += int(n);
        }
        if (got < 2) break;
        trip.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    PrintFigures("frame-trip", trip);
    std::printf("results taken: %d of %d frames\n", target.results.load(),
                bytes / static_cast<int>(frame.size()) + static_cast<int>(trip.size()));
    ui.Invoke([&] { port.reset(); });
}

// CPU time in ns of the thread named name (first field of its schedstat), -1 if none.
int64_t ThreadCpuNs(const std::string& name) {
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(e.path() / "comm");
        std::string n;
        std::getline(comm, n);
        if (n != name) continue;
        std::ifstream st(e.path() / "schedstat");
        int64_t ns = -1;
        st >> ns;
        return ns;
    }
    return -1;
}

double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

void IdleFigures(const char* what, double seconds) {
    const int64_t t0 = ThreadCpuNs("serial-port");
    const double p0 = ProcessCpuMs();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const int64_t t1 = ThreadCpuNs("serial-port");
    const double p1 = ProcessCpuMs();
    std::printf("%-10s %.1f s: port thread CPU %.3f ms, process CPU %.3f ms\n", what, seconds,
                (t1 - t0) / 1e6, p1 - p0);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int samples = argc > 2 ? std::atoi(argv[2]) : 2000;
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    char tmpl[] = "/tmp/zorv-serial-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    settings::SetProfilePath(dir + "/ZorvCons.ini");
    settings::keys::SerialDevice.Write(name);

    platform::PlainUiThread ui;
    Target target;
    auto port = std::make_unique<CPort>();
    int opened = 0;
    ui.Invoke([&] { opened = port->Open(&target, 1, 9600, 8, 0, 0, 0, 0); });
    if (!opened || !port->StartMonitoring()) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    IdleFigures("idle", seconds);

    std::vector<double> us;
    us.reserve(samples);
    for (int i = 0; i < samples; ++i) {
        const int before = target.count;
        const int64_t sent = Clock::now().time_since_epoch().count();
        const unsigned char b = static_cast<unsigned char>(i);
        if (write(master, &b, 1) != 1) break;
        for (int spin = 0; target.count == before && spin < 5000000; ++spin) std::this_thread::yield();
        if (target.count == before) {
            std::fprintf(stderr, "byte %d not handled\n", i);
            break;
        }
        us.push_back((target.handledNs - sent) / 1e3);
    }
    PrintFigures("latency", us);
    ui.Invoke([&] { port.reset(); });
    ReceiverFigures(master, ui, samples);
    port = std::make_unique<CPort>();
    ui.Invoke([&] { opened = port->Open(&target, 1, 9600, 8, 0, 0, 0, 0); });
    if (!opened || !port->StartMonitoring()) return 1;

    close(master);  // the other end goes away
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    IdleFigures("gone", seconds);
    std::printf("wake-ups of the port thread in all: %llu\n", (unsigned long long)port->Wakeups());
    ui.Invoke([&] { port.reset(); });
    close(slave);
    std::filesystem::remove_all(dir);
    return 0;
}
