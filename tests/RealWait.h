#pragma once
// Waiting for an outside party in real time: another process (pgsim, a broker), a socket,
// a port's or a driver's thread. The simulated clock cannot move those, so the wait is
// bounded in real time instead; pump (when given) runs before each look, e.g. the UI
// queue's pending messages.
#include <chrono>
#include <functional>
#include <thread>

namespace testwait {

// True as soon as pred holds; false when ms of real time passed without it.
inline bool WaitReal(const std::function<bool()>& pred, int ms = 10000, const std::function<void()>& pump = {}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (pump) pump();
        if (pred()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace testwait
