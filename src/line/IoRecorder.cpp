/*
 * Copies the recorder's ring out while the scan thread may still be filling it. Window reads
 * head_, copies the slots before it, then reads head_ again and drops what was overwritten
 * meanwhile, so the writer never waits for a reader.
 */
#include "line/IoRecorder.h"

#include <algorithm>

namespace line {

CIoRecorder::CIoRecorder() : ring_(new std::atomic<uint64_t>[2 * kCapacity]) {
    for (uint32_t i = 0; i < 2 * kCapacity; ++i) ring_[i].store(0, std::memory_order_relaxed);
}

std::vector<IoSample> CIoRecorder::Window(uint32_t endMs) const {
    const uint64_t head = head_.load(std::memory_order_acquire);
    const uint64_t first = head > kCapacity ? head - kCapacity : 0;
    std::vector<IoSample> out;
    out.reserve(static_cast<size_t>(head - first));
    for (uint64_t i = first; i < head; ++i) {
        const uint32_t slot = static_cast<uint32_t>(i) & (kCapacity - 1);
        const uint64_t l = ring_[2 * slot].load(std::memory_order_relaxed);
        const uint64_t s = ring_[2 * slot + 1].load(std::memory_order_relaxed);
        IoSample x;
        x.ms = static_cast<uint32_t>(l >> 32);
        x.in[0] = static_cast<uint8_t>(l >> 24);
        x.in[1] = static_cast<uint8_t>(l >> 16);
        x.out[0] = static_cast<uint8_t>(l >> 8);
        x.out[1] = static_cast<uint8_t>(l);
        x.supplyStep = static_cast<int32_t>(static_cast<uint32_t>(s >> 32));
        x.egressStep = static_cast<int32_t>(static_cast<uint32_t>(s));
        out.push_back(x);
    }
    // Slots the scan overwrote while they were copied are no longer part of the ring.
    const uint64_t after = head_.load(std::memory_order_acquire);
    // With first at 2 and a new head of 32775, the oldest 5 copies are dropped.
    if (after > first + kCapacity) {
        const size_t lost = static_cast<size_t>(std::min<uint64_t>(after - first - kCapacity, out.size()));
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(lost));
    }
    // Keep the window: the last sample before it gives the lines at its start.
    size_t begin = 0;
    // Unsigned subtraction read as signed keeps this right when ms wraps. For endMs 40000 and
    // samples at 5000, 9000 and 12000, the one at 9000 is kept as the opening state: it is 31000
    // old, the next only 28000.
    while (begin + 1 < out.size() && static_cast<int32_t>(endMs - out[begin + 1].ms) >= static_cast<int32_t>(kWindowMs))
        ++begin;
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(begin));
    return out;
}

}  // namespace line
