#pragma once
// Lateness of a 1 ms wait side by side with a bare clock_nanosleep loop running at the
// same time on a thread of the same priority request, as the latency check (zorv-latency)
// and the timer bench print it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <atomic>

#include "platform/PeriodicWait.h"

namespace latency {

// A bare 1 ms loop on absolute-time sleeps, on its own thread with the scan's priority
// request (SCHED_FIFO where the process may), recording each wake-up's lateness.
class BareLoop {
public:
    BareLoop() = default;
    ~BareLoop() { Stop(); }
    void Start();
    void Stop();
    const platform::LatenessHistogram& Figures() const { return figures_; }
    bool GotHighPriority() const { return high_; }
    // CPU time the loop's thread has used, in microseconds (valid until Stop).
    int64_t CpuUs() const;

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> high_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> haveClock_{false};
    clockid_t cpuClock_{};
    platform::LatenessHistogram figures_;
};

// The priority request of the platform's "highest" threads (the scan thread).
bool RequestScanPriority();

struct Verdict {
    bool fit;
    std::string why;
};
// Gives the thread named scanName and the bare loop ("bare-loop") a CPU each that no other
// thread of this process uses, so that the two loops meet the same conditions: one real-time
// thread on an otherwise idle CPU (the process's other threads move to the remaining CPUs).
// swap exchanges the two CPUs. Needs three CPUs; returns the pair, or {-1, -1} when this
// process has fewer, either thread is missing or a pin was refused.
struct CpuPair {
    int scan = -1;
    int bare = -1;
};
CpuPair SeparateCpus(const char* scanName, bool swap);

// Fit for the 1 ms scan: no wake-up a whole period late (a missed scan) and p99 below a
// quarter period.
Verdict Judge(const platform::LatenessHistogram& scan);

// Median, p99 and max of both, and a histogram of both in buckets of growing width.
void PrintSideBySide(std::FILE* out, const char* scanName, const platform::LatenessHistogram& scan,
                     const char* bareName, const platform::LatenessHistogram& bare);

}  // namespace latency
