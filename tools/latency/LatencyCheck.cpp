/*
 * Measures how late a plain 1 ms sleep loop wakes, then judges and prints such figures.
 * BareLoop::Start launches a thread that sleeps towards absolute deadlines and adds each lateness
 * to figures_, until Stop sets stop_ and joins it. This code takes no lock around the histogram,
 * so read it after Stop. SeparateCpus finds its threads by name, so both loops must already be
 * running when it is called.
 */
#include "tools/latency/LatencyCheck.h"

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace latency {

bool RequestScanPriority() {
    // As platform::Thread does for Priority::Highest.
    sched_param sp{};
    // Linux starts SCHED_FIFO at 1, so this asks for 11. If refused, the thread keeps its ordinary
    // scheduling.
    sp.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) == 0;
}

void BareLoop::Start() {
    stop_ = false;
    running_ = false;
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "bare-loop");
        high_ = RequestScanPriority();
        running_.store(true);
        if (pthread_getcpuclockid(pthread_self(), &cpuClock_) == 0) haveClock_ = true;
        platform::SetFineTimerSlack();
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        while (!stop_.load(std::memory_order_relaxed)) {
            // Stepping from the last deadline, not from the wake-up, keeps small delays from
            // adding up.
            next.tv_nsec += 1'000'000;
            if (next.tv_nsec >= 1'000'000'000) {
                next.tv_nsec -= 1'000'000'000;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const int64_t late = (now.tv_sec - next.tv_sec) * 1'000'000'000LL + (now.tv_nsec - next.tv_nsec);
            figures_.AddNs(late);
            // Due at 5.0 ms but awake at 7.3 ms gives one entry of 2.3 ms, and the next deadline
            // is 8.3 ms.
            if (late >= 1'000'000) next = now;  // skip the periods missed, as the scan does
        }
        // The CPU clock belongs to this thread, so CpuUs answers 0 once it is about to end.
        haveClock_ = false;
    });
    // Named and at its priority before Start returns, so that it can be found and pinned.
    while (!running_.load()) std::this_thread::yield();
}

void BareLoop::Stop() {
    stop_ = true;
    // The joinable test lets the destructor call Stop again, or without any Start.
    if (thread_.joinable()) thread_.join();
}

int64_t BareLoop::CpuUs() const {
    timespec ts{};
    if (!haveClock_ || clock_gettime(cpuClock_, &ts) != 0) return 0;
    return ts.tv_sec * 1'000'000LL + ts.tv_nsec / 1000;
}

CpuPair SeparateCpus(const char* scanName, bool swap) {
    // The process's CPUs as they were before the first call moved this thread aside.
    static const cpu_set_t all = [] {
        cpu_set_t s;
        CPU_ZERO(&s);
        // An unreadable mask counts as empty, so the caller gets {-1, -1}.
        if (sched_getaffinity(0, sizeof s, &s) != 0) CPU_ZERO(&s);
        return s;
    }();
    if (CPU_COUNT(&all) < 3) return {};
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) cpus.push_back(c);
    // With CPUs 0 to 3, scan gets 3, bare gets 2 and the other threads 0 and 1; swap makes it scan
    // 2, bare 3.
    CpuPair pair{cpus[cpus.size() - 1], cpus[cpus.size() - 2]};
    if (swap) std::swap(pair.scan, pair.bare);
    cpu_set_t scanSet, bareSet, rest = all;
    CPU_ZERO(&scanSet);
    CPU_ZERO(&bareSet);
    CPU_SET(pair.scan, &scanSet);
    CPU_SET(pair.bare, &bareSet);
    CPU_CLR(pair.scan, &rest);
    CPU_CLR(pair.bare, &rest);
    // Threads are first listed and moved only once both names were found, so a missing loop leaves
    // the masks unchanged.
    std::vector<std::pair<pid_t, const cpu_set_t*>> plan;
    bool sawScan = false, sawBare = false;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            const pid_t tid = static_cast<pid_t>(std::atoi(e->d_name));
            // The entries "." and ".." convert to 0.
            if (tid <= 0) continue;
            std::string name;
            std::getline(std::ifstream("/proc/self/task/" + std::string(e->d_name) + "/comm"), name);
            const bool isScan = name == scanName, isBare = name == "bare-loop";
            sawScan |= isScan;
            sawBare |= isBare;
            plan.emplace_back(tid, isScan ? &scanSet : isBare ? &bareSet : &rest);
        }
        closedir(d);
    }
    if (!sawScan || !sawBare) return {};
    // A refusal matters only for the two loops; another thread may have ended since it was listed.
    // Threads moved before a refusal stay moved.
    for (auto [tid, set] : plan)
        if (sched_setaffinity(tid, sizeof(cpu_set_t), set) != 0 && (set != &rest)) return {};
    return pair;
}

Verdict Judge(const platform::LatenessHistogram& scan) {
    if (scan.Count() == 0) return {false, "no wake-up was measured"};
    // Both limits are in microseconds and inclusive: a maximum of 1000 fails, as does a p99 of
    // 250.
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
        std::fprintf(out, "%-28s %9lld %9.1f %9.1f %9lld\n", name, static_cast<long long>(h->Count()),
                     h->FinePercentile(0.5), h->FinePercentile(0.99), static_cast<long long>(h->Max()));
    auto ratio = [&](double q) {
        const double b = bare.FinePercentile(q);
        // A printed 0.00 can mean that the bare figure was 0 and no ratio exists.
        return b > 0 ? scan.FinePercentile(q) / b : 0.0;
    };
    const double p50Ratio = ratio(0.5), p99Ratio = ratio(0.99);
    std::fprintf(out, "%-28s %9s %9.2f %9.2f\n", "ratio (scan / bare)", "", p50Ratio, p99Ratio);
    std::fprintf(out, "\n%-16s %12s %12s\n", "histogram (us)", scanName, bareName);
    static const int64_t edges[] = {0, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, platform::LatenessHistogram::kMaxUs + 1};
    // Twelve edges make eleven rows. Labels leave out the upper edge, so 5 and 10 print as "5-9";
    // the last row is open-ended.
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
