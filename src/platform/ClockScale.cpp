/*
 * Keeps one process-wide clock factor, range-checked when set and read without a lock.
 */
#include "platform/ClockScale.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<int> g_scale{1};
}

bool SetClockScale(int factor) {
    if (factor < 1 || factor > kMaxClockScale) return false;
    // Relaxed order is enough, as the factor publishes no other data.
    g_scale.store(factor, std::memory_order_relaxed);
    return true;
}

int ClockScale() { return g_scale.load(std::memory_order_relaxed); }

}  // namespace platform
