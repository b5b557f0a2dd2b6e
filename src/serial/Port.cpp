#include "serial/Port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "settings/SerialDevice.h"
#include "common/MessageData.h"
#include "common/Messages.h"
#include "common/Types.h"
#include "platform/Trace.h"
#include "settings/Keys.h"

namespace {

// Read interval and total time-outs of 1000 ms; the write may take 1000 ms plus 1000 ms
// per byte before it gives up (what it wrote by then stays written).
constexpr int kReadIntervalDs = 10;  // VTIME, tenths of a second
constexpr int64_t kWriteConstantMs = 1000;
constexpr int64_t kWriteMultiplierMs = 1000;

// Manual-reset events on eventfds: set until drained.
void SetEvent(int fd) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
}
void ResetEvent(int fd) {
    uint64_t v;
    while (read(fd, &v, sizeof v) > 0) {
    }
}
bool EventSet(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

bool SpeedOf(uint32_t baud, speed_t& out) {
    switch (baud) {
        case 110: out = B110; return true;
        case 300: out = B300; return true;
        case 600: out = B600; return true;
        case 1200: out = B1200; return true;
        case 2400: out = B2400; return true;
        case 4800: out = B4800; return true;
        case 9600: out = B9600; return true;
        case 19200: out = B19200; return true;
        case 38400: out = B38400; return true;
        case 57600: out = B57600; return true;
        case 115200: out = B115200; return true;
        case 230400: out = B230400; return true;
        default: return false;
    }
}

// Raises or lowers modem lines. Devices without them (ptys) refuse the request, which is
// not an error of the link.
bool ModemLines(int fd, int bits, bool on) {
    if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0) return true;
    return errno == ENOTTY || errno == EINVAL;
}

std::string ErrorText(int err) {
    char buf[256];
    return strerror_r(err, buf, sizeof buf);
}

}  // namespace

CPort::CPort() = default;

CPort::~CPort() {
    StopThread();
    {
        std::lock_guard<std::mutex> g(lock_);
        if (fd_ >= 0 && !gone_) ModemLines(fd_, TIOCM_RTS, false);
        ClosePort();
    }
    if (shutdownFd_ >= 0) close(shutdownFd_);
    if (sendFd_ >= 0) close(sendFd_);
}

std::string CPort::DevicePath(int32_t portNumber) {
    return settings::SerialDevicePath(settings::keys::SerialDevice.Read(), portNumber);
}

uint64_t CPort::Wakeups() const {
    std::lock_guard<std::mutex> g(lock_);
    return wakeups_;
}

void CPort::StopThread() {
    if (!thread_.Running() && shutdownFd_ < 0) return;
    if (shutdownFd_ >= 0) SetEvent(shutdownFd_);
    thread_.Join();
}

void CPort::ClosePort() {
    if (fd_ >= 0) {
        flock(fd_, LOCK_UN);
        // The exclusive mode belongs to the device, not to our descriptor: it would outlive
        // us while another program keeps the device open (the programmer's end of a pty)
        // and refuse the next console that is not root.
        ioctl(fd_, TIOCNXCL);
        close(fd_);
    }
    fd_ = -1;
    gone_ = false;
}

