#pragma once
// The egress sequencer: takes a programmed device out of the socket and sorts it. As soon
// as the console has a result for the device in the socket it opens the socket, pushes
// the device off the lade (blowing it free if it sticks), gives the socket back to the
// supply (ZIF_EMPTY), marks a passed device when option "Making" is set, moves the
// transfer to the fail side for a failed device, checks the tube, releases the device
// while watching the egress sensor, counts it and returns the transfer to the pass side.
// It also ends its part of a run after Cycle End or Tube End.
//
// Main steps 1 to 29 (3 and 20, 21 are not used), alarm steps 41 to 47; the frame's
// sub-steps are 34 to 40 and its reset step 48.
#include <atomic>
#include <cstdint>

#include "line/Sequencer.h"
#include "platform/Event.h"

class CEgest : public CSequencer {
public:
    struct Timings {
        int32_t DryerWork = 2000;    // drying after marking
        int32_t MarkerWork = 500;    // marker on
        int32_t CylinderWork = 300;  // lade and release moves; x 2 for a transfer move
        int32_t TransferWait = 1000; // time-out for the transfer to reach a side
        int32_t SliderWait = 600;    // device leaving the lade; / 2 before a pass tube check; x 2 capture
        int32_t ZifferOpen = 200;    // gripper opening
        int32_t BlowerWork = 200;    // blower on; / 2 after the transfer position check
        int32_t Blower = 5;          // re-checks of the lade and of the egress sensor
    };

    // Alarm steps (voice in brackets).
    static constexpr int32_t kAlarmTubeMissing = 41;  // 12
    static constexpr int32_t kAlarmTubeFull = 42;     // 13
    static constexpr int32_t kAlarmLade = 43;         // 11
    static constexpr int32_t kAlarmTimer = 44;        // 9
    static constexpr int32_t kAlarmTransfer = 45;     // 10
    static constexpr int32_t kAlarmEgress = 47;       // 8
    // The idle poll of step 2.
    static constexpr uint32_t kPollMs = 100;

    CEgest();
    ~CEgest() override;

    void LoadTimings() override;
    Timings GetTimings() const;

    // The ZifState taken for the device under way (the pass tube only for ZIF_PASS).
    int32_t Result() const { return result_.load(); }
    int CaptureInlet() const { return captureInlet_.load(); }

protected:
    bool ExecuteStep(int32_t step) override;
    // The capture (22) waits by itself; the count (24) is sent to the console and waited for.
    bool RunsOnOwnThread(int32_t step) const override { return step == 22 || step == 24; }
    void RestOutputs() override;
    void ResetExtraEvents() override { capture_.Reset(); }

private:
    void FindResult();        // 1
    void PollOrEnd();         // 2
    void TransferCheck();     // 5
    void LadeRecheck();       // 7
    void LadeUp();            // 11
    void BeginMarking();      // 13
    void DropCheck();         // 12
    void MoveToFail();        // 27
    void TubeCheck();         // 15
    void ArmCapture();        // 16
    void OverflowCheck();     // 18
    void Capture();           // 22
    void Count();             // 24
    void MoveToPass();        // 25
    void Alarm(int voice);
    void Done();
    void KillCapture();
    void CaptureInAdvance();  // reset and then set the capture event
    bool Flag(uint32_t bit);
    int Tube() const;

    platform::Event capture_;
    std::atomic<int> captureInlet_{0};
    std::atomic<int32_t> result_{0};
    int32_t retry_ = 0;  // worker: re-checks of the lade and of the egress sensor

    std::atomic<int32_t> dryerWork_{2000}, markerWork_{500}, cylinderWork_{300}, transferWait_{1000},
        sliderWait_{600}, zifferOpen_{200}, blowerWork_{200}, blower_{5};
};
