/*
 * Plays recorded input levels into the simulated card at their original spacing. FromTrace reduces
 * a trace to its level changes; after Start, one one-shot at a time leads through Fire back into
 * Arm, under m_.
 */
#include "sim/machine/TraceReplay.h"

#include "platform/Clock.h"
#include "platform/TimerService.h"

namespace machine {

std::vector<CTraceReplay::Step> CTraceReplay::FromTrace(const line::IoTrace& trace, uint32_t fromMs) {
    std::vector<Step> steps;
    auto levels = [](const line::IoSample& s) { return static_cast<uint16_t>(s.in[0] | (s.in[1] << 8)); };
    uint16_t at = 0xFFFF;
    bool first = true;
    for (const line::IoSample& s : trace.samples) {
        const uint16_t l = levels(s);
        // Samples up to fromMs only set the starting level. With fromMs 100 and samples 90:A,
        // 100:B, 130:B, 150:C the steps are {0, B} and {50, C}.
        if (static_cast<int32_t>(s.ms - fromMs) <= 0) {
            at = l;
            continue;
        }
        if (first) {
            steps.push_back({0, at});
            first = false;
        }
        if (l != steps.back().levels) steps.push_back({s.ms - fromMs, l});
    }
    if (first) steps.push_back({0, at});
    return steps;
}

CTraceReplay::CTraceReplay(drivers::SimCard& card, std::vector<Step> steps) : card_(card), steps_(std::move(steps)) {}

CTraceReplay::~CTraceReplay() { Stop(); }

void CTraceReplay::Start() {
    std::lock_guard<std::mutex> lk(m_);
    if (running_ || steps_.empty()) return;
    running_ = true;
    startMs_ = platform::NowMs();
    next_ = 0;
    Arm(0);
}

// Needs m_ held. Each wait is measured from startMs_, not from the step before, so late timers do
// not add up; overdue steps are applied at once, in order.
void CTraceReplay::Arm(size_t i) {
    while (i < steps_.size()) {
        const int32_t wait = static_cast<int32_t>(startMs_ + steps_[i].atMs - platform::NowMs());
        if (wait > 0) {
            timer_ = platform::timers::StartOneShot(static_cast<uint32_t>(wait), [this, i] { Fire(i); });
            return;
        }
        card_.SetInputLevels(steps_[i].levels);  // due now
        next_ = ++i;
    }
    timer_ = 0;
}

void CTraceReplay::Fire(size_t i) {
    std::lock_guard<std::mutex> lk(m_);
    if (!running_ || i != next_) return;
    Arm(i);
}

void CTraceReplay::Stop() {
    uint32_t id;
    {
        std::lock_guard<std::mutex> lk(m_);
        running_ = false;
        id = timer_;
        timer_ = 0;
    }
    // Called with m_ released, so a Fire already waiting for the lock can get it, find running_
    // false and return.
    if (id) platform::timers::Stop(id);
}

bool CTraceReplay::Done() const {
    std::lock_guard<std::mutex> lk(m_);
    return next_ >= steps_.size();
}

size_t CTraceReplay::Applied() const {
    std::lock_guard<std::mutex> lk(m_);
    return next_;
}

}  // namespace machine
