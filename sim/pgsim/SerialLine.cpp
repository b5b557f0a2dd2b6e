/*
 * Opens and configures the descriptor that SerialEngine reads and writes, either a real device or
 * the master end of a new pty reached through a symbolic link. Both ways of opening first close
 * what was open and leave fd_ at -1 on failure, so the descriptor alone tells whether there is a
 * line. It is non-blocking: reading is left to the owner's notifier, while Write waits for room
 * itself.
 */
#include "sim/pgsim/SerialLine.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace pgsim {

namespace {

std::string Reason(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// Raw 9600 8N1, no flow control, no special characters; reads return what has come.
bool ConfigureRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    // On a device, VMIN 1 makes an empty non-blocking read fail with EAGAIN, which
    // SerialEngine::OnReadable skips; a read of 0 bytes is taken there for a hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (cfsetspeed(&t, B9600) != 0) return false;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Empty when link is missing or not a link. readlink does not terminate the buffer, so its count
// sets the length.
std::string LinkTarget(const std::string& link) {
    char buf[4096];
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

SerialLine::~SerialLine() { Close(); }

bool SerialLine::OpenDevice(const std::string& path, std::string& error) {
    Close();
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        error = Reason("cannot open " + path, errno);
        return false;
    }
    if (!ConfigureRaw(fd_)) {
        error = Reason("cannot set up " + path + " as 9600 8N1", errno);
        Close();
        return false;
    }
    tcflush(fd_, TCIOFLUSH);
    name_ = path;
    return true;
}

bool SerialLine::MakePty(const std::string& link, std::string& error) {
    Close();
    namespace fs = std::filesystem;
    struct stat st {};
    // lstat looks at the link itself, so one left dangling by an earlier run still counts as a
    // link; a missing path passes too.
    if (::lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error = link + " exists and is not a link; not replaced";
        return false;
    }
    char slaveName[256] = {};
    if (::openpty(&fd_, &slave_, slaveName, nullptr, nullptr) != 0) {
        error = Reason("cannot make a pty", errno);
        return false;
    }
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    // Without raw mode the terminal would echo our own status frames back to us as input.
    if (!ConfigureRaw(slave_)) {
        error = Reason("cannot set up the pty as 9600 8N1", errno);
        Close();
        return false;
    }
    slaveName_ = slaveName;
    // A failure to create the directory is not reported here; the symlink below then fails and
    // gives the reason.
    std::error_code ec;
    const fs::path parent = fs::path(link).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    // Made beside the link and renamed into place: the console never finds half a link.
    const std::string tmp = link + ".new" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    if (::symlink(slaveName_.c_str(), tmp.c_str()) != 0 || ::rename(tmp.c_str(), link.c_str()) != 0) {
        error = Reason("cannot link " + link + " to " + slaveName_, errno);
        ::unlink(tmp.c_str());
        Close();
        return false;
    }
    link_ = link;
    name_ = link + " -> " + slaveName_;
    return true;
}

void SerialLine::Close() {
    // Another run may have taken the link over since: only our own goes.
    if (!link_.empty() && LinkTarget(link_) == slaveName_) ::unlink(link_.c_str());
    link_.clear();
    slaveName_.clear();
    name_.clear();
    if (fd_ >= 0) ::close(fd_);
    if (slave_ >= 0) ::close(slave_);
    fd_ = slave_ = -1;
}

// The count of waits is not reset after progress, so it bounds the whole call; on false, a first
// part of bytes may already be out.
bool SerialLine::Write(const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    int waits = 0;
    while (left > 0 && fd_ >= 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        // No room: the other end does not read. Ten waits of 100 ms at most.
        if (++waits > 10) return false;
        pollfd pf{fd_, POLLOUT, 0};
        ::poll(&pf, 1, 100);
    }
    return left == 0;
}

}  // namespace pgsim
