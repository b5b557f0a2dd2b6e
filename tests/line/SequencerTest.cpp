// The sequencer frame: worker loop, job stack, delay and scan sub-steps, stop and resume,
// failures, reset and shutdown. The steps are written by each test.
#include <gtest/gtest.h>

#include "LineFixture.h"
#include "platform/Trace.h"

using namespace linetest;

namespace {
// Outlives a single test, so the tests that use it take the hook away before they read it and
// clear it at their end.
std::string g_traces;  // written under the trace channel's lock
void CollectTrace(const std::string& t) { g_traces += t; }

// The sub-step numbers come from the supply's own table, so they are compared with the supply's
// ResumeStep and IsBusy, not with the egress's.
constexpr int32_t RETURNOK = kSupplySubSteps.RETURNOK;
constexpr int32_t SCANSTART = kSupplySubSteps.SCANSTART;
constexpr int32_t RESETSTEP = kSupplySubSteps.RESETSTEP;
}  // namespace

class SequencerTest : public LineFixture {
protected:
    // SetRun is called straight from the test thread, while StartThread, StopThread and Reset go
    // through OnUi. The worker's reaction is checked after a following Advance.
    void RunSupply(bool run) { supply->SetRun(run); }
};

// The resume step is 1 after StartUp, and a run that ends through SetStep(0) leaves it at 0. Both
// values lead to step 1, so the second run visits it again.
TEST_F(SequencerTest, RunWhileIdleStartsAtStepOne) {
    setupSupply = [](ScriptSupply& s) { s.steps[1] = [](auto& q) { q.SetStep(0); }; };
    StartUp();
    EXPECT_EQ(supply->ResumeStep(), 1);
    RunSupply(true);
    Advance(1);
    EXPECT_EQ(supply->VisitsOf(1), 1);
    EXPECT_EQ(supply->ResumeStep(), 0);  // taken by the run
    RunSupply(true);
    Advance(1);
    EXPECT_EQ(supply->VisitsOf(1), 2);  // resume step 0 also means step 1
    int rc = -1;
    OnUi([&] { rc = supply->StartThread(); });
    EXPECT_EQ(rc, 0);  // a worker exists already
}

// The stop comes 100 ms into a 300 ms delay. The resume step becomes RETURNOK, which stands for a
// delay that has already succeeded: the next run goes straight to step 2, and the remaining 200 ms
// are not waited for.
TEST_F(SequencerTest, StopDuringADelayThenRunContinuesAfterTheDelayAtOnce) {
    setupSupply = [](ScriptSupply& s) {
        s.steps[1] = [](auto& q) { q.PushDelay(300, 2, 0, 0); };
        s.steps[2] = [](auto& q) { q.SetStep(0); };
    };
    StartUp();
    RunSupply(true);
    Advance(100);
    EXPECT_EQ(supply->Current(), 1);
    RunSupply(false);
    Advance(1);
    EXPECT_EQ(supply->IsBusy(), 0);
    EXPECT_EQ(supply->ResumeStep(), RETURNOK);
    // Far longer than the rest of the delay, to show that a stopped sequence does not move on by
    // itself.
    Advance(5000);
    EXPECT_EQ(supply->VisitsOf(2), 0);
    const uint32_t t = Now();
    RunSupply(true);
    Advance(1);
    EXPECT_EQ(supply->VisitsOf(2), 1);
    // Equal to t although Advance(1) has moved the clock on: the worker reaches step 2 before
    // simulated time leaves t.
    EXPECT_EQ(supply->LastVisit(2), t);
    EXPECT_EQ(supply->Current(), 0);
}

