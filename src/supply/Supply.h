#pragma once
// The supply sequencer: brings one device at a time from the input tube into the socket.
// It waits for a device at the queue sensor, has the console load the programmer project,
// pushes the device with the slider onto the lade (with the vibrator if that option is
// set), checks that it arrived and pushes again if not, closes the socket with the gripper
// and hands the socket to the console (ZIF_INSERTED). It also ends its part of a run after
// Cycle End or Tube End and raises the supply alarms.
//
// Steps 1 to 12 are the main sequence, 23, 25, 27 and 28 the alarm steps; the frame's
// sub-steps are 16 to 22 and its reset step 29.
#include <atomic>
#include <cstdint>

#include "line/Sequencer.h"
#include "platform/Event.h"

class CSupply : public CSequencer {
public:
    // The timing fields with their defaults (a field that is 0 in the line controller's
    // copy of the timing settings gets its default).
    struct Timings {
        int32_t CylinderWork = 300;  // settle time after a queue alarm has ended
        int32_t SliderWork = 300;    // slider push; half of it after pulling back
        int32_t ZifferClose = 300;   // gripper closing
        int32_t InputWait = 3000;    // time-out for a device at the queue sensor
        int32_t SliderWait = 600;    // pause after a project load; time-out at the lade
        int32_t Repeat = 3;          // project load retries and feed attempts
    };

    // Alarm steps and the voice each one speaks.
    static constexpr int32_t kAlarmTimer = 23;     // voice 5
    static constexpr int32_t kAlarmQueue = 25;     // voice 1
    static constexpr int32_t kAlarmLade = 27;      // voice 4
    static constexpr int32_t kAlarmProject = 28;   // voice 3
    // The longest wait for the console's answer to a project load.
    static constexpr int64_t kLoadWaitMs = 16000;
    // The period of the look for a free socket (step 1).
    static constexpr int64_t kLookMs = 250;

    CSupply();
    ~CSupply() override;

    void LoadTimings() override;
    Timings GetTimings() const;

    // The console's answer to a project load, passed on by the line controller (console's
    // thread): sets the load success or the load error event.
    void LoadProjectEvent(bool ok) override;

    bool QueueAlarmRaised() const { return queueAlarm_.load() != 0; }

protected:
    bool ExecuteStep(int32_t step) override;
    void RestOutputs() override;
    void ResetExtraEvents() override;

private:
    void LookAtStop();        // 1
    void QueueOption();       // 2
    void LadeCheck();         // 5
    void LoadProject();       // 6
    void FeedAttempt();       // 7
    void Grip();              // 11
    void Insert();            // 12
    void Alarm(int voice);    // 23, 25, 27, 28
    void EndQueueAlarm();
    // The supply's part of the run is over (the run ends when the egress is done too).
    void Done();
    bool Flag(uint32_t bit);

    platform::Event loadOk_, loadError_;
    std::atomic<int32_t> queueAlarm_{0};
    int32_t retry_ = 0;  // worker: project load retries and feed attempts

    std::atomic<int32_t> cylinderWork_{300}, sliderWork_{300}, zifferClose_{300}, inputWait_{3000},
        sliderWait_{600}, repeat_{3};
};
