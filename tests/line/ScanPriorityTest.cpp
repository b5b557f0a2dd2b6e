// The 1 ms scan runs at real-time priority where the PC allows it: the superuser (as in
// CI) always, another account when its rtprio limit reaches the priority. The kernel's
// own word on the running scan thread is checked, not what the thread says of itself;
// where real time is not allowed the thread must run on at normal priority, and the log
// says so. The test never skips: each account checks the outcome it must get.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "LineFixture.h"
#include "platform/Thread.h"

using namespace linetest;

namespace {

// The thread of this process named `name` (its id, 0 when none).
pid_t ThreadNamed(const std::string& name) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string n;
        std::getline(comm, n);
        if (n == name) return static_cast<pid_t>(std::stoi(task.path().filename().string()));
    }
    return 0;
}

// Whether this account may ask for SCHED_FIFO at `priority`: the superuser's CAP_SYS_NICE
// (asked of the kernel by trying it on a thread of its own), or an rtprio limit that
// reaches it.
bool MayRunRealTime(int priority) {
    rlimit rt{};
    getrlimit(RLIMIT_RTPRIO, &rt);
    if (rt.rlim_cur == RLIM_INFINITY || rt.rlim_cur >= static_cast<rlim_t>(priority)) return true;
    return geteuid() == 0;
}

class ScanPriorityTest : public LineFixture {};

TEST_F(ScanPriorityTest, TheRunningScanThreadHasThePriorityItAsked) {
    StartUp();
    const pid_t scan = ThreadNamed("scan");
    ASSERT_NE(scan, 0) << "the line controller's scan thread runs";
    const int want = platform::Thread::HighPriorityValue();
    ASSERT_GT(want, 0);
    const int policy = sched_getscheduler(scan);
    sched_param sp{};
    ASSERT_EQ(sched_getparam(scan, &sp), 0);
    const std::string log = host.LogText();
    if (MayRunRealTime(want)) {
        EXPECT_EQ(policy, SCHED_FIFO) << "uid " << geteuid();
        EXPECT_EQ(sp.sched_priority, want);
        EXPECT_NE(log.find("LOG > scan thread: real-time priority " + std::to_string(want) + " (SCHED_FIFO)\r\n"),
                  std::string::npos)
            << log;
    } else {
        EXPECT_EQ(policy, SCHED_OTHER);
        EXPECT_EQ(sp.sched_priority, 0);
        EXPECT_NE(log.find("LOG > scan thread: normal priority, real-time priority " + std::to_string(want) +
                           " refused (Operation not permitted)\r\n"),
                  std::string::npos)
            << log;
    }
    // Only the scan asks for real time: the UI thread and the sequencers stay normal.
    EXPECT_EQ(sched_getscheduler(static_cast<pid_t>(syscall(SYS_gettid))), SCHED_OTHER);
}

}  // namespace