// Unlike a delay, a stopped scan resumes at SCANSTART and is done again from its beginning.
// Stopped after 1000 ms of 3000, it would fail at t + 2000 if it kept its remaining time; the
// check after 2999 ms rules that out.
TEST_F(SequencerTest, StopDuringAScanStartsAFreshTimeOutAtTheNextRun) {
    setupSupply = [](ScriptSupply& s) {
        s.steps[1] = [](auto& q) { q.PushScan(DI_LADE, 1, 3000, 2, 3, 0); };
        s.steps[2] = [](auto& q) { q.SetStep(0); };
        s.steps[3] = [](auto& q) { q.SetStep(0); };
    };
    StartUp();
    RunSupply(true);
    Advance(1000);
    RunSupply(false);
    Advance(1);
    EXPECT_EQ(supply->IsBusy(), 0);
    EXPECT_EQ(supply->ResumeStep(), SCANSTART);
    platform::Event probe;
    EXPECT_EQ(liner->SetInlet(DI_QUEUE, 1, &probe), 1);  // the watch's entry was removed
    // Takes the probe out again, so that the resumed scan does not share the inlets with it.
    liner->KillInlet(1);
    Advance(10000);
    const uint32_t t = Now();
    RunSupply(true);
    Advance(2999);
    EXPECT_EQ(supply->VisitsOf(3), 0);
    Advance(2);
    EXPECT_EQ(supply->VisitsOf(3), 1);  // a new 3000 ms time-out
    EXPECT_EQ(supply->LastVisit(3), t + 3000);
    EXPECT_EQ(supply->VisitsOf(2), 0);
}

// The input becomes active while the sequence is stopped, so no change is left to wait for after
// the resume. Step 2 is reached at t itself, which shows that the scan looks at the present state
// when it starts.
TEST_F(SequencerTest, ResumedScanSucceedsAtOnceWhenTheInputIsThere) {
    setupSupply = [](ScriptSupply& s) {
        s.steps[1] = [](auto& q) { q.PushScan(DI_LADE, 1, 3000, 2, 3, 0); };
        s.steps[2] = [](auto& q) { q.SetStep(0); };
        s.steps[3] = [](auto& q) { q.SetStep(0); };
    };
    StartUp();
    RunSupply(true);
    Advance(500);
    RunSupply(false);
    Advance(1);
    card.SetInputActive(DI_LADE, true);
    // Leaves the input time to settle before the run; a change takes some scans to be seen.
    Advance(100);
    const uint32_t t = Now();
    RunSupply(true);
    Advance(1);
    EXPECT_EQ(supply->VisitsOf(2), 1);
    EXPECT_EQ(supply->LastVisit(2), t);
}

TEST_F(SequencerTest, ScanReachesItsInputThroughAnInlet) {
    setupSupply = [](ScriptSupply& s) {
        s.steps[1] = [](auto& q) { q.PushScan(DI_EGRESS, 1, 3000, 2, 3, 0); };
        s.steps[2] = [](auto& q) { q.SetStep(0); };
        s.steps[3] = [](auto& q) { q.SetStep(0); };
    };
    StartUp();
    RunSupply(true);
    Advance(700);
    card.SetInputActive(DI_EGRESS, true);
    const uint32_t t = Now();
    Advance(10);
    EXPECT_EQ(supply->VisitsOf(2), 1);
    EXPECT_EQ(supply->LastVisit(2), t + 6);  // seen once settled (5 scans after the change)
    // Passes the moment 3000 ms after the start of the scan, when a timer still running would have
    // led to step 3.
    Advance(5000);
    EXPECT_EQ(supply->VisitsOf(3), 0);  // the time-out timer was stopped
}

// With LF_PILOT set, the time-out at t + 500 leads to the continue step 2 instead of the fail step
// 3, and the scan's text is not logged.
TEST_F(SequencerTest, ScanTimeOutInPilotModeCountsAsSuccess) {
    setupSupply = [](ScriptSupply& s) {
        s.steps[1] = [](auto& q) { q.PushScan(DI_QUEUE, 1, 500, 2, 3, 0, "never\r\n"); };
        s.steps[2] = [](auto& q) { q.SetStep(0); };
        s.steps[3] = [](auto& q) { q.SetStep(0); };
    };
    StartUp();
    liner->SetFlags(LF_PILOT, true);
    // Drops what start-up logged, so that the empty log at the end speaks for the scan alone.
    host.ClearRecords();
    const uint32_t t = Now();
    RunSupply(true);
    Advance(600);
    EXPECT_EQ(supply->VisitsOf(2), 1);
    EXPECT_EQ(supply->LastVisit(2), t + 500);
    EXPECT_EQ(supply->VisitsOf(3), 0);
    EXPECT_EQ(host.LogText(), "");
}

