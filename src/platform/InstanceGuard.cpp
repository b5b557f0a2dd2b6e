#include "platform/InstanceGuard.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Trace.h"

namespace platform {

std::string UserDescription(uid_t uid) {
    std::vector<char> buf(4096);
    passwd pw{};
    passwd* found = nullptr;
    const std::string id = "uid " + std::to_string(uid);
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name && *found->pw_name)
        return std::string(found->pw_name) + " (" + id + ")";
    return id;
}

namespace {

std::string Mode(mode_t m) {
    char s[8];
    std::snprintf(s, sizeof s, "%04o", static_cast<unsigned>(m & 07777));
    return s;
}

// Why a file or folder cannot stand as this user's alone; empty when it can. Nobody else
// may own it or write it: another user could then hold the lock, or put a file of their
// own in its place, and let a second instance run beside the first.
std::string NotOurs(const struct stat& st, mode_t type, const std::string& what) {
    if ((st.st_mode & S_IFMT) == S_IFLNK) return what + " is a symbolic link";
    if ((st.st_mode & S_IFMT) != type) return what + (type == S_IFDIR ? " is not a folder" : " is not a regular file");
    if (st.st_uid != geteuid())
        return what + " belongs to the user " + UserDescription(st.st_uid) + ", not to " + UserDescription(geteuid());
    if (st.st_mode & 022) return what + " may be written by other users (mode " + Mode(st.st_mode) + ")";
    return {};
}

}  // namespace

struct InstanceGuard::Impl {
    std::string name;
    std::string folder;  // given, or empty for the default place
    std::string tmp;     // the base of the per-user folder
    std::string problem;
    Holder other;
    int lockFd = -1;
    int listenFd = -1;
    int wakeFds[2] = {-1, -1};  // ends the listener thread, also while it waits on a client
    std::thread listener;
    std::mutex m;
    std::function<void()> raise;

    // The user is in the names, so that users of one folder never meet.
    std::string Base() const { return folder + "/" + name + "-" + std::to_string(geteuid()); }
    std::string LockPath() const { return Base() + ".lock"; }
    std::string SocketPath() const { return Base() + ".sock"; }

    // The default place: the runtime folder when it is ours alone, else the per-user folder
    // under tmp, made here. False (problem set, the outcome in out) when neither can serve.
    bool ChooseFolder(Outcome& out) {
        if (!folder.empty()) return true;
        const char* rt = std::getenv("XDG_RUNTIME_DIR");
        if (rt && *rt == '/') {
            struct stat st {};
            const std::string why = lstat(rt, &st) != 0 ? std::string(rt) + ": " + std::strerror(errno)
                                                        : NotOurs(st, S_IFDIR, rt);
            if (why.empty()) {
                folder = rt;
                return true;
            }
            Tracef("GUARD   >> XDG_RUNTIME_DIR %s: the per-user folder instead\r\n", why.c_str());
        }
        folder = tmp + "/zorv-" + std::to_string(geteuid());
        const std::string what = "the single-instance guard's folder " + folder;
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            problem = what + " cannot be made: " + std::strerror(errno);
            out = Outcome::Unguarded;
            return false;
        }
        struct stat st {};
        if (lstat(folder.c_str(), &st) != 0) {
            problem = what + " cannot be examined: " + std::strerror(errno);
            out = Outcome::Unguarded;
            return false;
        }
        problem = NotOurs(st, S_IFDIR, what);
        if (!problem.empty()) {
            out = Outcome::Refused;
            return false;
        }
        return true;
    }

    // A socket path that is not there (false, why empty), or is a socket of ours.
    bool SocketIsOurs(std::string& why) const {
        struct stat st {};
        why.clear();
        if (lstat(SocketPath().c_str(), &st) != 0) return false;
        why = NotOurs(st, S_IFSOCK, SocketPath());
        return why.empty();
    }

    static bool FillAddr(const std::string& path, sockaddr_un& addr) {
        std::memset(&addr, 0, sizeof addr);
        addr.sun_family = AF_UNIX;
        if (path.size() >= sizeof addr.sun_path) return false;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        return true;
    }

    // "pid\nnote\n": who holds the guard, for a later start to say.
    void WriteHolder(const std::string& note) const {
        std::string line = note;
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        const std::string text = std::to_string(getpid()) + "\n" + line + "\n";
        if (ftruncate(lockFd, 0) != 0 || pwrite(lockFd, text.data(), text.size(), 0) < 0)
            Tracef("GUARD   >> %s: the holder cannot be written (%s)\r\n", LockPath().c_str(), std::strerror(errno));
    }
    static Holder ReadHolder(int fd) {
        Holder h;
        char buf[1024];
        const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
        if (n <= 0) return h;
        const std::string text(buf, static_cast<std::size_t>(n));
        const std::size_t end = text.find('\n');
        if (end == std::string::npos) return h;  // still being written
        h.pid = static_cast<pid_t>(std::atol(text.substr(0, end).c_str()));
        const std::size_t noteEnd = text.find('\n', end + 1);
        if (noteEnd != std::string::npos) h.note = text.substr(end + 1, noteEnd - end - 1);
        return h;
    }

    // Asks the instance that holds the guard to come to the front.
    void AskOtherToRaise() const {
        sockaddr_un addr;
        if (!FillAddr(SocketPath(), addr)) return;
        std::string why;
        if (!SocketIsOurs(why)) {
            if (!why.empty()) Tracef("GUARD   >> %s: not asked to come to the front\r\n", why.c_str());
            return;
        }
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return;
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            (void)!write(fd, "raise\n", 6);
        }
        close(fd);
    }

    void Listen() {
        sockaddr_un addr;
        if (!FillAddr(SocketPath(), addr)) return;
        // We hold the lock, so a socket of ours left there is stale; anything else is left
        // alone and a later start cannot raise this one.
        std::string why;
        if (SocketIsOurs(why)) {
            unlink(SocketPath().c_str());
        } else if (!why.empty()) {
            Tracef("GUARD   >> %s: no raise from a later start\r\n", why.c_str());
            return;
        }
        listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenFd < 0) return;
        if (bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd, 4) != 0) {
            close(listenFd);
            listenFd = -1;
            return;
        }
        chmod(SocketPath().c_str(), 0600);
        if (pipe2(wakeFds, O_CLOEXEC) != 0) return;
        listener = std::thread([this] { Serve(); });
    }

    // Waits for ready on fd or the wake pipe, at most timeoutMs (-1: no limit). 1: fd is
    // ready, 0: the time is up, -1: woken (the guard ends) or the wait failed.
    int WaitFor(int fd, int timeoutMs) const {
        for (;;) {
            pollfd fds[2] = {{wakeFds[0], POLLIN, 0}, {fd, POLLIN, 0}};
            const int n = poll(fds, 2, timeoutMs);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || fds[0].revents) return -1;
            return n == 0 ? 0 : 1;
        }
    }

    void Serve() {
        for (;;) {
            if (WaitFor(listenFd, -1) < 0) return;
            const int c = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c < 0) continue;
            const int request = ReadRequest(c);
            close(c);
            if (request < 0) return;
            if (request == 1) {
                std::function<void()> r;
                {
                    std::lock_guard<std::mutex> lk(m);
                    r = raise;
                }
                if (r) r();
            }
        }
    }

    // A connected start's request, read within kRequestWaitMs: a client that says nothing
    // (or too little) is dropped then, so that it holds neither later starts nor the end.
    // 1: "raise", 0: anything else, -1: woken.
    int ReadRequest(int c) const {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kRequestWaitMs);
        char buf[16];
        std::size_t have = 0;
        while (have < sizeof buf && std::memchr(buf, '\n', have) == nullptr) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) break;
            const int ready = WaitFor(c, static_cast<int>(left) + 1);
            if (ready < 0) return -1;
            if (ready == 0) break;
            const ssize_t n = read(c, buf + have, sizeof buf - have);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
        }
        return have >= 5 && std::memcmp(buf, "raise", 5) == 0 ? 1 : 0;
    }
};