int CPort::Open(platform::MessageTarget* owner, int32_t portNumber, uint32_t baudRate, uint8_t dataBits,
                uint8_t stopBits, uint8_t parity, uint8_t dtrMode, uint8_t rtsMode) {
    owner_ = owner;
    port_ = portNumber;
    rtsMode_ = rtsMode;
    StopThread();
    if (shutdownFd_ < 0) shutdownFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (sendFd_ < 0) sendFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

    const char* failed = nullptr;
    int err = 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        ClosePort();
        const std::string path = DevicePath(portNumber);
        auto fail = [&](const char* step, int e) {
            failed = step;
            err = e;
            ClosePort();
        };
        fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios t{};
        if (fd_ < 0) {
            fail("CreateFile", errno);
        } else if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            // Another program holds the port: say so as TIOCEXCL would.
            fail("CreateFile", errno == EWOULDBLOCK ? EBUSY : errno);
        } else if (ioctl(fd_, TIOCEXCL) != 0) {
            fail("CreateFile", errno);
        } else if (tcgetattr(fd_, &t) != 0) {
            fail("SetCommTimeouts", errno);
        } else if (t.c_cc[VMIN] = 0, t.c_cc[VTIME] = kReadIntervalDs, tcsetattr(fd_, TCSANOW, &t) != 0) {
            fail("SetCommTimeouts", errno);
        } else if (tcgetattr(fd_, &t) != 0) {
            // The event mask (character received, transmit queue empty) is the poll set of
            // the thread and cannot fail.
            fail("GetCommState", errno);
        } else {
            speed_t speed;
            bool ok = SpeedOf(baudRate, speed) && dataBits >= 5 && dataBits <= 8 && stopBits <= 2 &&
                      parity <= 4 && dtrMode <= 2 && rtsMode <= 2;
            if (ok) {
                cfmakeraw(&t);  // binary, no parity check, no XON/XOFF, no special characters
                t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP);
                t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
                t.c_cflag |= CREAD | CLOCAL;
                t.c_cflag |= dataBits == 5 ? CS5 : dataBits == 6 ? CS6 : dataBits == 7 ? CS7 : CS8;
                if (stopBits != 0) t.c_cflag |= CSTOPB;
                if (parity != 0) t.c_cflag |= PARENB;
                if (parity == 1 || parity == 3) t.c_cflag |= PARODD;
                if (parity >= 3) t.c_cflag |= CMSPAR;
                // RTS handshake is the kernel's RTS/CTS flow control. Linux has no DTR/DSR
                // flow control: DTR handshake keeps DTR raised.
                if (rtsMode == 2) t.c_cflag |= CRTSCTS;
                t.c_cc[VMIN] = 0;
                t.c_cc[VTIME] = kReadIntervalDs;
                ok = cfsetspeed(&t, speed) == 0 && tcsetattr(fd_, TCSANOW, &t) == 0;
            } else {
                errno = EINVAL;
            }
            if (ok) ok = ModemLines(fd_, TIOCM_DTR, dtrMode != 0);
            if (ok && rtsMode != 2) ok = ModemLines(fd_, TIOCM_RTS, rtsMode == 1);
            if (!ok) fail("SetCommState", errno);
        }
        if (!failed) tcflush(fd_, TCIOFLUSH);
    }
    if (failed) {
        ReportError(failed, err);
        return 0;
    }
    return 1;
}

int CPort::StartMonitoring() {
    if (thread_.Running() || fd_ < 0) return 0;
    ResetEvent(shutdownFd_);
    ResetEvent(sendFd_);
    {
        // Both queues are purged as monitoring starts, here rather than on the new thread,
        // so that a byte arriving after StartMonitoring returned is never discarded.
        std::lock_guard<std::mutex> g(lock_);
        tcflush(fd_, TCIOFLUSH);
    }
    // The thread waits in poll on the device: simulated time must not wait for it.
    return thread_.Start([this] { Run(); }, platform::Priority::Normal, "serial-port", false) ? 1 : 0;
}

void CPort::Send(const char* text) {
    if (!text) text = "";
    {
        std::lock_guard<std::mutex> g(lock_);
        const std::size_t n = strnlen(text, kSendBufferSize - 1 - sendLength_);
        std::memcpy(sendBuffer_ + sendLength_, text, n);
        sendLength_ += n;
        sendBuffer_[sendLength_] = '\0';
    }
    if (sendFd_ >= 0) SetEvent(sendFd_);
}

void CPort::Run() {
    for (;;) {
        pollfd p[3] = {{shutdownFd_, POLLIN, 0}, {gone_ ? -1 : fd_, POLLIN, 0}, {sendFd_, POLLIN, 0}};
        if (poll(p, 3, -1) < 0) {
            if (errno == EINTR) continue;
            // The wait itself is broken (no memory): going on would spin.
            ReportError("WaitCommEvent()", errno);
            return;
        }
        {
            std::lock_guard<std::mutex> g(lock_);
            ++wakeups_;
        }
        if (p[0].revents) {
            ResetEvent(shutdownFd_);
            return;
        }
        if (p[1].revents) {
            if (rtsMode_ == 1) {
                std::lock_guard<std::mutex> g(lock_);
                ModemLines(fd_, TIOCM_RTS, false);  // the transmission that raised it is over
            }
            if (!ReadInput()) return;
        } else if (p[2].revents) {
            ResetEvent(sendFd_);
            WriteSendBuffer();
        }
    }
}