TEST_F(SequencerTest, FailedSubStepTakesFailStepFailResumeAndAlarmText) {
    setupSupply = [](ScriptSupply& s) {
        s.steps[1] = [](auto& q) {
            // A value that differs from the scan's fail resume step, 1. Finding 1 at the end
            // proves that the failure overwrote the 7.
            q.SetResumeStep(7);
            q.PushScan(DI_QUEUE, 1, 3000, 4, 25, 1, "Not found device at queue-sensor.\r\n");
        };
        s.steps[4] = [](auto& q) { q.SetStep(0); };
        s.steps[25] = [](auto& q) { q.SetStep(0); };  // an alarm step
    };
    StartUp();
    host.ClearRecords();
    RunSupply(true);
    Advance(3001);
    EXPECT_EQ(supply->VisitsOf(25), 1);
    EXPECT_EQ(supply->VisitsOf(4), 0);
    const auto lines = host.LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, "ALM > Not found device at queue-sensor.\r\n");
    EXPECT_EQ(lines[0].second, LOG_ALARM);
    EXPECT_EQ(supply->ResumeStep(), 1);
    EXPECT_EQ(supply->IsBusy(), 0);
    RunSupply(true);
    Advance(1);
    EXPECT_EQ(supply->VisitsOf(1), 2);  // the next run starts at step 1
}

// A fail step of 0 means there is none: after the 100 ms time-out the sequence goes on at step 4
// as if the scan had succeeded. No text was given, so nothing is logged.
TEST_F(SequencerTest, FailWithoutFailStepKeepsTheContinueStep) {
    setupSupply = [](ScriptSupply& s) {
        s.steps[1] = [](auto& q) { q.PushScan(DI_QUEUE, 1, 100, 4, 0, 0); };
        s.steps[4] = [](auto& q) { q.SetStep(0); };
    };
    StartUp();
    host.ClearRecords();
    RunSupply(true);
    Advance(101);
    EXPECT_EQ(supply->VisitsOf(4), 1);
    EXPECT_EQ(host.LogText(), "");
}

// Reset on a busy sequence just marks it with RESETSTEP; the rest state is entered by the worker
// when its wait returns. Here that is 1000 ms after the start, and the reset takes the place of
// step 2.
TEST_F(SequencerTest, ResetOfABusySequenceIsCarriedOutWhenItsWaitEnds) {
    setupSupply = [](ScriptSupply& s) {
        s.steps[1] = [](auto& q) { q.PushDelay(1000, 2, 0, 0); };
        s.steps[2] = [](auto& q) { q.SetStep(0); };
    };
    StartUp();
    // Taken after StartUp as a base, so that the test does not depend on how often start-up itself
    // enters the rest state.
    const int rests = supply->restCount.load();
    RunSupply(true);
    Advance(100);
    OnUi([&] { supply->Reset(); });
    EXPECT_EQ(supply->IsBusy(), RESETSTEP);
    EXPECT_EQ(supply->restCount.load(), rests);
    Advance(1000);  // the delay ends by its timer: the reset still happens
    EXPECT_EQ(supply->VisitsOf(2), 0);
    EXPECT_EQ(supply->IsBusy(), 0);
    EXPECT_EQ(supply->Current(), 0);
    EXPECT_EQ(supply->ResumeStep(), 1);
    EXPECT_EQ(supply->restCount.load(), rests + 1);
    OnUi([&] { supply->Reset(); });  // idle: at once
    EXPECT_EQ(supply->restCount.load(), rests + 2);
}

