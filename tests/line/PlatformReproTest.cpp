// Behaviour of the platform layer that the line controller runs into, kept as minimal
// reproductions for the platform's owner. Both are disabled until the platform changes;
// run them with --gtest_also_run_disabled_tests --gtest_filter='PlatformRepro.*'.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Clock.h"

namespace {
bool WaitRealFor(const std::atomic<bool>& flag, int ms) {
    for (int i = 0; i < ms / 10 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return flag.load();
}
}  // namespace

// The line controller's Open sleeps 100 ms sixteen times (the rest state) and Initialize
// sleeps 500 ms, both on the user-interface thread. When the advancing test thread is
// itself the UI thread (the Qt adapter's way), such a sleep on the simulated clock never
// ends: only the advancing thread moves time, and it is the one asleep.
// Expected: a timed wait on a thread that is not a participant (the advancing thread)
// moves the clock to its deadline once the participants are idle, as Advance would.
TEST(PlatformRepro, DISABLED_SleepOnTheAdvancingThreadEnds) {
    platform::SimClock& clock = platform::SimClock::Install();
    std::atomic<bool> done{false};
    std::thread advancing([&] {  // stands for the test thread that would advance
        platform::SleepMs(100);
        done = true;
    });
    const bool ended = WaitRealFor(done, 1000);
    clock.Advance(100);  // only another thread can release it
    advancing.join();
    platform::SimClock::Uninstall();
    EXPECT_TRUE(ended) << "SleepMs(100) on the only thread that could advance simulated time did not return";
}

// SimClock::Uninstall wakes the pending waits ("they go on in real time"), but WaitAny
// decided at its start that it waits in simulated time and goes back to sleep on its
// simulated deadline, which nothing advances any more: the wait never ends.
// Expected: after Uninstall the wait ends by its time-out in real time.
TEST(PlatformRepro, DISABLED_UninstallLetsPendingWaitsGoOnInRealTime) {
    platform::SimClock::Install();
    static std::atomic<bool> done{false};
    std::thread([] {
        platform::SleepMs(100);
        done = true;
    }).detach();  // it cannot be released if the fault is there
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    platform::SimClock::Uninstall();
    EXPECT_TRUE(WaitRealFor(done, 2000)) << "the wait pending at Uninstall never ended";
}