// Hands every waiting byte to the owner, one at a time. A text the owner gave to Send
// while handling a byte is written before the next byte is read, so the purge before the
// write discards the input still waiting. False when shutdown was asked for.
bool CPort::ReadInput() {
    for (;;) {
        if (EventSet(shutdownFd_)) return true;  // the wait sees it next
        if (EventSet(sendFd_)) {
            ResetEvent(sendFd_);
            WriteSendBuffer();
        }
        unsigned char byte = 0;
        int err = 0;
        bool got = false, hangUp = false;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (gone_) return true;
            int waiting = 0;
            if (ioctl(fd_, FIONREAD, &waiting) != 0) waiting = 0;
            if (waiting > 0) {
                const ssize_t n = read(fd_, &byte, 1);
                if (n == 1) got = true;
                else if (n < 0 && errno != EAGAIN) err = errno;
            } else {
                // Nothing waiting: a hang-up or an error shows here as a read that fails
                // (EIO once the other end is gone) or ends.
                pollfd p{fd_, POLLIN, 0};
                if (poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
                    const ssize_t n = read(fd_, &byte, 1);
                    if (n == 1) got = true;
                    else {
                        err = n < 0 ? errno : EIO;
                        hangUp = true;
                    }
                }
            }
            if (err && (hangUp || err == EIO || err == ENXIO || err == ENODEV)) gone_ = true;
        }
        if (err) {
            ReportError("ReadFile()", err);
            if (!gone_) continue;
            return true;
        }
        if (!got) return true;
        if (platform::UiQueue* q = platform::UiQueue::Current(); q && owner_)
            q->Send(owner_, msg::SerialRx(byte, port_));
    }
}

void CPort::WriteSendBuffer() {
    const char* failed = nullptr;
    int err = 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        // Whatever happens below, the text is done with.
        const std::size_t len = sendLength_;
        sendLength_ = 0;
        // A send event left over from a text already written: nothing to write, and no
        // purge of the input either.
        if (len == 0) return;
        if (gone_ || fd_ < 0) {
            platform::Trace("Serial port gone: text not sent\n");
            return;
        }
        if (rtsMode_ == 1) ModemLines(fd_, TIOCM_RTS, true);
        // The unread input goes. Our own output stays: write() returns once the kernel has
        // the bytes, not once they are on the line, so purging it too would cut the last
        // text short (a pair answered just before a program frame).
        tcflush(fd_, TCIFLUSH);
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(kWriteConstantMs + kWriteMultiplierMs * int64_t(len));
        std::size_t done = 0;
        while (done < len) {
            const ssize_t n = write(fd_, sendBuffer_ + done, len - done);
            if (n > 0) {
                done += std::size_t(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                failed = "WriteFile()";
                err = errno;
                if (err == EIO || err == ENXIO || err == ENODEV) gone_ = true;
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) {
                platform::Tracef("Serial write timed out after %zu of %zu bytes\n", done, len);
                break;
            }
            pollfd p{fd_, POLLOUT, 0};
            if (poll(&p, 1, int(left)) < 0 && errno != EINTR) {
                failed = "GetOverlappedResult() in WriteFile()";
                err = errno;
                break;
            }
        }
    }
    if (failed) ReportError(failed, err);
}

void CPort::ReportError(const char* step, int err) {
    char text[256];
    std::snprintf(text, sizeof text, "ERR > %s Failed with following error\n%s\nPort:%d\n", step,
                  ErrorText(err).c_str(), port_);
    if (platform::UiQueue* q = platform::UiQueue::Current(); q && owner_)
        q->Send(owner_, msg::LogLine(LOG_FAULT, text));
}
