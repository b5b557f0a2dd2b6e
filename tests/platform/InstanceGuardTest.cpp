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
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "platform/InstanceGuard.h"

using platform::InstanceGuard;
using Outcome = platform::InstanceGuard::Outcome;

TEST(InstanceGuard, SecondStartRaisesTheFirstAndGivesUp) {
    std::string dir = std::filesystem::temp_directory_path() / ("zg-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::atomic<int> raised{0};
    {
        InstanceGuard first("ZorvTestGuard", dir);
        first.SetRaiseHandler([&] { ++raised; });
        ASSERT_EQ(first.Acquire(), Outcome::Acquired);
        InstanceGuard second("ZorvTestGuard", dir);
        EXPECT_EQ(second.Acquire(), Outcome::OtherInstance);
        for (int i = 0; i < 200 && raised == 0; ++i) usleep(5000);
        EXPECT_EQ(raised, 1);
    }
    // The first one is gone: the lock is free again.
    InstanceGuard third("ZorvTestGuard", dir);
    EXPECT_EQ(third.Acquire(), Outcome::Acquired);
    std::filesystem::remove_all(dir);
}

// The lock cannot be made at all: the process goes on without the guard, and is told why.
TEST(InstanceGuard, NoFolderMeansNoGuard) {
    InstanceGuard g("ZorvTestGuard", "/nonexistent/folder");
    EXPECT_EQ(g.Acquire(), Outcome::Unguarded);
    EXPECT_NE(g.Problem().find("/nonexistent/folder/ZorvTestGuard-"), std::string::npos) << g.Problem();
    EXPECT_NE(g.Problem().find("No such file or directory"), std::string::npos) << g.Problem();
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
    ASSERT_EQ(g.Acquire(), Outcome::Acquired);
    EXPECT_TRUE(std::filesystem::is_regular_file(f.File(".lock")));
    EXPECT_TRUE(std::filesystem::is_socket(f.File(".sock")));
    EXPECT_FALSE(std::filesystem::exists(f.dir + "/ZorvTestGuard.lock"));
}

// A link put where the lock goes is not followed: its target is neither made nor
// touched, and no start goes on unguarded beside another: each is refused, saying why.
TEST(InstanceGuard, ALinkInPlaceOfTheLockIsNotFollowed) {
    GuardFolder f;
    const std::string target = f.dir + "/elsewhere";
    ASSERT_EQ(symlink(target.c_str(), f.File(".lock").c_str()), 0);
    InstanceGuard first("ZorvTestGuard", f.dir);
    EXPECT_EQ(first.Acquire(), Outcome::Refused);
    EXPECT_NE(first.Problem().find(f.File(".lock") + " is a symbolic link"), std::string::npos) << first.Problem();
    InstanceGuard second("ZorvTestGuard", f.dir);
    EXPECT_EQ(second.Acquire(), Outcome::Refused);
    EXPECT_FALSE(std::filesystem::exists(target));
}

// A lock file that is not ours alone (another user made it first, or others may write
// it) could let two instances run side by side: the start is refused, naming the file
// and its owner, also when nobody holds it.
TEST(InstanceGuard, ALockFileNotOursAloneIsRefusedNamingItsOwner) {
    struct Case {
        const char* what;
        mode_t mode;
        bool otherOwner;
        bool held;
        const char* says;
    } cases[] = {
        {"world-writable", 0666, false, true, " may be written by other users (mode 0666)"},
        {"group-writable", 0620, false, true, " may be written by other users (mode 0620)"},
        {"another user's", 0600, true, true, " belongs to the user "},
        {"another user's, not held", 0600, true, false, " belongs to the user "},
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
            if (c.held) {
                ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);  // held, as its maker would hold it
            }
        }
        // Neither of two starts runs: no two instances side by side.
        for (int start = 0; start < 2; ++start) {
            InstanceGuard g("ZorvTestGuard", f.dir);
            EXPECT_EQ(g.Acquire(), Outcome::Refused);
            const std::string& says = g.Problem();
            EXPECT_NE(says.find("lock file " + f.File(".lock") + c.says), std::string::npos) << says;
            if (c.otherOwner) {
                EXPECT_NE(says.find("(uid 65534), not to "), std::string::npos) << says;
            }
        }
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
        ASSERT_EQ(first.Acquire(), Outcome::Acquired);
        InstanceGuard second("ZorvTestGuard", f.dir);
        EXPECT_EQ(second.Acquire(), Outcome::OtherInstance);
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

namespace {

// Waits (real time, bounded) until done() holds.
bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int OpenFds() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// A client of the guard's socket, connected (-1 on failure).
int ConnectTo(const std::string& path) {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// The other end has closed the connection.
bool PeerClosed(int fd) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLIN | POLLHUP | POLLRDHUP));
}

// Sets an environment variable (null: unsets it) for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

