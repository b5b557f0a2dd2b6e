#pragma once
// Replays an alarm trace of the flight recorder on the simulated card: the card's input
// lines take the recorded raw input bytes at the recorded times, in place of the machine
// model, so that the line controller meets the same inputs again and, on the same
// outputs, reaches the same alarm. The machine must be detached from the card first.
//
// Time: one-shot timers of the platform clock (exact on the simulated clock); the
// replay's time 0 is the moment of Start.
#include <cstdint>
#include <mutex>
#include <vector>

#include "drivers/SimCard.h"
#include "line/IoTrace.h"

namespace machine {

class CTraceReplay {
public:
    struct Step {
        uint32_t atMs;    // after Start
        uint16_t levels;  // the card's 16 input lines (port 1 in the high byte), 0 = active
    };
    // The steps of a trace from fromMs (program time of the recording) on: first the lines
    // as they were at fromMs, then every change after it.
    static std::vector<Step> FromTrace(const line::IoTrace& trace, uint32_t fromMs);

    CTraceReplay(drivers::SimCard& card, std::vector<Step> steps);
    ~CTraceReplay();  // Stop
    CTraceReplay(const CTraceReplay&) = delete;
    CTraceReplay& operator=(const CTraceReplay&) = delete;

    void Start();
    void Stop();
    bool Done() const;
    size_t Applied() const;

private:
    void Arm(size_t i);  // under m_
    void Fire(size_t i);

    drivers::SimCard& card_;
    const std::vector<Step> steps_;
    mutable std::mutex m_;
    bool running_ = false;
    uint32_t startMs_ = 0;
    uint32_t timer_ = 0;
    size_t next_ = 0;
};

}  // namespace machine
