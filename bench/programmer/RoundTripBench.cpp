// Median and p99 of the round trip Operate -> OperationResult event: UI thread -> library
// -> loopback TCP -> pgsim (zero-length operation) -> library thread -> UI queue Send ->
// CSite -> the owner. Real time, real processes.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include "platform/UiQueue.h"
#include "tests/programmer/FreePort.h"
#include "programmer/RemoteLib.h"
#include "programmer/RemoteLink.h"
#include "programmer/Site.h"
#include "settings/IniFile.h"

namespace {

using Clock = std::chrono::steady_clock;

// Receives what the site reports while the benchmark thread waits on cv. The mutex m guards
// results, connected and at, because writer and reader are different threads.
class Host : public ISiteHost {
public:
    void OnSiteEvent(uint16_t word, const SiteEventArgs&) override {
        if (SiteEventCode(word) != SiteEvent::OperationResult) return;
        std::lock_guard<std::mutex> lk(m);
        ++results;
        // The time is taken here, in the handler, so the wake-up of the waiting benchmark thread
        // is not part of the round trip.
        at = Clock::now();
        cv.notify_all();
    }
    void SiteLog(const std::string& text) override {
        std::lock_guard<std::mutex> lk(m);
        // The whole line must match, CR LF included. If the log text changes, connected stays
        // false and the benchmark ends as skipped after the ten-second wait.
        if (text == "RMT > Programmer is connected.\r\n") connected = true;
        cv.notify_all();
    }
    std::mutex m;
    std::condition_variable cv;
    int results = 0;
    bool connected = false;
    Clock::time_point at;
};

void BM_OperateToResult(benchmark::State& state) {
    char tmpl[] = "/tmp/zorv-bench-XXXXXX";
    std::string dir = ::mkdtemp(tmpl);
    std::string old = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
    int port = FreePort();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anything reads its settings.
    std::ofstream("ZorvCons.ini") << "[REMOTELIB]\r\nADDRESS=127.0.0.1\r\nPORT=" << port << "\r\n";
    settings::SetProfilePath(dir + "/ZorvCons.ini");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    {
        platform::PlainUiThread ui;
        CRemoteLib lib;
        if (!lib.Bind(ZORV_REMOTELB)) {
            state.SkipWithError("remote-control library not found");
            return;
        }
        Host host;
        auto site = std::make_unique<CSite>(lib);
        auto link = std::make_unique<CRemoteLink>(lib, site.get());
        ui.Invoke([&] {
            link->SetupRemote(host, nullptr, false);
            site->SetLaunchInfo(-1, ZORV_PGSIM, "/enableremote:autoanswer --headless --op-time 0",
                                nullptr);
            site->Launch();
        });
        pid_t pid = site->LaunchedPid();
        {
            std::unique_lock<std::mutex> lk(host.m);
            host.cv.wait_for(lk, std::chrono::seconds(10), [&] { return host.connected; });
        }
        // Gives the microseconds from just before Operate is handed to the UI thread until the
        // result event, or -1 when none comes within five seconds.
        auto roundTrip = [&]() -> double {
            int before;
            {
                std::lock_guard<std::mutex> lk(host.m);
                // The count is read before the operation starts. Read afterwards, it could already
                // include a fast result, and the wait would then run into its timeout.
                before = host.results;
            }
            Clock::time_point t0 = Clock::now();
            ui.Invoke([&] { site->Operate(SITE_OP_PROGRAM); });
            std::unique_lock<std::mutex> lk(host.m);
            // The predicate compares counts, so a result that arrived before this wait began is
            // still noticed.
            if (!host.cv.wait_for(lk, std::chrono::seconds(5), [&] { return host.results > before; }))
                return -1;
            return std::chrono::duration<double, std::micro>(host.at - t0).count();
        };
        if (!host.connected || roundTrip() < 0) {  // the first start also stops: not measured
            state.SkipWithError("pgsim did not answer");
        } else {
            std::vector<double> us;
            for (auto _ : state) {
                double t = roundTrip();
                if (t < 0) {
                    state.SkipWithError("lost a result");
                    break;
                }
                us.push_back(t);
                // SetIterationTime takes seconds: a round trip of 250 us is passed as 0.00025.
                state.SetIterationTime(t / 1e6);
            }
            if (!us.empty()) {
                std::sort(us.begin(), us.end());
                state.counters["median_us"] = us[us.size() / 2];
                // With the full 2000 samples the index is 2000 * 99 / 100 = 1980, the 1981st
                // smallest. The min keeps the index inside the vector.
                state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
                state.counters["max_us"] = us.back();
            }
        }
        // Zero or a negative pid would make kill address a whole group of processes, so only a
        // real child is killed and then reaped.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        // Let the library see it go, so that the site's close does not wait for it.
        for (int i = 0; i < 5000 && lib.ServerHasConnectedClient(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ui.Invoke([&] {
            // The link was built with a raw pointer to the site, so it lets go of it before the
            // site is destroyed.
            link->DetachSite();
            site.reset();
            link.reset();
        });
        CRemoteLink::SetReceiver(nullptr);
        lib.Unbind();
    }
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}
// The fixed count gives the percentiles a known number of samples, and manual time makes the
// reported figure the one set in the loop.
BENCHMARK(BM_OperateToResult)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
