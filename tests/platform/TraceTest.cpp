// The trace channel's times: with them on, every line in the channel's file starts with
// the monotonic clock, also a line written in pieces; the hook sees the bare texts.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Trace.h"

namespace {

// At file scope because Hook is a plain function and captures nothing; it gains one entry per hook
// call, not per line.
std::vector<std::string> g_hooked;
void Hook(const std::string& t) { g_hooked.push_back(t); }

// Seconds on CLOCK_MONOTONIC, so the result can be compared with the stamps read back from the
// file.
double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

TEST(TraceTimes, EachLineStartsWithTheMonotonicClockAndTheHookSeesTheBareText) {
    char tmpl[] = "/tmp/zorv-trace-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/trace.txt";
    platform::TraceOpen(path);
    platform::TraceSetTimes(true);
    platform::TraceSetHook(Hook);
    const double before = Now();
    // No line end here, so the next call continues this line and must not add a second stamp.
    platform::Trace("EGEST_16 >  egress sensor use - ");
    platform::Trace("OK.\r\n");
    platform::Tracef("SUPPLY  >> LOADPROJECT < Event : Success > - %.2f\r\n", 0.0);
    const double after = Now();
    platform::TraceSetHook(nullptr);
    platform::TraceSetTimes(false);
    platform::Trace("no time\r\n");
    platform::TraceOpen("");

    std::ifstream f(path, std::ios::binary);
    std::vector<std::string> lines;
    // getline removes only the \n; the \r stays, and the checks below expect it.
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u);
    const std::regex stamped(R"(^(\d+\.\d{6}) (.*)\r$)");
    const std::string texts[] = {"EGEST_16 >  egress sensor use - OK.", "SUPPLY  >> LOADPROJECT < Event : Success > - 0.00"};
    // Stamps have six decimals, Now() has nanoseconds: 5.0000009 cut to 5.000000 would lie below
    // before, hence the microsecond of slack. Afterwards last holds the previous stamp, so times
    // may repeat but not go back.
    double last = before - 1e-6;
    for (int i = 0; i < 2; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, stamped)) << lines[i];
        EXPECT_EQ(m[2].str(), texts[i]);
        const double t = std::stod(m[1].str());
        EXPECT_GE(t, last);
        EXPECT_LE(t, after + 1e-6);
        last = t;
    }
    EXPECT_EQ(lines[2], "no time\r");
    // Three entries for two stamped lines: the pieces arrive separately, line ends included.
    EXPECT_EQ(g_hooked, (std::vector<std::string>{"EGEST_16 >  egress sensor use - ", "OK.\r\n",
                                                  "SUPPLY  >> LOADPROJECT < Event : Success > - 0.00\r\n"}));
    ::unlink(path.c_str());
    ::rmdir(tmpl);
}

}  // namespace
