/*
 * Runs a sequence as a step-number machine on a worker thread, which sleeps on the events while
 * the current record's step is 0 and otherwise hands that step to RunStep. A step that has to wait
 * pushes a sub-step onto the next job record. When the sub-step returns, current_ drops back and
 * the parent goes on at the step stored in it beforehand. Timers and inlets started through the
 * line controller report back by setting events. A stop keeps the worker alive and leaves in
 * resume_ the step for the next run event. Init must come before StartThread.
 */
#include "line/Sequencer.h"

#include <cstdio>

#include "common/Types.h"
#include "line/SequencerLine.h"
#include "platform/Trace.h"

CSequencer::CSequencer(const SubSteps& steps, const FrameTexts& texts) : steps_(steps), texts_(texts) {
    // Each pointer sits at the index of its EV_ number, so the result of WaitAny can be compared
    // with the enum directly.
    for (int i = 0; i < kEvents; ++i) eventPtrs_[i] = &events_[i];
}

CSequencer::~CSequencer() { StopThread(); }

void CSequencer::Init(line::SequencerLine* liner) {
    liner_ = liner;
    for (auto& e : events_) e.Reset();
    ResetExtraEvents();
    LoadTimings();
}

int CSequencer::StartThread() {
    if (thread_.Running() || !liner_) return 0;
    thread_.Join();  // a worker that ended by itself
    // Drops whatever was set before the start, such as an old shutdown that would end the new
    // worker at once. A SetRun given before this point is lost too.
    for (auto& e : events_) e.Reset();
    ResetExtraEvents();
    if (!thread_.Start([this] { WorkerLoop(); }, platform::Priority::Normal, "sequencer")) return 0;
    char text[128];
    std::snprintf(text, sizeof text, texts_.allocateLog, static_cast<unsigned>(thread_.Handle()));
    Log(text);
    return 1;
}

void CSequencer::StopThread() {
    if (thread_.Running()) events_[EV_SHUTDOWN].Set();
    thread_.Join();
    // A worker that ended inside a wait leaves its timer or inlet behind.
    if (liner_) {
        // The timer and inlet ids belong to the worker and carry no lock; they may be touched here
        // only because Join has returned.
        StopDelayTimer();
        RemoveInlet();
    }
}

void CSequencer::SetRun(bool run) { events_[run ? EV_RUN : EV_STOP].Set(); }

int32_t CSequencer::IsBusy() const { return jobs_[current_.load()].step.load(); }

void CSequencer::ResetJobs() {
    for (auto& j : jobs_) {
        j.step.store(0);
        j.failStep = 0;
        j.failResume = 0;
        j.alarmText.clear();
    }
    current_.store(0);
    resume_.store(1);
}

void CSequencer::Reset() {
    if (IsBusy() == 0) {
        ResetJobs();
        RestOutputs();
        return;
    }
    // The flag makes the worker carry out RESETSTEP even where it overwrites the step
    // when its wait ends, so a reset of a running sequence is never lost.
    resetRequested_.store(true);
    CurrentJob().step.store(steps_.RESETSTEP);
}

void CSequencer::Output(const std::string& text, LogKind kind) {
    if (liner_) liner_->Output(text, kind);
}

// Clears the step of record 0 only. Higher records keep old values, which do no harm because Push
// refills a record before making it current.
void CSequencer::GoIdle() {
    jobs_[0].step.store(0);
    current_.store(0);
    resume_.store(1);
}

// ---------------------------------------------------------------------------------------
// Worker

void CSequencer::WorkerLoop() {
    ResetJobs();
    quit_ = false;
    for (;;) {
        while (Step() == 0 && !resetRequested_.load()) {
            const int i = platform::WaitAny(eventPtrs_, kEvents);
            if (i < 0) continue;
            events_[i].Reset();
            if (i == EV_SHUTDOWN) {
                platform::Trace(texts_.idleShutdownTrace);
                return;
            }
            if (i == EV_RUN) {
                // Taking the resume step leaves 0 behind, which counts as step 1. SetStep writes
                // into the record that was current at the stop, so a sequence stopped inside a
                // sub-step continues there, not in its parent.
                const int32_t r = resume_.exchange(0);
                SetStep(r != 0 ? r : 1);
            }
        }
        for (;;) {
            if (resetRequested_.load()) SetStep(steps_.RESETSTEP);
            const int32_t step = Step();
            if (step == 0) break;
            RunStep(step);
            if (quit_) return;
            // A sequence that never waits for its shutdown event still ends.
            if (events_[EV_SHUTDOWN].IsSet()) {
                events_[EV_SHUTDOWN].Reset();
                platform::Trace(texts_.idleShutdownTrace);
                return;
            }
        }
    }
}

