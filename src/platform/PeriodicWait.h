#pragma once
// A periodic wait of its own on the real clock, for the 1 ms scan: absolute-time sleeps
// (clock_nanosleep with TIMER_ABSTIME on CLOCK_MONOTONIC) one period apart, with no lock,
// condition variable or timer thread between the thread and the kernel's timer. A late
// wake-up skips the boundaries it missed rather than catching up in a burst, as the
// platform's periodic timers do. Real time only: under the simulated clock the scan waits
// on its periodic event, which the clock controls. The period is program time (the
// faster clock shortens it in real time).
//
// LatenessHistogram collects how late each wake-up came, in microseconds, for the bench
// programs and the latency check; one thread adds, readers look after it has stopped.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class LatenessHistogram {
public:
    static constexpr int64_t kMaxUs = 20000;  // later wake-ups count in the last bucket

    LatenessHistogram();
    void Add(int64_t lateUs);
    // The same from nanoseconds; wake-ups under 100 us are also kept to 0.1 us, since
    // a quiet machine's median of a few microseconds is too coarse in whole ones.
    void AddNs(int64_t lateNs);
    void Clear();
    int64_t Count() const { return count_; }
    // The lateness below which the fraction q of the wake-ups lie (q in 0..1), in us.
    int64_t Percentile(double q) const;
    // The same to 0.1 us where it lies under 100 us among wake-ups added with AddNs
    // (the middle of its tenth); otherwise the whole microseconds of Percentile.
    double FinePercentile(double q) const;
    int64_t Max() const { return max_; }
    // Wake-ups whose lateness lies in [fromUs, toUs).
    int64_t CountBetween(int64_t fromUs, int64_t toUs) const;

private:
    static constexpr int64_t kFineBuckets = 1000;  // 0.1 us each, under 100 us
    std::vector<int64_t> buckets_;
    std::vector<int64_t> fine_;
    int64_t fineCount_ = 0;  // wake-ups added with AddNs
    int64_t count_ = 0;
    int64_t max_ = 0;
};

class PeriodicWait {
public:
    explicit PeriodicWait(int64_t periodUs);
    // On the waiting thread: the first boundary is one period from now. Also sets the
    // thread's timer slack to 1 ns, so the kernel wakes it as close to the boundary as it can.
    void Restart();
    // Sleeps until the next boundary; returns how late the wake-up came, in ns (0 or more).
    int64_t Wait();
    int64_t PeriodUs() const { return periodUs_; }  // program time
    // Real time between two boundaries, and the periods each one stands for (more than 1
    // only under the faster clock).
    int64_t RealPeriodNs() const { return periodNs_; }
    int64_t TicksPerWait() const { return ticksPerWait_; }
    static constexpr int64_t kMinRealWaitNs = 100000;

private:
    int64_t periodUs_;    // program time
    int64_t periodNs_;    // real time
    int64_t ticksPerWait_ = 1;
    int64_t nextNs_ = 0;  // CLOCK_MONOTONIC
};

// The thread's own timer slack to 1 ns (what Restart does), for a bare loop beside it.
void SetFineTimerSlack();
// CLOCK_MONOTONIC in nanoseconds.
int64_t MonotonicNs();

}  // namespace platform
