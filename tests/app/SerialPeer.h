#pragma once
// The programmer's end of a serial line for the console's tests: a real pseudo-terminal
// whose slave end is linked where the console's [SERIAL] Device pattern looks for COMn;
// the test reads and writes the master end (raw).
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace serialtest {

class SerialPeer {
public:
    SerialPeer() = default;
    SerialPeer(const SerialPeer&) = delete;
    SerialPeer& operator=(const SerialPeer&) = delete;
    ~SerialPeer() {
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }

    // Opens the pair and links `link` (for example <dir>/com0 for COM1) to the slave end.
    bool Open(const std::filesystem::path& link) {
        char name[256] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return false;
        termios t{};
        if (tcgetattr(master_, &t) != 0) return false;
        cfmakeraw(&t);
        if (tcsetattr(master_, TCSANOW, &t) != 0) return false;
        std::error_code ec;
        std::filesystem::create_symlink(name, link, ec);
        return !ec;
    }

    // Reads up to n bytes, waiting at most 5 s of real time; pump runs between the waits
    // (the console's messages, when the test thread is its UI thread).
    std::string Read(std::size_t n, const std::function<void()>& pump = {}) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got.size() < n && std::chrono::steady_clock::now() < end) {
            if (pump) pump();
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) == 1) {
                char buf[64];
                const ssize_t k = ::read(master_, buf, std::min(sizeof buf, n - got.size()));
                if (k > 0) got.append(buf, static_cast<std::size_t>(k));
            }
        }
        return got;
    }
    bool Write(const std::string& bytes) {
        return ::write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    int Master() const { return master_; }

private:
    int master_ = -1;
    int slave_ = -1;
};

}  // namespace serialtest