// The shared numbers are tested first, so ExecuteStep never sees them. They are run-time values
// that differ per sequencer, which rules out a switch.
void CSequencer::RunStep(int32_t step) {
    if (step == steps_.DELAYSTART) {
        DelayStart();
    } else if (step == steps_.DELAYWAIT) {
        DelayWait();
    } else if (step == steps_.SCANSTART) {
        ScanStart();
    } else if (step == steps_.SCANWAIT) {
        ScanWait();
    } else if (step == steps_.RETURNOK) {
        ReturnOk();
    } else if (step == steps_.RETURNFAIL) {
        ReturnFail();
    } else if (step == steps_.TIMERERROR) {
        Alm("Can not run timer.\r\n");
        SetStep(steps_.RETURNFAIL);
    } else if (step == steps_.RESETSTEP) {
        GoIdle();
        resetRequested_.store(false);
        // GoIdle has made the step 0, so this call takes the idle branch of Reset and puts the
        // outputs at rest. Without it, Reset would only request itself again.
        Reset();
    } else if (!ExecuteStep(step)) {
        platform::Tracef("SEQUENCER >> no step %d: idle\r\n", step);
        GoIdle();
    }
}

void CSequencer::Push(int32_t subStep, int32_t next, int32_t failStep, int32_t failResume,
                      const std::string& alarm) {
    StepJob& me = CurrentJob();
    // The return step is stored before the sub-step runs. With next 5 pushed from record 0 for a
    // supply delay, record 0 holds 5, record 1 holds 16 and current_ becomes 1.
    me.step.store(next);
    me.failStep = failStep;
    me.failResume = failResume;
    me.alarmText = alarm;
    const int32_t c = current_.load();
    // The last usable index is 9. A push from there keeps the parent current, and it goes on at
    // failStep, or at next if failStep is 0.
    if (c + 1 >= kJobs) {
        // No record left: the sub-step fails as if its timer had not started.
        platform::Trace("SEQUENCER >> job stack full\r\n");
        if (failStep) me.step.store(failStep);
        if (failResume) resume_.store(failResume);
        if (!alarm.empty()) Alm(alarm);
        return;
    }
    StepJob& sub = jobs_[c + 1];
    sub.failStep = 0;
    sub.failResume = 0;
    sub.alarmText.clear();
    sub.step.store(subStep);
    current_.store(c + 1);
}

void CSequencer::PushDelay(uint32_t ms, int32_t next, int32_t failStep, int32_t failResume,
                           const std::string& alarm) {
    delay_ = ms;
    delayPolls_ = false;
    Push(steps_.DELAYSTART, next, failStep, failResume, alarm);
}

void CSequencer::PushPoll(uint32_t ms, int32_t next, int32_t failStep, int32_t failResume) {
    delay_ = ms;
    delayPolls_ = true;
    Push(steps_.DELAYSTART, next, failStep, failResume, {});
}

void CSequencer::PushScan(int bit, int state, uint32_t timeoutMs, int32_t next, int32_t failStep,
                          int32_t failResume, const std::string& alarm) {
    watchBit_ = bit;
    watchState_ = state ? 1 : 0;
    watchTimeout_ = timeoutMs;
    Push(steps_.SCANSTART, next, failStep, failResume, alarm);
}

void CSequencer::Quit(const char* trace) {
    // Resets the shutdown event here because WorkerLoop returns on quit_ before it looks at that
    // event.
    events_[EV_SHUTDOWN].Reset();
    if (trace && *trace) platform::Trace(trace);
    quit_ = true;
}

void CSequencer::StopDelayTimer() {
    // The timer is stopped before its event is reset; in the other order it could still set the
    // event in between and end a later wait early.
    if (timerId_) liner_->StopTimer(timerId_);
    timerId_ = 0;
    events_[EV_TIMER].Reset();
}

void CSequencer::RemoveInlet() {
    if (inletId_) liner_->KillInlet(inletId_, &events_[EV_INLET]);
    inletId_ = 0;
    events_[EV_INLET].Reset();
}

