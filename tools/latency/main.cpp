// zorv-latency: is this PC fit for the console's 1 ms scan? Runs the scan's own wait (the
// platform layer's 1 ms periodic wait on a thread with the scan's priority request) for a
// given time beside a bare clock_nanosleep loop of the same priority, and prints the
// lateness of both (median, p99, max, histogram) and a plain verdict.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Version.h"
#include "platform/PeriodicWait.h"
#include "platform/Thread.h"
#include "tools/latency/LatencyCheck.h"

namespace {

// The stream is a parameter because requested help goes to stdout, while help after a wrong
// argument goes to stderr.
void Usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: zorv-latency [--seconds N]\n"
                 "Runs the handler console's 1 ms scan timer for N seconds (default 60) beside a bare\n"
                 "clock_nanosleep loop of the same priority and says whether this PC is fit for the\n"
                 "1 ms scan. Run it on the line PC with the usual load (the console's other programs,\n"
                 "the desktop) and with the operator's rights, which decide the real-time priority.\n"
                 "Exit code: 0 fit, 1 not fit, 2 wrong arguments.\n");
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("zorv-latency %s\n", zorv::kVersion);
            return 0;
        }
        std::string value;
        // The prefix is 10 characters long, so "--seconds=90" leaves "90". A final "--seconds"
        // with nothing after it falls through to the error branch.
        if (a.rfind("--seconds=", 0) == 0) value = a.substr(10);
        else if (a == "--seconds" && i + 1 < argc) value = argv[++i];
        else {
            std::fprintf(stderr, "zorv-latency: %s %s\n\n",
                         a == "--seconds" ? "a value is missing after" : "unknown option", a.c_str());
            Usage(stderr);
            return 2;
        }
        char* end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 10);
        // "90s" fails because end stops at the "s". A number too big for long comes back as
        // LONG_MAX and fails the upper limit, which also keeps the cast to int in range.
        if (value.empty() || *end != '\0' || n < 1 || n > 86400) {
            std::fprintf(stderr, "zorv-latency: --seconds takes a whole number from 1 to 86400\n");
            return 2;
        }
        seconds = static_cast<int>(n);
    }

    platform::LatenessHistogram scan;
    latency::BareLoop bare;
    // The bare loop starts before the scan thread and stops after it, so it covers the whole
    // measurement.
    bare.Start();
    platform::Thread t;
    // The run is counted in waits, not elapsed time: 60 seconds make 60000 waits.
    const int64_t ticks = int64_t{seconds} * 1000;
    t.Start(
        [&] {
            platform::PeriodicWait wait(1000);
            wait.Restart();
            for (int64_t i = 0; i < ticks; ++i) scan.AddNs(wait.Wait());
        },
        platform::Priority::Highest, "scan");
    std::printf("zorv-latency: measuring the 1 ms scan timer for %d s ...\n", seconds);
    // Without the flush, a piped stdout could hold this line back until the run is over.
    std::fflush(stdout);
    // The scan thread writes to the histogram by reference, so it must have ended before the
    // figures are read.
    t.Join();
    bare.Stop();

    std::printf("scan thread priority: %s; bare loop: %s\n\n",
                t.GotHighPriority() ? "real-time (SCHED_FIFO)" : "normal (no right to real-time priority)",
                bare.GotHighPriority() ? "real-time (SCHED_FIFO)" : "normal");
    latency::PrintSideBySide(stdout, "scan timer", scan, "bare clock_nanosleep", bare.Figures());
    // Only the scan's figures decide. The bare loop is there for comparison, and a refused
    // real-time priority is reported but does not fail the check by itself.
    const latency::Verdict v = latency::Judge(scan);
    std::printf("\n%s: %s.\n", v.fit ? "FIT for the 1 ms scan" : "NOT FIT for the 1 ms scan", v.why.c_str());
    return v.fit ? 0 : 1;
}