// A local process that connects to the guard's socket and says nothing holds neither the
// guard's end (the console could not close) nor a later start's request.
TEST(InstanceGuard, AClientThatSaysNothingDoesNotHoldTheEnd) {
    GuardFolder f;
    auto guard = std::make_unique<InstanceGuard>("ZorvTestGuard", f.dir);
    ASSERT_EQ(guard->Acquire(), Outcome::Acquired);
    const int before = OpenFds();
    const int silent = ConnectTo(f.File(".sock"));
    ASSERT_GE(silent, 0);
    // The listener has taken it (its end of the connection is open), or dropped it already.
    ASSERT_TRUE(WaitUntil([&] { return OpenFds() >= before + 2 || PeerClosed(silent); }));
    auto ended = std::async(std::launch::async, [&] { guard.reset(); });
    const bool returned = ended.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    close(silent);  // a listener still reading ends now, and the test with it
    ended.wait();
    EXPECT_TRUE(returned) << "the guard's end waited for a client that says nothing";
}

TEST(InstanceGuard, AClientThatSaysNothingIsDroppedAndALaterStartIsHeard) {
    GuardFolder f;
    std::atomic<int> raised{0};
    InstanceGuard first("ZorvTestGuard", f.dir);
    first.SetRaiseHandler([&] { ++raised; });
    ASSERT_EQ(first.Acquire(), Outcome::Acquired);
    const int silent = ConnectTo(f.File(".sock"));
    ASSERT_GE(silent, 0);
    InstanceGuard second("ZorvTestGuard", f.dir);
    EXPECT_EQ(second.Acquire(), Outcome::OtherInstance);
    EXPECT_TRUE(WaitUntil([&] { return raised == 1; })) << "the later start was not heard";
    EXPECT_TRUE(PeerClosed(silent)) << "the silent client is still connected";
    close(silent);
}

// A later start learns which process holds the guard and the note it left (the console:
// its workspace), to say so.
TEST(InstanceGuard, ALaterStartLearnsWhoHoldsTheGuard) {
    GuardFolder f;
    InstanceGuard first("ZorvTestGuard", f.dir);
    ASSERT_EQ(first.Acquire("/var/lib/zorvcons\nsecond line"), Outcome::Acquired);
    InstanceGuard second("ZorvTestGuard", f.dir);
    ASSERT_EQ(second.Acquire("/elsewhere"), Outcome::OtherInstance);
    EXPECT_EQ(second.Other().pid, getpid());
    EXPECT_EQ(second.Other().note, "/var/lib/zorvcons second line");
}

// Without a folder given, the guard lives where no other user may write: the runtime
// folder when it is this user's alone, else a per-user folder under the temporary folder,
// made with mode 0700.
TEST(InstanceGuard, TheDefaultPlaceIsAFolderOfThisUserAlone) {
    GuardFolder tmp;  // stands for /tmp: everybody may write it
    ASSERT_EQ(chmod(tmp.dir.c_str(), 01777), 0);
    const std::string perUser = tmp.dir + "/zorv-" + std::to_string(geteuid());
    const std::string own = tmp.dir + "/own-runtime", open = tmp.dir + "/open-runtime";
    ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    struct Case {
        const char* what;
        const char* runtime;  // XDG_RUNTIME_DIR, null: not set
        std::string folder;   // where the guard lives
    } cases[] = {
        {"no runtime folder", nullptr, perUser},
        {"a runtime folder of ours alone", own.c_str(), own},
        {"a runtime folder others may write", open.c_str(), perUser},
        {"a relative runtime folder", "run", perUser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv env("XDG_RUNTIME_DIR", c.runtime);
        InstanceGuard g("ZorvTestGuard", "", tmp.dir);
        ASSERT_EQ(g.Acquire(), Outcome::Acquired) << g.Problem();
        EXPECT_EQ(g.Folder(), c.folder);
        const std::string lock = c.folder + "/ZorvTestGuard-" + std::to_string(geteuid()) + ".lock";
        EXPECT_TRUE(std::filesystem::is_regular_file(lock));
        struct stat st {};
        ASSERT_EQ(lstat(c.folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, geteuid());
        if (c.folder == perUser) {
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
        InstanceGuard second("ZorvTestGuard", "", tmp.dir);
        EXPECT_EQ(second.Acquire(), Outcome::OtherInstance);
    }
}

// A per-user folder that another user made first, or that others may write, is refused
// with its name and owner: neither of two starts runs.
TEST(InstanceGuard, APerUserFolderNotOursAloneIsRefusedNamingIt) {
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> make;  // false: cannot be played here
        const char* says;
    } cases[] = {
        {"writable by others",
         [](const std::string& d) { return mkdir(d.c_str(), 0700) == 0 && chmod(d.c_str(), 0777) == 0; },
         " may be written by other users (mode 0777)"},
        {"a link",
         [](const std::string& d) {
             return mkdir((d + "-real").c_str(), 0700) == 0 && symlink((d + "-real").c_str(), d.c_str()) == 0;
         },
         " is a symbolic link"},
        {"another user's", [](const std::string& d) { return mkdir(d.c_str(), 0700) == 0 && GiveToNobody(d); },
         " belongs to the user "},  // last: only root plays another user
    };
    ScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuardFolder tmp;
        const std::string perUser = tmp.dir + "/zorv-" + std::to_string(geteuid());
        if (!c.make(perUser)) GTEST_SKIP() << "cannot be played here: " << c.what;
        for (int start = 0; start < 2; ++start) {
            InstanceGuard g("ZorvTestGuard", "", tmp.dir);
            EXPECT_EQ(g.Acquire(), Outcome::Refused);
            EXPECT_NE(g.Problem().find("folder " + perUser + c.says), std::string::npos) << g.Problem();
        }
    }
}