InstanceGuard::InstanceGuard(std::string name, std::string folder, std::string tmp) : d_(std::make_unique<Impl>()) {
    d_->name = std::move(name);
    d_->folder = std::move(folder);
    d_->tmp = std::move(tmp);
}

InstanceGuard::~InstanceGuard() {
    if (d_->listener.joinable()) {
        (void)!write(d_->wakeFds[1], "x", 1);
        d_->listener.join();
    }
    for (int fd : {d_->wakeFds[0], d_->wakeFds[1]})
        if (fd >= 0) close(fd);
    if (d_->listenFd >= 0) {
        close(d_->listenFd);
        unlink(d_->SocketPath().c_str());
    }
    if (d_->lockFd >= 0) close(d_->lockFd);  // releases the lock
}

InstanceGuard::Outcome InstanceGuard::Acquire(const std::string& note) {
    Outcome out = Outcome::Acquired;
    if (!d_->ChooseFolder(out)) return out;
    // Never through a link, and only a file of ours alone.
    const std::string path = d_->LockPath();
    const std::string what = "the single-instance guard's lock file " + path;
    d_->lockFd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (d_->lockFd < 0) {
        const int e = errno;
        struct stat st {};
        if (e == ELOOP || (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))) {
            d_->problem = what + " is a symbolic link";
            return Outcome::Refused;
        }
        d_->problem = what + " cannot be made: " + std::strerror(e);
        return Outcome::Unguarded;
    }
    struct stat st {};
    d_->problem = fstat(d_->lockFd, &st) != 0 ? what + " cannot be examined: " + std::strerror(errno)
                                              : NotOurs(st, S_IFREG, what);
    if (!d_->problem.empty()) {
        close(d_->lockFd);
        d_->lockFd = -1;
        return Outcome::Refused;
    }
    if (flock(d_->lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        if (e == EWOULDBLOCK) d_->other = Impl::ReadHolder(d_->lockFd);
        close(d_->lockFd);
        d_->lockFd = -1;
        if (e != EWOULDBLOCK) {
            d_->problem = what + " cannot be locked: " + std::strerror(e);
            return Outcome::Unguarded;
        }
        d_->AskOtherToRaise();
        return Outcome::OtherInstance;
    }
    d_->WriteHolder(note);
    d_->Listen();
    return Outcome::Acquired;
}

const InstanceGuard::Holder& InstanceGuard::Other() const { return d_->other; }
const std::string& InstanceGuard::Problem() const { return d_->problem; }
const std::string& InstanceGuard::Folder() const { return d_->folder; }

void InstanceGuard::SetRaiseHandler(std::function<void()> raise) {
    std::lock_guard<std::mutex> lk(d_->m);
    d_->raise = std::move(raise);
}

}  // namespace platform
