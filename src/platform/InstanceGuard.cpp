#include "platform/InstanceGuard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Trace.h"

namespace platform {

struct InstanceGuard::Impl {
    std::string name;
    std::string folder;
    int lockFd = -1;
    int listenFd = -1;
    int wakeFds[2] = {-1, -1};  // ends the listener thread
    std::thread listener;
    std::mutex m;
    std::function<void()> raise;

    // The user is in the names, so that users of one machine (and one /tmp) never meet.
    std::string Base() const { return folder + "/" + name + "-" + std::to_string(geteuid()); }
    std::string LockPath() const { return Base() + ".lock"; }
    std::string SocketPath() const { return Base() + ".sock"; }

    // Whether a file stands as ours alone: our user's, of the expected type, and nobody
    // else may write it. Says why not in why.
    static bool Ours(const struct stat& st, mode_t type, const char*& why) {
        why = (st.st_mode & S_IFMT) != type ? "is not of the expected type"
              : st.st_uid != geteuid()      ? "belongs to another user"
              : (st.st_mode & 022)          ? "is writable by others"
                                            : nullptr;
        return why == nullptr;
    }
    // A socket path that is not there (false with why null), or is a socket of ours.
    bool SocketIsOurs(const char*& why) const {
        struct stat st;
        why = nullptr;
        if (lstat(SocketPath().c_str(), &st) != 0) return false;
        return Ours(st, S_IFSOCK, why);
    }

    static bool FillAddr(const std::string& path, sockaddr_un& addr) {
        std::memset(&addr, 0, sizeof addr);
        addr.sun_family = AF_UNIX;
        if (path.size() >= sizeof addr.sun_path) return false;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        return true;
    }

    // Asks the instance that holds the guard to come to the front.
    void AskOtherToRaise() const {
        sockaddr_un addr;
        if (!FillAddr(SocketPath(), addr)) return;
        const char* why = nullptr;
        if (!SocketIsOurs(why)) {
            if (why) Tracef("GUARD   >> %s %s: not asked to come to the front\r\n", SocketPath().c_str(), why);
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
        const char* why = nullptr;
        if (SocketIsOurs(why)) {
            unlink(SocketPath().c_str());
        } else if (why) {
            Tracef("GUARD   >> %s %s: no raise from a later start\r\n", SocketPath().c_str(), why);
            return;
        }
        listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenFd < 0) return;
        if (bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(listenFd, 4) != 0) {
            close(listenFd);
            listenFd = -1;
            return;
        }
        chmod(SocketPath().c_str(), 0600);
        if (pipe2(wakeFds, O_CLOEXEC) != 0) return;
        listener = std::thread([this] {
            for (;;) {
                pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
                if (poll(fds, 2, -1) < 0) continue;
                if (fds[1].revents) return;
                int c = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) continue;
                char buf[16];
                ssize_t n = read(c, buf, sizeof buf);
                close(c);
                if (n >= 5 && std::memcmp(buf, "raise", 5) == 0) {
                    std::function<void()> r;
                    {
                        std::lock_guard<std::mutex> lk(m);
                        r = raise;
                    }
                    if (r) r();
                }
            }
        });
    }
};

InstanceGuard::InstanceGuard(std::string name, std::string folder) : d_(std::make_unique<Impl>()) {
    d_->name = std::move(name);
    if (folder.empty()) {
        const char* rt = std::getenv("XDG_RUNTIME_DIR");
        folder = (rt && *rt) ? rt : "/tmp";
    }
    d_->folder = std::move(folder);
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

bool InstanceGuard::Acquire() {
    // Never through a link, and only a file of ours: one that another user made could be
    // held by them to keep the console from starting.
    const std::string path = d_->LockPath();
    d_->lockFd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (d_->lockFd < 0) {
        Tracef("GUARD   >> %s cannot be opened (%s): no single-instance guard\r\n", path.c_str(), strerror(errno));
        return true;  // no guard in force
    }
    struct stat st;
    const char* why = "cannot be examined";
    if (fstat(d_->lockFd, &st) != 0 || !Impl::Ours(st, S_IFREG, why)) {
        Tracef("GUARD   >> %s %s: no single-instance guard\r\n", path.c_str(), why);
        close(d_->lockFd);
        d_->lockFd = -1;
        return true;
    }
    if (flock(d_->lockFd, LOCK_EX | LOCK_NB) != 0) {
        close(d_->lockFd);
        d_->lockFd = -1;
        if (errno != EWOULDBLOCK) return true;
        d_->AskOtherToRaise();
        return false;
    }
    d_->Listen();
    return true;
}

void InstanceGuard::SetRaiseHandler(std::function<void()> raise) {
    std::lock_guard<std::mutex> lk(d_->m);
    d_->raise = std::move(raise);
}

}  // namespace platform