// Step 12 has no script. The sequence ends as with step 0, but the resume step is back at 1 rather
// than left at 0.
TEST_F(SequencerTest, UnknownStepMakesTheSequenceIdle) {
    setupSupply = [](ScriptSupply& s) { s.steps[1] = [](auto& q) { q.SetStep(12); }; };
    StartUp();
    RunSupply(true);
    Advance(1);
    EXPECT_EQ(supply->IsBusy(), 0);
    EXPECT_EQ(supply->ResumeStep(), 1);
}

// Both waits last 60 s while the clock moves by about 200 ms in all, so StopThread has to break
// them off. The trace text tells which wait was interrupted.
TEST_F(SequencerTest, ShutdownDuringDelayAndScanEndsTheWorker) {
    setupEgress = [](ScriptEgest& e) {
        e.steps[1] = [](auto& q) { q.PushScan(DI_QUEUE, 1, 60000, 2, 0, 0); };
        e.steps[2] = [](auto& q) { q.PushDelay(60000, 3, 0, 0); };
        e.steps[3] = [](auto& q) { q.SetStep(0); };
    };
    StartUp();
    platform::TraceSetHook(CollectTrace);
    egress->SetRun(true);
    Advance(100);
    OnUi([&] { egress->StopThread(); });
    {
        // the scan's inlet is gone with it
        platform::Event probe;
        EXPECT_EQ(liner->SetInlet(DI_LADE, 1, &probe), 1);
        // The probe is local to this block, so its entry has to go before the block ends.
        liner->KillInlet(1);
    }
    OnUi([&] { EXPECT_EQ(egress->StartThread(), 1); });
    // Active and settled before the run, so that the new worker passes the scan at once and the
    // second StopThread meets it in the delay.
    card.SetInputActive(DI_QUEUE, true);
    Advance(10);
    egress->SetRun(true);
    Advance(100);
    EXPECT_EQ(egress->VisitsOf(2), 1);  // now in the 60 s delay
    OnUi([&] { egress->StopThread(); });
    platform::TraceSetHook(nullptr);
    EXPECT_NE(g_traces.find("____ EGEST : Shutdown(scan) ____\r\n"), std::string::npos);
    EXPECT_NE(g_traces.find("____ EGEST : Shutdown(delay) ____\r\n"), std::string::npos);
    EXPECT_NE(host.LogText().find("LOG > egester allocate with "), std::string::npos);
    g_traces.clear();
}

// Without a run there is no wait to name, and the two sequencers word their shutdown differently:
// the egress adds (0), the supply adds nothing.
TEST_F(SequencerTest, IdleShutdownTraces) {
    StartUp();
    platform::TraceSetHook(CollectTrace);
    OnUi([&] {
        supply->StopThread();
        egress->StopThread();
    });
    platform::TraceSetHook(nullptr);
    EXPECT_NE(g_traces.find("____ SUPPLY : Shutdown ____\r\n"), std::string::npos);
    EXPECT_NE(g_traces.find("____ EGEST : Shutdown(0) ____\r\n"), std::string::npos);
    g_traces.clear();
}

TEST_F(SequencerTest, LinesGoToTheConsoleLogWithTheirTags) {
    StartUp();
    host.ClearRecords();
    supply->Log("find program zif - PASS\r\n");
    supply->Err("e\r\n");
    supply->Alm("Device jam egress!\r\n");
    // Output passes text and level on as given, while Log, Err and Alm put their own tag in front
    // and choose the level themselves.
    supply->Output("OK\r\n", LOG_NOTIFY);
    const auto lines = host.LogLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::make_pair(std::string("LOG > find program zif - PASS\r\n"), LOG_NOTIFY));
    EXPECT_EQ(lines[1], std::make_pair(std::string("ERR > e\r\n"), LOG_ERROR));
    EXPECT_EQ(lines[2], std::make_pair(std::string("ALM > Device jam egress!\r\n"), LOG_ALARM));
    EXPECT_EQ(lines[3], std::make_pair(std::string("OK\r\n"), LOG_NOTIFY));
}
