#include "platform/InstanceGuard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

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

    std::string LockPath() const { return folder + "/" + name + ".lock"; }
    std::string SocketPath() const { return folder + "/" + name + ".sock"; }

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
        unlink(SocketPath().c_str());  // we hold the lock, so a socket left there is stale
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
    d_->lockFd = open(d_->LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (d_->lockFd < 0) return true;  // no guard in force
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