void CSequencer::DelayStart() {
    // EV_SPARE is not cleared here, so a hand-off still pending from before ends a polling delay
    // at its first wait.
    timerId_ = liner_->StartOneShot(delay_, events_[EV_TIMER]);
    SetStep(timerId_ ? steps_.DELAYWAIT : steps_.TIMERERROR);
}

void CSequencer::DelayWait() {
    for (;;) {
        const int i = platform::WaitAny(eventPtrs_, kEvents);
        switch (i) {
        case EV_SHUTDOWN:
            Quit(texts_.delayShutdownTrace);
            return;
        case EV_TIMER:
            events_[EV_TIMER].Reset();
            // The one-shot has fired, so there is nothing to stop; clearing the id keeps
            // StopThread from stopping it later.
            timerId_ = 0;
            SetStep(steps_.RETURNOK);
            return;
        case EV_STOP:
            StopDelayTimer();
            events_[EV_STOP].Reset();
            resume_.store(steps_.RETURNOK);  // a stopped delay counts as finished
            // Only the step becomes 0; current_ stays on this record. For the supply, the next run
            // event puts 20 (RETURNOK) here, and the parent then continues at its stored step.
            SetStep(0);
            return;
        case EV_SPARE:  // a hand-off: a polling delay has found what it waits for
            events_[EV_SPARE].Reset();
            // In a plain delay the hand-off is used up and the wait goes on with the same timer.
            if (!delayPolls_) break;
            StopDelayTimer();
            SetStep(steps_.RETURNOK);
            return;
        default:
            if (i >= 0) events_[i].Reset();
        }
    }
}

void CSequencer::ScanStart() {
    // An input already in the wanted state succeeds at once, without a timer or inlet.
    if (liner_->GetInput(watchBit_) == watchState_) {
        SetStep(steps_.RETURNOK);
        return;
    }
    // Leftovers of an earlier wait are cleared before the timer and inlet start; clearing
    // afterwards could wipe out a real signal.
    events_[EV_TIMER].Reset();
    events_[EV_INLET].Reset();
    timerId_ = liner_->StartOneShot(watchTimeout_, events_[EV_TIMER]);
    if (!timerId_) {
        SetStep(steps_.TIMERERROR);
        return;
    }
    inletId_ = liner_->SetInlet(watchBit_, watchState_, &events_[EV_INLET]);
    SetStep(steps_.SCANWAIT);
}

void CSequencer::ScanWait() {
    for (;;) {
        const int i = platform::WaitAny(eventPtrs_, kEvents);
        switch (i) {
        case EV_SHUTDOWN:
            Quit(texts_.scanShutdownTrace);
            return;
        case EV_TIMER:  // time-out
            RemoveInlet();
            events_[EV_TIMER].Reset();
            timerId_ = 0;
            SetStep(steps_.RETURNFAIL);
            return;
        case EV_INLET:  // the scan has fired and removed the inlet
            events_[EV_INLET].Reset();
            inletId_ = 0;
            StopDelayTimer();
            SetStep(steps_.RETURNOK);
            return;
        case EV_STOP:
            RemoveInlet();
            StopDelayTimer();
            events_[EV_STOP].Reset();
            // The watch values are still set, so the restart gets the full time-out: a 5000 ms
            // watch stopped after 4000 ms waits up to 5000 ms again.
            resume_.store(steps_.SCANSTART);  // a stopped watch starts again
            SetStep(0);
            return;
        default:
            if (i >= 0) events_[i].Reset();
        }
    }
}

// The parent already holds its next step, so lowering current_ is enough. Record 0 has no parent
// and goes idle.
void CSequencer::ReturnOk() {
    const int32_t c = current_.load();
    if (c > 0)
        current_.store(c - 1);
    else
        SetStep(0);
}

void CSequencer::ReturnFail() {
    if (liner_->GetFlags() & LF_PILOT) {  // in pilot mode failures do not count
        // This covers a timer that would not start as well, since TIMERERROR ends in RETURNFAIL;
        // its own alarm line has been written by then.
        ReturnOk();
        return;
    }
    const int32_t c = current_.load();
    if (c == 0) {
        SetStep(0);
        return;
    }
    current_.store(c - 1);
    StepJob& parent = jobs_[c - 1];
    // Overwrites the step stored by Push: with next 5 and failStep 9 the parent goes on at 9, with
    // failStep 0 it stays at 5.
    if (parent.failStep) parent.step.store(parent.failStep);
    if (parent.failResume) resume_.store(parent.failResume);
    if (!parent.alarmText.empty()) Alm(parent.alarmText);
}
