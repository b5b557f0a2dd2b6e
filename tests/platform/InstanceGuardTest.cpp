#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <poll.h>

#include <cstring>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <vector>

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

namespace {

// A scratch folder for the guard's files.
struct GuardFolder {
    std::string dir;
    GuardFolder() {
        std::string t = (std::filesystem::temp_directory_path() / "zguard-XXXXXX").string();
        dir = mkdtemp(t.data()) ? t : "";
    }
    ~GuardFolder() { std::filesystem::remove_all(dir); }
    std::string File(const char* suffix) const {
        return dir + "/ZorvTestGuard-" + std::to_string(geteuid()) + suffix;
    }
    // Where a squatter puts its files: the names with and without the user.
    std::vector<std::string> Squatted(const char* suffix) const {
        return {File(suffix), dir + "/ZorvTestGuard" + suffix};
    }
};

// Another user (nobody) may only be played by root.
bool GiveToNobody(const std::string& path) { return lchown(path.c_str(), 65534, 65534) == 0; }

}  // namespace

TEST(InstanceGuard, TheFilesNamesHoldTheUser) {
    GuardFolder f;
    InstanceGuard g("ZorvTestGuard", f.dir);
    ASSERT_TRUE(g.Acquire());
    EXPECT_TRUE(std::filesystem::is_regular_file(f.File(".lock")));
    EXPECT_TRUE(std::filesystem::is_socket(f.File(".sock")));
    EXPECT_FALSE(std::filesystem::exists(f.dir + "/ZorvTestGuard.lock"));
}

// A link put where the lock goes is not followed: its target is neither made nor
// touched, and the guard is not in force (a second start goes on too).
TEST(InstanceGuard, ALinkInPlaceOfTheLockIsNotFollowed) {
    GuardFolder f;
    const std::string target = f.dir + "/elsewhere";
    ASSERT_EQ(symlink(target.c_str(), f.File(".lock").c_str()), 0);
    InstanceGuard first("ZorvTestGuard", f.dir);
    EXPECT_TRUE(first.Acquire());
    InstanceGuard second("ZorvTestGuard", f.dir);
    EXPECT_TRUE(second.Acquire());
    EXPECT_FALSE(std::filesystem::exists(target));
}

// A lock file that is not ours alone does not keep the console from starting, even when
// it is held.
TEST(InstanceGuard, ALockFileNotOursAloneLeavesTheGuardOutOfForce) {
    struct Case {
        const char* what;
        mode_t mode;
        bool otherOwner;
    } cases[] = {
        {"world-writable", 0666, false},
        {"group-writable", 0620, false},
        {"another user's", 0600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuardFolder f;
        std::vector<int> held;
        for (const std::string& path : f.Squatted(".lock")) {
            const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            held.push_back(fd);
            ASSERT_EQ(fchmod(fd, c.mode), 0);
            if (c.otherOwner && !GiveToNobody(path)) {
                for (int h : held) close(h);
                GTEST_SKIP() << "files cannot be given to another user here";
            }
            ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);  // held, as its maker would hold it
        }
        InstanceGuard g("ZorvTestGuard", f.dir);
        EXPECT_TRUE(g.Acquire());
        for (int h : held) close(h);
    }
}

// A socket of another user at the socket's place is never asked to raise anything, and
// is left where it is.
TEST(InstanceGuard, ASocketOfAnotherUserIsLeftAlone) {
    GuardFolder f;
    struct Squat {
        int fd;
        ino_t ino;
    };
    std::vector<Squat> squats;
    for (const std::string& path : f.Squatted(".sock")) {
        const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.c_str());
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(listen(s, 4), 0);
        if (!GiveToNobody(path)) {
            close(s);
            for (const Squat& q : squats) close(q.fd);
            GTEST_SKIP() << "files cannot be given to another user here";
        }
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        squats.push_back({s, st.st_ino});
    }
    {
        InstanceGuard first("ZorvTestGuard", f.dir);
        ASSERT_TRUE(first.Acquire());
        InstanceGuard second("ZorvTestGuard", f.dir);
        EXPECT_FALSE(second.Acquire());
    }
    // The foreign sockets heard nothing and are still there.
    const std::vector<std::string> paths = f.Squatted(".sock");
    for (std::size_t i = 0; i < squats.size(); ++i) {
        pollfd p{squats[i].fd, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 0), 0) << paths[i];
        struct stat after {};
        ASSERT_EQ(lstat(paths[i].c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, squats[i].ino) << paths[i];
        close(squats[i].fd);
    }
}
