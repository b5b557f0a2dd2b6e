// CPU share of an idle, running line controller on real time: the 1 ms scan (timer
// thread and scan thread), the 200 ms pacing timer, the idle sequencer and voice threads.
// Usage: line_idle_bench [seconds]   (default 10; the target is below 2 % of one core)
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "drivers/SimCard.h"
#include "line/InputScan.h"
#include "line/Liner.h"
#include "platform/Clock.h"
#include "platform/TimerService.h"
#include "platform/UiQueue.h"

namespace {

class IdleHost : public CLinerHost {
public:
    class Sink : public platform::MessageTarget {
    public:
        intptr_t OnMessage(const platform::Message&) override { return 0; }
    };
    platform::MessageTarget* MessageTarget() override { return &sink_; }
    platform::MessageTarget* EmergencyButton() override { return &sink_; }
    uint32_t OptionsWord() override { return 0; }
    settings::TimingSettings Timings() override { return {}; }
    bool IsEmergencyChecked() override { return false; }
    bool IsCycleEndChecked() override { return false; }
    bool IsTubeEndChecked() override { return false; }
    bool AskPilotQuestion() override { return false; }
    void ConsoleLog(const std::string&, LogKind) override {}
    void RequestProjectLoad() override {}
    void ReportDeviceOverflow() override {}
    int32_t GetZifState() override { return ZIF_EMPTY; }
    void SetZifState(int32_t) override {}

private:
    Sink sink_;
};

int64_t ProcessCpuUs() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1'000'000LL + ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
}

// Reference figures on the same machine: the CPU share of a bare 1 ms loop on
// absolute-time sleeps (the floor of any 1 ms scan here), and of a scan thread that times
// itself with a 1 ms wait time-out instead of being woken by the timer service.
double BareLoopShare(int seconds) {
    const int64_t cpu0 = ProcessCpuUs(), t0 = platform::NowUs();
    std::thread t([seconds] {
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        for (int i = 0; i < seconds * 1000; ++i) {
            next.tv_nsec += 1'000'000;
            if (next.tv_nsec >= 1'000'000'000) {
                next.tv_nsec -= 1'000'000'000;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
    });
    t.join();
    return 100.0 * (ProcessCpuUs() - cpu0) / (platform::NowUs() - t0);
}

double SelfTimedScanShare(int seconds) {
    drivers::SimCard sim;
    class Null : public CLineOutput {
        void Output(const std::string&, LogKind) override {}
    } out;
    CIoCard card(std::make_unique<drivers::CSimIoDriver>(
                     std::vector<drivers::CSimIoDriver::Device>{{"PCI-1750", &sim}}),
                 out);
    card.OpenCard();
    CInletTable inlets;
    platform::Event events[6];
    platform::Event* evs[6];
    for (int i = 0; i < 6; ++i) evs[i] = &events[i];
    const int64_t cpu0 = ProcessCpuUs(), t0 = platform::NowUs();
    platform::Thread scan;
    scan.Start([&] {
        line::ScanState s;
        while (platform::WaitAny(evs, 6, 1) != 0) line::ScanOnce(card, s, inlets);
    }, platform::Priority::Highest);
    platform::SleepMs(static_cast<uint32_t>(seconds) * 1000);
    events[0].Set();
    scan.Join();
    return 100.0 * (ProcessCpuUs() - cpu0) / (platform::NowUs() - t0);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    platform::PlainUiThread ui;
    IdleHost host;
    auto liner = std::make_unique<CLiner>(host, std::make_unique<drivers::CSimIoDriver>());
    int opened = 0, started = 0;
    ui.Invoke([&] {
        opened = liner->Open();
        started = liner->StartTask();
    });
    if (!opened || !started) {
        std::fprintf(stderr, "line controller did not start\n");
        return 1;
    }
    platform::SleepMs(1700);  // initialisation countdown and Initialize
    if (liner->GetState() != LINE_READY) {
        std::fprintf(stderr, "line controller not ready\n");
        return 1;
    }
    ui.Invoke([&] { liner->StartOrPause(); });  // running; the empty sequencers idle

    const int64_t cpu0 = ProcessCpuUs(), timer0 = platform::timers::TimerThreadCpuUs();
    const int64_t t0 = platform::NowUs();
    platform::SleepMs(static_cast<uint32_t>(seconds) * 1000);
    const int64_t wall = platform::NowUs() - t0;
    const int64_t cpu = ProcessCpuUs() - cpu0, timer = platform::timers::TimerThreadCpuUs() - timer0;

    std::printf("idle running line controller over %.1f s: process CPU %.3f s = %.2f %% of one core "
                "(timer thread %.2f %%), state %d\n",
                wall / 1e6, cpu / 1e6, 100.0 * cpu / wall, 100.0 * timer / wall, liner->GetState());
    ui.Invoke([&] { liner.reset(); });

    std::printf("reference: bare 1 ms clock_nanosleep loop %.2f %%, self-timed scan thread %.2f %% of one core\n",
                BareLoopShare(std::min(seconds, 5)), SelfTimedScanShare(std::min(seconds, 5)));
    return 0;
}
