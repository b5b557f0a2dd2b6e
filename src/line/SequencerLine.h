#pragma once
// What the supply and egress sequencers need of the line controller: the card, the line
// flags and timings, timers and inlets for their waits, the alarm stop, the socket state
// and the output tubes, and the console's forwarded calls. CLiner implements it; the
// sequencers know the line controller only through it, so line does not depend on them.
//
// Threads: every call may come from a sequencer's worker thread (Output from any thread).
#include <cstdint>

#include "line/LineOutput.h"
#include "settings/RunningSettings.h"

namespace platform {
class Event;
}

namespace line {

class SequencerLine : public CLineOutput {
public:
    // Output tubes: index 0 is the pass tube, 1 the fail tube. CheckTubeScore answers a
    // count, or kTubeFull (tested first), or kTubeMissing.
    static constexpr int kPassTube = 0;
    static constexpr int kFailTube = 1;
    static constexpr int32_t kTubeFull = -1;
    static constexpr int32_t kTubeMissing = -2;

    ~SequencerLine() override = default;

    // The card.
    virtual void SetOutput(int bit, bool on) = 0;
    virtual int ReadOutput(int bit) = 0;
    virtual int GetInput(int bit) const = 0;

    // The line flags and the line controller's copy of the timing settings.
    virtual uint32_t GetFlags() const = 0;
    virtual void SetFlags(uint32_t mask, bool on) = 0;
    virtual settings::TimingSettings Timings() const = 0;

    // One-shot timers (id, 0 when none could be had) and inlets (input watches) that set
    // the sequencer's events.
    virtual uint32_t StartOneShot(uint32_t delayMs, platform::Event& event) = 0;
    virtual void StopTimer(uint32_t id) = 0;
    virtual int SetInlet(int bit, int state, platform::Event* event) = 0;
    // Removes the entry only while it still belongs to owner.
    virtual void KillInlet(int entry, const platform::Event* owner) = 0;

    // Alarms: the stop with buzzer, lamp and voice; the queue alarm raised and cleared.
    virtual void StopWithAlarm(int voice) = 0;
    virtual void QueueEmptyAlarm() = 0;
    virtual void ClearQueueAlarm() = 0;

    // The console's side: the next work file, a blocked socket, the socket state.
    virtual void RequestProjectLoad() = 0;
    virtual void ReportDeviceOverflow() = 0;
    virtual int32_t GetZifState() = 0;
    virtual void SetZifState(int32_t state) = 0;

    // Output tube accounting.
    virtual int32_t CheckTubeScore(int tube) = 0;
    virtual void AddTubeCount(int tube) = 0;
};

}  // namespace line
