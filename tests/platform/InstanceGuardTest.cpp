#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "platform/InstanceGuard.h"

using platform::InstanceGuard;

TEST(InstanceGuard, SecondStartRaisesTheFirstAndGivesUp) {
    std::string dir = std::filesystem::temp_directory_path() / ("zg-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::atomic<int> raised{0};
    {
        InstanceGuard first("ZorvTestGuard", dir);
        first.SetRaiseHandler([&] { ++raised; });
        ASSERT_TRUE(first.Acquire());
        InstanceGuard second("ZorvTestGuard", dir);
        EXPECT_FALSE(second.Acquire());
        for (int i = 0; i < 200 && raised == 0; ++i) usleep(5000);
        EXPECT_EQ(raised, 1);
    }
    // The first one is gone: the lock is free again.
    InstanceGuard third("ZorvTestGuard", dir);
    EXPECT_TRUE(third.Acquire());
    std::filesystem::remove_all(dir);
}

TEST(InstanceGuard, NoFolderMeansNoGuard) {
    InstanceGuard g("ZorvTestGuard", "/nonexistent/folder");
    EXPECT_TRUE(g.Acquire());
}
