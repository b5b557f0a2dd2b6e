// Lateness of the line controller's 1 ms scan in real time with devices flowing, beside a
// bare clock_nanosleep loop of the same priority request running at the same time.
// The scan's path is the real one: the scan thread's own wait, the card read through the
// simulated card and the inlets, while the supply and egress move devices through the
// simulated machine. The scan thread and the bare loop each get a CPU that the bench's other
// threads leave alone (swapped from run to run); --unpinned leaves placement to the kernel.
// Usage: timer_bench [seconds per run] [runs] [--unpinned]   (default 20 s, 3 runs)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/rig/RunningLine.h"
#include "platform/Clock.h"
#include "tools/latency/LatencyCheck.h"

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const bool pinned = !(argc > 3 && std::strcmp(argv[3], "--unpinned") == 0);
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
            std::printf("scan on CPU %d, bare loop on CPU %d, the other threads elsewhere\n", cpus.scan, cpus.bare);
        else
            std::printf("threads not pinned\n");
        latency::PrintSideBySide(stdout, "line scan", scan, "bare clock_nanosleep", bare.Figures());
        std::printf("\n");
        if (sorted == 0) ++failed;
    }
    return failed ? 1 : 0;
}
