#pragma once
// The I/O flight recorder: the last 30 s of input and output changes of the line, kept
// in a fixed ring that the scan thread fills without allocating or locking, and copied
// out when an alarm stops the line (the trace of IoTrace.h).
//
// A sample holds the program time, both raw input bytes as the card reads them (a 0 bit
// is an active line), both output bytes (a 1 bit is on) and the steps of the supply and
// egress sequences. The scan stores one only when one of those differs from the last it
// stored, so a steady line costs a comparison per tick. The ring holds more samples than
// 30 s of 1 ms ticks can change, so the window is always whole.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace line {

struct IoSample {
    uint32_t ms = 0;
    uint8_t in[2] = {0xFF, 0xFF};
    uint8_t out[2] = {0, 0};
    int32_t supplyStep = 0;
    int32_t egressStep = 0;

    bool SameLines(const IoSample& o) const {
        return in[0] == o.in[0] && in[1] == o.in[1] && out[0] == o.out[0] && out[1] == o.out[1] &&
               supplyStep == o.supplyStep && egressStep == o.egressStep;
    }
    // Input bit 0-15 active (its line reads 0); output bit 0-15 on.
    bool InputActive(int bit) const { return (in[(bit >> 3) & 1] & (1u << (bit & 7))) == 0; }
    bool OutputOn(int bit) const { return (out[(bit >> 3) & 1] & (1u << (bit & 7))) != 0; }
};

class CIoRecorder {
public:
    static constexpr uint32_t kWindowMs = 30000;
    static constexpr uint32_t kCapacity = 32768;  // a power of two above 30000 ticks

    CIoRecorder();
    CIoRecorder(const CIoRecorder&) = delete;
    CIoRecorder& operator=(const CIoRecorder&) = delete;

    void SetEnabled(bool on) { enabled_.store(on, std::memory_order_relaxed); }
    bool Enabled() const { return enabled_.load(std::memory_order_relaxed); }

    // One scan tick (one writer: the scan thread). Stores the sample when it differs
    // from the last one stored; never allocates.
    void Sample(uint32_t ms, const uint8_t raw[2], uint16_t outputs, int32_t supplyStep,
                int32_t egressStep) noexcept {
        if (!enabled_.load(std::memory_order_relaxed)) return;
        const uint32_t lines = Lines(raw, outputs);
        const uint64_t steps = Steps(supplyStep, egressStep);
        if (stored_ && lines == lastLines_ && steps == lastSteps_) return;
        stored_ = true;
        lastLines_ = lines;
        lastSteps_ = steps;
        const uint64_t h = head_.load(std::memory_order_relaxed);
        const uint32_t slot = static_cast<uint32_t>(h) & (kCapacity - 1);
        ring_[2 * slot].store(static_cast<uint64_t>(ms) << 32 | lines, std::memory_order_relaxed);
        ring_[2 * slot + 1].store(steps, std::memory_order_relaxed);
        head_.store(h + 1, std::memory_order_release);
    }

    // Whether a tick with these lines and steps would store a sample (on the simulated
    // clock, so that a tick the clock would pass but the recorder would keep is run; with
    // the scan waiting, so no tick runs meanwhile).
    bool WouldStore(const uint8_t raw[2], uint16_t outputs, int32_t supplyStep, int32_t egressStep) const noexcept {
        if (!enabled_.load(std::memory_order_relaxed)) return false;
        return !stored_ || Lines(raw, outputs) != lastLines_ || Steps(supplyStep, egressStep) != lastSteps_;
    }

    // The samples of the kWindowMs up to endMs, oldest first (any thread; allocates).
    std::vector<IoSample> Window(uint32_t endMs) const;
    uint64_t Stored() const { return head_.load(std::memory_order_acquire); }

private:
    static uint32_t Lines(const uint8_t raw[2], uint16_t outputs) noexcept {
        return static_cast<uint32_t>(raw[0]) << 24 | static_cast<uint32_t>(raw[1]) << 16 |
               static_cast<uint32_t>(outputs & 0xFF) << 8 | (outputs >> 8);
    }
    static uint64_t Steps(int32_t supplyStep, int32_t egressStep) noexcept {
        return static_cast<uint64_t>(static_cast<uint32_t>(supplyStep)) << 32 | static_cast<uint32_t>(egressStep);
    }
    // Two words a sample, side by side (one cache line per store): the time with the
    // four bytes, and the two steps.
    std::unique_ptr<std::atomic<uint64_t>[]> ring_;
    std::atomic<uint64_t> head_{0};
    std::atomic<bool> enabled_{true};
    // The scan thread's own copy of the last sample stored.
    bool stored_ = false;
    uint32_t lastLines_ = 0;
    uint64_t lastSteps_ = 0;
};

}  // namespace line
