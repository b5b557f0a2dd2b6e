#pragma once
// The frame shared by the supply and egress sequencers: one worker thread woken by six
// manual-reset events, a stack of ten step records driven by a step number, the common
// sub-steps (timed delay, input watch with a time-out) and a resume step that lets a
// stopped sequence continue where it stopped.
//
// A sequencer class only adds its steps: it implements ExecuteStep for its own step
// numbers and RestOutputs for its outputs at rest, passes its sub-step numbers and texts
// to the frame, and uses PushDelay / PushScan / SetStep from its steps. Every hardware
// access, timer, inlet, flag, alarm and log line goes through the line controller, which
// the frame knows only as line::SequencerLine.
//
// A derived class must call StopThread() in its own destructor: the worker calls its
// virtual functions.
#include <atomic>
#include <cstdint>
#include <string>

#include "line/LineOutput.h"
#include "line/SequencerLine.h"
#include "platform/Event.h"
#include "platform/Thread.h"

// One record of the job stack.
struct StepJob {
    std::atomic<int32_t> step{0};  // 0 = idle; for a parent: the step after its sub-step
    int32_t failStep = 0;          // the parent's step if its sub-step failed; 0 = keep
    int32_t failResume = 0;        // the resume step if the sub-step failed; 0 = keep
    std::string alarmText;         // ALM line written if the sub-step failed; empty = none
};

// The step numbers of the shared sub-steps, which differ between the two sequencers.
struct SubSteps {
    int32_t DELAYSTART, DELAYWAIT, SCANSTART, SCANWAIT, RETURNOK, RETURNFAIL, TIMERERROR, RESETSTEP;
};
inline constexpr SubSteps kSupplySubSteps{16, 17, 18, 19, 20, 21, 22, 29};
inline constexpr SubSteps kEgestSubSteps{34, 35, 36, 37, 38, 39, 40, 48};

// The texts of a sequencer class.
struct FrameTexts {
    const char* allocateLog;         // LOG at StartThread, with the thread handle: "... %x\r\n"
    const char* idleShutdownTrace;   // shutdown seen while idle
    const char* delayShutdownTrace;  // shutdown seen in a delay (may be empty)
    const char* scanShutdownTrace;   // shutdown seen in an input watch (may be empty)
};

class CSequencer : public CLineOutput {
public:
    enum Events { EV_SHUTDOWN = 0, EV_TIMER = 1, EV_INLET = 2, EV_SPARE = 3, EV_STOP = 4, EV_RUN = 5, kEvents = 6 };
    static constexpr int kJobs = 10;

    CSequencer(const SubSteps& steps, const FrameTexts& texts);
    ~CSequencer() override;

    // Remembers the line controller, resets the events, loads the timings.
    void Init(line::SequencerLine* liner);
    // Copies the class's timing fields from the line controller's copy (defaults for 0).
    virtual void LoadTimings() {}
    // The console's answer to a project load, passed on by the line controller: the
    // supply waits for it; a sequence that loads nothing ignores it.
    virtual void LoadProjectEvent(bool /*ok*/) {}
    // 0 when a worker thread exists already; else starts it and logs its handle.
    int StartThread();
    // Shutdown event, wait without time-out; also removes a timer or inlet left behind.
    void StopThread();
    void SetRun(bool run);
    // Fast hand-off: another actor has handed the sequence what it polls for (a free
    // socket, a result). Ends a poll wait at once (PushPoll, and the class's own polls);
    // a hand-off that comes while the sequence does something else is seen at its next look.
    void HandOff() { events_[EV_SPARE].Set(); }
    // The step of the current job; 0 means idle.
    int32_t IsBusy() const;
    void ResetJobs();
    // Idle: jobs reset and outputs at rest now. Busy: the sequence resets itself at its
    // next look at its step (RESETSTEP), even when the wait it is in ends by timer or input.
    void Reset();
    int32_t ResumeStep() const { return resume_.load(); }
    int32_t Current() const { return current_.load(); }
    const StepJob& Job(int i) const { return jobs_[i]; }
    const SubSteps& Steps() const { return steps_; }
    uintptr_t ThreadHandle() const { return thread_.Handle(); }

    // To the line controller's output (no monitor window is shown).
    void Output(const std::string& text, LogKind kind) override;

protected:
    // The class's own steps; false for a step it does not have (the sequence then goes
    // idle, so an unknown step never spins).
    virtual bool ExecuteStep(int32_t step) = 0;
    virtual void RestOutputs() = 0;
    // The class's extra events (resets them at Init and StartThread).
    virtual void ResetExtraEvents() {}

    // --- for the steps (worker thread) ---
    line::SequencerLine& Liner() { return *liner_; }
    platform::Event& Ev(int i) { return events_[i]; }
    platform::Event* const* EventArray() { return eventPtrs_; }
    StepJob& CurrentJob() { return jobs_[current_.load()]; }
    int32_t Step() const { return jobs_[current_.load()].step.load(); }
    void SetStep(int32_t step) { CurrentJob().step.store(step); }
    void SetResumeStep(int32_t step) { resume_.store(step); }
    // Calls a sub-step: this record continues with next, or with failStep / failResume /
    // alarm if the sub-step fails.
    void PushDelay(uint32_t ms, int32_t next, int32_t failStep, int32_t failResume,
                   const std::string& alarm = {});
    // A delay that polls: like PushDelay, but a hand-off ends it at once.
    void PushPoll(uint32_t ms, int32_t next, int32_t failStep, int32_t failResume);
    void PushScan(int bit, int state, uint32_t timeoutMs, int32_t next, int32_t failStep,
                  int32_t failResume, const std::string& alarm = {});
    // The sequence's part of the run is over: record 0 idle, current 0, resume step 1.
    void GoIdle();

private:
    void WorkerLoop();
    void RunStep(int32_t step);
    void Push(int32_t subStep, int32_t next, int32_t failStep, int32_t failResume, const std::string& alarm);
    void DelayStart();
    void DelayWait();
    void ScanStart();
    void ScanWait();
    void ReturnOk();
    void ReturnFail();
    void RemoveInlet();
    void StopDelayTimer();
    void Quit(const char* trace);

    const SubSteps steps_;
    const FrameTexts texts_;
    line::SequencerLine* liner_ = nullptr;
    platform::Event events_[kEvents];
    platform::Event* eventPtrs_[kEvents];
    StepJob jobs_[kJobs];
    std::atomic<int32_t> current_{0};
    std::atomic<int32_t> resume_{1};
    std::atomic<bool> resetRequested_{false};
    platform::Thread thread_;
    bool quit_ = false;  // worker: a step saw the shutdown event

    // Working values of the worker thread.
    uint32_t timerId_ = 0;
    int inletId_ = 0;
    uint32_t delay_ = 0;
    bool delayPolls_ = false;  // the running delay ends at a hand-off (PushPoll)
    int watchBit_ = 0;
    int watchState_ = 0;
    uint32_t watchTimeout_ = 0;
};
