#include <gtest/gtest.h>
#include <fcntl.h>

#include <fstream>
#include <sstream>

#include "ProcessFixture.h"

namespace fs = std::filesystem;

namespace {
std::string Slurp(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zstart-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "ws");
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all);  // the guard's folder: ours alone, whatever the umask
        // The demo workspace's settings: the simulated machine and its programmer.
        std::ofstream(dir / "ws" / "ZorvCons.ini") << "[IO]\r\nDriver=sim\r\n";
    }
    void TearDown() override { fs::remove_all(dir); }
    // Waits (real time, bounded) until the first instance holds the guard.
    bool WaitForGuard(ConsoleProcess& p) {
        for (int i = 0; i < 1000; ++i) {
            if (fs::exists(dir / "run" / ("ZorvControlSoftwareForKolvar7100-" + std::to_string(geteuid()) + ".sock"))) return true;
            if (!p.Running()) return false;
            usleep(10000);
        }
        return false;
    }
    fs::path dir;
};
}  // namespace

TEST_F(Startup, SecondStartEndsWithCodeZeroAndLeavesTheFirstRunning) {
    ConsoleProcess first, second;
    ASSERT_TRUE(first.Start((dir / "ws").string(), (dir / "run").string(), (dir / "first.out").string()));
    ASSERT_TRUE(WaitForGuard(first)) << Slurp(dir / "first.out");
    ASSERT_TRUE(second.Start((dir / "ws").string(), (dir / "run").string(), (dir / "second.out").string()));
    EXPECT_EQ(second.WaitExit(20000), 0);
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(Slurp(dir / "second.out").find("LOG >"), std::string::npos) << "no log output from the second copy";
}

// Whoever started the second copy (a script, a service) learns from its standard error
// which copy runs, and where.
TEST_F(Startup, ASecondCopySaysWhichCopyRuns) {
    ConsoleProcess first, second;
    ASSERT_TRUE(first.Start((dir / "ws").string(), (dir / "run").string(), (dir / "first.out").string()));
    ASSERT_TRUE(WaitForGuard(first)) << Slurp(dir / "first.out");
    ASSERT_TRUE(second.Start((dir / "ws").string(), (dir / "run").string(), (dir / "second.out").string()));
    EXPECT_EQ(second.WaitExit(20000), 0);
    const std::string said = Slurp(dir / "second.out");
    EXPECT_NE(said.find("zorvcons: another copy of the console runs (process " + std::to_string(first.pid) + ", workspace " +
                        fs::canonical(dir / "ws").string() + "); it was asked to come to the front\n"),
              std::string::npos)
        << said;
}

TEST_F(Startup, AGuardLeftByADeadProcessDoesNotBlock) {
    {
        ConsoleProcess dead;
        ASSERT_TRUE(dead.Start((dir / "ws").string(), (dir / "run").string(), (dir / "dead.out").string()));
        ASSERT_TRUE(WaitForGuard(dead));
        dead.Kill();  // the kernel releases its lock; its socket file stays behind
    }
    ConsoleProcess next;
    ASSERT_TRUE(next.Start((dir / "ws").string(), (dir / "run").string(), (dir / "next.out").string()));
    EXPECT_TRUE(WaitForGuard(next));
    usleep(300000);
    EXPECT_TRUE(next.Running());
}
