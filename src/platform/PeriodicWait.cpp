/*
 * Measures and produces periodic wake-ups: the histogram counts lateness in microsecond buckets,
 * and PeriodicWait sleeps to absolute deadlines on the monotonic clock. Restart must come before
 * the first Wait, since a deadline still at 0 has long passed and would return at once with a huge
 * lateness.
 */
#include "platform/PeriodicWait.h"

#include "platform/ClockScale.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

namespace platform {

LatenessHistogram::LatenessHistogram() : buckets_(kMaxUs + 1, 0), fine_(kFineBuckets, 0) {}

void LatenessHistogram::AddNs(int64_t lateNs) {
    lateNs = std::max<int64_t>(lateNs, 0);
    Add(lateNs / 1000);
    ++fineCount_;
    if (lateNs / 100 < kFineBuckets) ++fine_[lateNs / 100];
}

// Needs every sample to have come through AddNs; one plain Add makes the counts differ and the
// whole microseconds are used. A lateness of 3270 ns falls in tenth 32 and reads as 3.25.
double LatenessHistogram::FinePercentile(double q) const {
    if (fineCount_ == 0 || fineCount_ != count_) return static_cast<double>(Percentile(q));
    // Zero-based rank, rounded down: 10 samples at q = 0.99 give 8, the ninth smallest.
    const int64_t rank = std::min(count_ - 1, static_cast<int64_t>(q * static_cast<double>(count_ - 1)));
    int64_t seen = 0;
    for (int64_t b = 0; b < kFineBuckets; ++b) {
        seen += fine_[b];
        if (seen > rank) return (static_cast<double>(b) + 0.5) / 10.0;
    }
    return static_cast<double>(Percentile(q));
}

void LatenessHistogram::Add(int64_t lateUs) {
    lateUs = std::max<int64_t>(lateUs, 0);
    ++buckets_[std::min(lateUs, kMaxUs)];
    ++count_;
    max_ = std::max(max_, lateUs);
}

void LatenessHistogram::Clear() {
    std::fill(buckets_.begin(), buckets_.end(), 0);
    std::fill(fine_.begin(), fine_.end(), 0);
    fineCount_ = 0;
    count_ = 0;
    max_ = 0;
}

int64_t LatenessHistogram::Percentile(double q) const {
    if (count_ == 0) return 0;
    const int64_t rank = std::min(count_ - 1, static_cast<int64_t>(q * static_cast<double>(count_ - 1)));
    int64_t seen = 0;
    for (int64_t us = 0; us <= kMaxUs; ++us) {
        seen += buckets_[us];
        // The last bucket mixes all lateness from kMaxUs up, so the maximum stands for it.
        if (seen > rank) return us == kMaxUs ? max_ : us;
    }
    return max_;
}

int64_t LatenessHistogram::CountBetween(int64_t fromUs, int64_t toUs) const {
    int64_t n = 0;
    for (int64_t us = std::max<int64_t>(fromUs, 0); us < std::min(toUs, kMaxUs + 1); ++us) n += buckets_[us];
    return n;
}

int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

void SetFineTimerSlack() { prctl(PR_SET_TIMERSLACK, 1UL); }

// The period is program time: under the faster clock the boundaries come that much sooner,
// but a thread is not woken more often than every kMinRealWaitNs; each wait then stands for
// several periods (TicksPerWait).
PeriodicWait::PeriodicWait(int64_t periodUs) : periodUs_(std::max<int64_t>(periodUs, 1)) {
    const int64_t scaledNs = std::max<int64_t>(periodUs_ * 1000 / ClockScale(), 1);
    // Rounds up to reach the minimum wait: a 1000 us period at scale 100 is 10000 ns, so one wait
    // covers 10 periods.
    ticksPerWait_ = ClockScale() > 1 ? std::max<int64_t>(1, (kMinRealWaitNs + scaledNs - 1) / scaledNs) : 1;
    periodNs_ = scaledNs * ticksPerWait_;
}

void PeriodicWait::Restart() {
    SetFineTimerSlack();
    nextNs_ = MonotonicNs() + periodNs_;
}

int64_t PeriodicWait::Wait() {
    const timespec due{static_cast<time_t>(nextNs_ / 1'000'000'000), static_cast<long>(nextNs_ % 1'000'000'000)};
    // The deadline is absolute, so sleeping again after a signal does not lengthen the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    }
    const int64_t now = MonotonicNs();
    const int64_t late = std::max<int64_t>(now - nextNs_, 0);
    // With a 1 ms period, a wake-up 2.3 ms late moves on 3 periods, to 0.7 ms ahead.
    nextNs_ += periodNs_ * (late / periodNs_ + 1);  // skip the boundaries a late wake-up missed
    return late;
}

}  // namespace platform
