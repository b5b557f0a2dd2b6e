#include "tools/latency/LatencyCheck.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

namespace latency {

bool RequestScanPriority() {
    // As platform::Thread does for Priority::Highest.
    sched_param sp{};
    sp.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) == 0;
}

void BareLoop::Start() {
    stop_ = false;
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "bare-loop");
        high_ = RequestScanPriority();
        if (pthread_getcpuclockid(pthread_self(), &cpuClock_) == 0) haveClock_ = true;
        platform::SetFineTimerSlack();
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        while (!stop_.load(std::memory_order_relaxed)) {
            next.tv_nsec += 1'000'000;
            if (next.tv_nsec >= 1'000'000'000) {
                next.tv_nsec -= 1'000'000'000;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const int64_t late = (now.tv_sec - next.tv_sec) * 1'000'000'000LL + (now.tv_nsec - next.tv_nsec);
            figures_.Add(late / 1000);
            if (late >= 1'000'000) next = now;  // skip the periods missed, as the scan does
        }
        haveClock_ = false;
    });
}

void BareLoop::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

int64_t BareLoop::CpuUs() const {
    timespec ts{};
    if (!haveClock_ || clock_gettime(cpuClock_, &ts) != 0) return 0;
    return ts.tv_sec * 1'000'000LL + ts.tv_nsec / 1000;
}

Verdict Judge(const platform::LatenessHistogram& scan) {
    if (scan.Count() == 0) return {false, "no wake-up was measured"};
    if (scan.Max() >= 1000)
        return {false, "a wake-up came " + std::to_string(scan.Max()) + " us late: at least one scan was missed"};
    if (scan.Percentile(0.99) >= 250)
        return {false, "p99 lateness " + std::to_string(scan.Percentile(0.99)) + " us is a quarter period or more"};
    return {true, "no scan missed, p99 " + std::to_string(scan.Percentile(0.99)) + " us, max " +
                      std::to_string(scan.Max()) + " us"};
}

void PrintSideBySide(std::FILE* out, const char* scanName, const platform::LatenessHistogram& scan,
                     const char* bareName, const platform::LatenessHistogram& bare) {
    std::fprintf(out, "%-28s %9s %9s %9s %9s\n", "lateness (us)", "wake-ups", "median", "p99", "max");
    for (auto [name, h] : {std::pair{scanName, &scan}, std::pair{bareName, &bare}})
        std::fprintf(out, "%-28s %9lld %9lld %9lld %9lld\n", name, static_cast<long long>(h->Count()),
                     static_cast<long long>(h->Percentile(0.5)), static_cast<long long>(h->Percentile(0.99)),
                     static_cast<long long>(h->Max()));
    const double p99Ratio = bare.Percentile(0.99) > 0
                                ? static_cast<double>(scan.Percentile(0.99)) / static_cast<double>(bare.Percentile(0.99))
                                : 0.0;
    const double p50Ratio = bare.Percentile(0.5) > 0
                                ? static_cast<double>(scan.Percentile(0.5)) / static_cast<double>(bare.Percentile(0.5))
                                : 0.0;
    std::fprintf(out, "%-28s %9s %9.2f %9.2f\n", "ratio (scan / bare)", "", p50Ratio, p99Ratio);
    std::fprintf(out, "\n%-16s %12s %12s\n", "histogram (us)", scanName, bareName);
    static const int64_t edges[] = {0, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, platform::LatenessHistogram::kMaxUs + 1};
    for (size_t i = 0; i + 1 < std::size(edges); ++i) {
        char label[32];
        if (i + 2 == std::size(edges))
            std::snprintf(label, sizeof label, ">= %lld", static_cast<long long>(edges[i]));
        else
            std::snprintf(label, sizeof label, "%lld-%lld", static_cast<long long>(edges[i]),
                          static_cast<long long>(edges[i + 1] - 1));
        std::fprintf(out, "%-16s %12lld %12lld\n", label, static_cast<long long>(scan.CountBetween(edges[i], edges[i + 1])),
                     static_cast<long long>(bare.CountBetween(edges[i], edges[i + 1])));
    }
}

}  // namespace latency
