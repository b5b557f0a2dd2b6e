// The "highest" priority request under the rtprio limit that an installed system gives
// the operator's group (/etc/security/limits.d): an unprivileged account gets SCHED_FIFO
// exactly when its limit reaches the requested priority, and the answer is known as soon
// as Start returns. Each case runs in a child process that becomes the unprivileged
// account "nobody" (or keeps the tester's own account when the tests are not run as root).
#include <gtest/gtest.h>

#include <grp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/Thread.h"

namespace {

struct LimitCase {
    const char* name;
    int limitFromRequest;  // the RLIMIT_RTPRIO limit, relative to the requested priority
    bool granted;
};

class ThreadPriority : public ::testing::TestWithParam<LimitCase> {};

// Starts a "highest" thread and checks what it reports and what the kernel says of the
// running thread: SCHED_FIFO at the requested priority when granted, else normal.
// 0 when all holds, else the number of the first failed check.
int StartHighest(bool granted) {
    int policy = -1;
    sched_param sp{};
    platform::Thread t;
    t.Start([&] { pthread_getschedparam(pthread_self(), &policy, &sp); }, platform::Priority::Highest, "scan");
    const bool got = t.GotHighPriority();  // no wait: Start has the answer
    const int error = t.PriorityError();
    t.Join();
    if (got != granted) return 2;
    if (!granted && error != EPERM) return 3;
    if (granted && error != 0) return 4;
    if (policy != (granted ? SCHED_FIFO : SCHED_OTHER)) return 5;
    if (sp.sched_priority != (granted ? platform::Thread::HighPriorityValue() : 0)) return 6;
    return 0;
}

[[noreturn]] void StartUnder(rlim_t limit, bool granted) {
    if (geteuid() == 0) {
        const rlimit r{limit, limit};
        if (setrlimit(RLIMIT_RTPRIO, &r) != 0 || setgroups(0, nullptr) != 0 || setgid(65534) != 0 ||
            setuid(65534) != 0) {
            std::fprintf(stderr, "cannot become nobody\n");
            std::_Exit(9);
        }
    } else {
        rlimit soft{};
        getrlimit(RLIMIT_RTPRIO, &soft);
        soft.rlim_cur = limit;
        if (setrlimit(RLIMIT_RTPRIO, &soft) != 0) std::_Exit(9);
    }
    std::_Exit(StartHighest(granted));
}

// Whether this process may set the limit (raising it needs CAP_SYS_RESOURCE, which a
// container may withhold even from root); asked in a child so the tester keeps its own.
bool MaySetLimit(rlim_t limit) {
    const pid_t pid = fork();
    if (pid == 0) {
        rlimit r{};
        getrlimit(RLIMIT_RTPRIO, &r);
        r.rlim_cur = limit;
        if (geteuid() == 0 && (r.rlim_max == RLIM_INFINITY || r.rlim_max < limit)) r.rlim_max = limit;
        std::_Exit(setrlimit(RLIMIT_RTPRIO, &r) == 0 ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_P(ThreadPriority, FollowsTheRtprioLimit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int want = platform::Thread::HighPriorityValue();
    const rlim_t limit = static_cast<rlim_t>(std::max(0, want + GetParam().limitFromRequest));
    if (!MaySetLimit(limit)) GTEST_SKIP() << "this process may not set its rtprio limit to " << limit;
    EXPECT_EXIT(StartUnder(limit, GetParam().granted), ::testing::ExitedWithCode(0), "");
}

// The superuser (CI runs the tests as root) needs no limit: CAP_SYS_NICE grants real time
// whatever RLIMIT_RTPRIO says. Runs everywhere: an ordinary account checks its own limit.
TEST(ThreadPriorityAsIs, TheSuperuserGetsRealTimeWithoutAnyLimit) {
    rlimit rt{};
    getrlimit(RLIMIT_RTPRIO, &rt);
    const bool byLimit =
        rt.rlim_cur == RLIM_INFINITY || rt.rlim_cur >= static_cast<rlim_t>(platform::Thread::HighPriorityValue());
    EXPECT_EQ(StartHighest(geteuid() == 0 || byLimit), 0) << "uid " << geteuid() << ", rtprio limit " << rt.rlim_cur;
}

INSTANTIATE_TEST_SUITE_P(Limits, ThreadPriority,
                         ::testing::Values(LimitCase{"None", -1000, false}, LimitCase{"OneBelow", -1, false},
                                           LimitCase{"Exactly", 0, true}, LimitCase{"Above", 9, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
