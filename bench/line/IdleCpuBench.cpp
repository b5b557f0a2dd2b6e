// CPU share of the line controller in real time, each beside a bare 1 ms clock_nanosleep
// loop of the same priority request running in the same run (the floor of any 1 ms scan
// on this machine; its thread's CPU time is measured apart and taken off the process's):
//   running line: devices flowing through the simulated machine, a console host
//                 programming each for 200 ms;
//   idle console: the line controller ready but not running, and the programmer client
//                 started on the real remote-control library with pgsim connected and
//                 nothing being programmed (its status poll must not run).
// Usage: line_idle_bench [seconds]   (default 10)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "bench/rig/RunningLine.h"
#include "platform/Clock.h"
#include "platform/TimerService.h"
#include "programmer/RemoteLib.h"
#include "programmer/RemoteLink.h"
#include "programmer/Site.h"
#include "settings/IniFile.h"
#include "tests/programmer/FreePort.h"
#include "tools/latency/LatencyCheck.h"

namespace {

int64_t ProcessCpuUs() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1'000'000LL + ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
}

struct Share {
    double console, bare, timerThread;
};

// Runs for seconds beside a bare loop; the console's share is the process's less the loop's.
Share Measure(int seconds) {
    latency::BareLoop bare;
    bare.Start();
    platform::SleepMs(100);  // the loop's thread has its CPU clock
    const int64_t cpu0 = ProcessCpuUs(), bare0 = bare.CpuUs(), timer0 = platform::timers::TimerThreadCpuUs();
    const int64_t t0 = platform::NowUs();
    platform::SleepMs(static_cast<uint32_t>(seconds) * 1000);
    const int64_t bare1 = bare.CpuUs(), cpu1 = ProcessCpuUs(), timer1 = platform::timers::TimerThreadCpuUs();
    const double wall = static_cast<double>(platform::NowUs() - t0);
    bare.Stop();
    return {100.0 * static_cast<double>((cpu1 - cpu0) - (bare1 - bare0)) / wall,
            100.0 * static_cast<double>(bare1 - bare0) / wall, 100.0 * static_cast<double>(timer1 - timer0) / wall};
}

class SiteHost : public ISiteHost {
public:
    void OnSiteEvent(uint16_t, const SiteEventArgs&) override {}
    void SiteLog(const std::string& text) override {
        std::lock_guard<std::mutex> lk(m);
        if (text == "RMT > Programmer is connected.\r\n") connected = true;
        cv.notify_all();
    }
    std::mutex m;
    std::condition_variable cv;
    bool connected = false;
};

void Print(const char* what, const Share& s) {
    std::printf("%-44s console %6.2f %%  bare 1 ms loop %6.2f %%  ratio %5.2f  (timer thread %.2f %%)\n", what,
                s.console, s.bare, s.bare > 0 ? s.console / s.bare : 0.0, s.timerThread);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::printf("CPU share of one core over %d s each\n", seconds);
    {
        bench::RunningLine line(seconds / 2 + 10, 200);
        if (!line.Open() || !line.Start()) return 1;
        const int before = line.Sorted();
        const Share s = Measure(seconds);
        char what[80];
        std::snprintf(what, sizeof what, "running line (%d devices sorted)", line.Sorted() - before);
        Print(what, s);
    }
    {
        bench::RunningLine line(0, 200);
        if (!line.Open()) return 1;
        // RunningLine's workspace holds the INI file, which the library reads from the
        // working directory; the remote link listens on a free loopback port.
        const int port = FreePort();
        std::ofstream(line.IniPath(), std::ios::binary | std::ios::app)
            << "[REMOTELIB]\r\nADDRESS=127.0.0.1\r\nPORT=" << port << "\r\n";
        const std::filesystem::path oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(line.IniPath().parent_path());
        platform::PlainUiThread ui;
        CRemoteLib lib;
        if (!lib.Bind(ZORV_REMOTELB)) {
            std::fprintf(stderr, "remote-control library not found\n");
            return 1;
        }
        SiteHost host;
        auto site = std::make_unique<CSite>(lib);
        auto link = std::make_unique<CRemoteLink>(lib, site.get());
        ui.Invoke([&] {
            link->SetupRemote(host, nullptr, false);
            site->SetLaunchInfo(-1, ZORV_PGSIM, "/enableremote:autoanswer --headless --op-time 0", nullptr);
            site->Launch();
        });
        {
            std::unique_lock<std::mutex> lk(host.m);
            host.cv.wait_for(lk, std::chrono::seconds(10), [&] { return host.connected; });
        }
        if (!host.connected) std::fprintf(stderr, "pgsim did not connect; measuring without it\n");
        Print("idle console (line ready, programmer idle)", Measure(seconds));
        const pid_t pid = site->LaunchedPid();
        ui.Invoke([&] {
            link.reset();
            site.reset();
        });
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::filesystem::current_path(oldCwd);
    }
    return 0;
}
