// Lateness of the line controller's 1 ms scan in real time with devices flowing, beside a
// bare clock_nanosleep loop of the same priority request running at the same time.
// The scan's path is the real one: the scan thread's own wait, the card read through the
// simulated card and the inlets, while the supply and egress move devices through the
// simulated machine. By default the threads go where the kernel puts them, as the
// console's own do (it never pins a thread); --pinned gives the scan thread and the bare
// loop a CPU each that the bench's other threads leave alone (swapped from run to run).
// Usage: timer_bench [seconds per run] [runs] [--pinned | --unpinned]   (default 20 s, 3 runs)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/rig/RunningLine.h"
#include "platform/Clock.h"
#include "tools/latency/LatencyCheck.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: timer_bench [seconds per run] [runs] [--pinned | --unpinned]\n");
    return 2;
}

// The one-minute load average, which the figures move with; -1 where it cannot be read.
double LoadAverage() {
    double load[1];
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 20, runs = 3, numbers = 0;
    bool pinned = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pinned") == 0) {
            pinned = true;
        } else if (std::strcmp(argv[i], "--unpinned") == 0) {  // the default's old name
            pinned = false;
        } else if (argv[i][0] != '-' && numbers < 2) {
            (numbers++ == 0 ? seconds : runs) = std::max(1, std::atoi(argv[i]));
        } else {
            return Usage();
        }
    }
    std::printf("placement: %s; load average %.2f at the start\n",
                pinned ? "the scan and the bare loop on a CPU each (--pinned)" : "the kernel's, as the console's",
                LoadAverage());
    int failed = 0;
    for (int run = 1; run <= runs; ++run) {
        // Enough devices for the whole run at about 2.2 s each.
        bench::RunningLine line(seconds / 2 + 10, 200);
        if (!line.Open() || !line.Start()) return 1;
        platform::LatenessHistogram scan;
        latency::BareLoop bare;
        bare.Start();
        // A CPU each, swapped from run to run, so that neither loop has the quieter one.
        const latency::CpuPair cpus = pinned ? latency::SeparateCpus("scan", run % 2 == 0) : latency::CpuPair{};
        line.Liner().RecordScanLateness(&scan);
        const int sortedBefore = line.Sorted();
        platform::SleepMs(static_cast<uint32_t>(seconds) * 1000);
        line.Liner().RecordScanLateness(nullptr);
        bare.Stop();
        const int sorted = line.Sorted() - sortedBefore;
        std::printf("run %d: %d s, %d devices sorted meanwhile, bare loop %s, ", run, seconds, sorted,
                    bare.GotHighPriority() ? "SCHED_FIFO" : "normal priority");
        if (cpus.scan >= 0)
            std::printf("scan on CPU %d, bare loop on CPU %d, the other threads elsewhere", cpus.scan, cpus.bare);
        else if (pinned)
            std::printf("not pinned (fewer than three CPUs, or a pin was refused)");
        else
            std::printf("threads placed by the kernel");
        std::printf(", load average %.2f\n", LoadAverage());
        latency::PrintSideBySide(stdout, "line scan", scan, "bare clock_nanosleep", bare.Figures());
        std::printf("\n");
        if (sorted == 0) ++failed;
    }
    return failed ? 1 : 0;
}
