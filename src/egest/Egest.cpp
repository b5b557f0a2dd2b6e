#include "egest/Egest.h"

#include "common/Types.h"
#include "line/IoMap.h"
#include "line/SequencerLine.h"
#include "platform/Trace.h"

// The line controller as the sequence sees it.
using Line = line::SequencerLine;

namespace {

const FrameTexts kEgestTexts{"egester allocate with %x\r\n", "____ EGEST : Shutdown(0) ____\r\n",
                             "____ EGEST : Shutdown(delay) ____\r\n", "____ EGEST : Shutdown(scan) ____\r\n"};

int32_t OrDefault(int32_t value, int32_t fallback) { return value != 0 ? value : fallback; }

// The debug trace each step from 4 on writes first.
const char* StepTrace(int32_t step) {
    switch (step) {
    case 4: return "EGEST_04 >  GRIPPERUP.\r\n";
    case 5: return "EGEST_05 >  transfer position check.\r\n";
    case 6: return "EGEST_06 >  LADEDN.\r\n";
    case 7: return "EGEST_07 >  check leader sensor.\r\n";
    case 8: return "EGEST_08 >  lade blower option check.\r\n";
    case 9: return "EGEST_09 >  LADEBLOWERON.\r\n";
    case 10: return "EGEST_10 >  LADEBLOWEROFF.\r\n";
    case 11: return "EGEST_11 >  LADEUP.\r\n";
    case 12: return "EGEST_14 >  drop device pass or fail check\r\n";
    case 13: return "EGEST_12 >  BEGINMARKING.\r\n";
    case 14: return "EGEST_13 >  ENDMARKING.\r\n";
    case 15: return "EGEST_15 >  tube score check.\r\n";
    case 16: return "EGEST_16 >  egress sensor use - ";
    case 17: return "EGEST_17 >  Release down.\r\n";
    case 18: return "EGEST_18 >  egress overflow check\r\n";
    case 19: return "EGEST_19 >  Release blower check.\r\n";
    case 22: return "EGEST_22 >  egress capture - ";
    case 23: return "EGEST_23 >  RELEASEUP.\r\n";
    case 24: return "EGEST_24 >  inc tube score.\r\n";
    case 25: return "EGEST_25 >  move to pass position.\r\n";
    case 26: return "EGEST_26 >  pass arrival check.\r\n";
    case 27: return "EGEST_27 >  move to fail position.\r\n";
    case 28: return "EGEST_28 >  fail arrival check..\r\n";
    case 29: return "EGEST_29 >  scan lader sensor.\r\n";
    default: return nullptr;
    }
}

}  // namespace

CEgest::CEgest() : CSequencer(kEgestSubSteps, kEgestTexts) {}

CEgest::~CEgest() {
    StopThread();
    KillCapture();
}

void CEgest::LoadTimings() {
    const settings::TimingSettings t = Liner().Timings();
    const Timings d;
    dryerWork_.store(OrDefault(t.DryerWork, d.DryerWork));
    markerWork_.store(OrDefault(t.MarkerWork, d.MarkerWork));
    cylinderWork_.store(OrDefault(t.CylinderWork, d.CylinderWork));
    transferWait_.store(OrDefault(t.TransferWait, d.TransferWait));
    sliderWait_.store(OrDefault(t.SliderWait, d.SliderWait));
    zifferOpen_.store(OrDefault(t.ZifferOpen, d.ZifferOpen));
    blowerWork_.store(OrDefault(t.BlowerWork, d.BlowerWork));
    blower_.store(OrDefault(t.Blower, d.Blower));
}

CEgest::Timings CEgest::GetTimings() const {
    return {dryerWork_.load(),  markerWork_.load(), cylinderWork_.load(), transferWait_.load(),
            sliderWait_.load(), zifferOpen_.load(), blowerWork_.load(),   blower_.load()};
}

// The transfer rests at the pass side. The blower is switched off too, so that a reset
// in the middle of a blow does not leave it on.
void CEgest::RestOutputs() {
    Line& l = Liner();
    l.SetOutput(DO_GRIPPER, false);
    l.SetOutput(DO_MARKER, false);
    l.SetOutput(DO_RTRANSFER, true);
    l.SetOutput(DO_LTRANSFER, false);
    l.SetOutput(DO_RELEASE, false);
    l.SetOutput(DO_LADE, false);
    l.SetOutput(DO_SBLOWER, false);
}

int CEgest::Tube() const { return result_.load() == ZIF_PASS ? Line::kPassTube : Line::kFailTube; }

bool CEgest::Flag(uint32_t bit) { return (Liner().GetFlags() & bit) != 0; }

bool CEgest::ExecuteStep(int32_t step) {
    if (const char* trace = StepTrace(step)) platform::Trace(trace);
    Line& l = Liner();
    switch (step) {
    case 1: FindResult(); break;
    case 2: PollOrEnd(); break;
    case 4:
        l.SetOutput(DO_GRIPPER, false);
        PushDelay(zifferOpen_.load(), 5, kAlarmTimer, 4);
        break;
    case 5: TransferCheck(); break;
    case 6:
        l.SetOutput(DO_LADE, true);
        PushDelay(cylinderWork_.load(), 8, kAlarmTimer, 6);
        break;
    case 8: SetStep(Flag(OPT_SKIP_BLOWER) ? 29 : 9); break;
    case 9:
        l.SetOutput(DO_SBLOWER, true);
        PushDelay(blowerWork_.load(), 10, kAlarmLade, 8);
        break;
    case 10:
        l.SetOutput(DO_SBLOWER, false);
        SetStep(29);
        break;
    case 29: PushScan(DI_LADE, 0, sliderWait_.load(), 11, 7, 0); break;
    case 7: LadeRecheck(); break;
    case 11: LadeUp(); break;
    case 13: BeginMarking(); break;
    case 14:
        l.SetOutput(DO_MARKER, false);
        PushDelay(dryerWork_.load(), 12, kAlarmTimer, 14);
        break;
    case 12: DropCheck(); break;
    case 27: MoveToFail(); break;
    case 28:
        PushScan(DI_FAIL_SIDE, 1, transferWait_.load(), 15, kAlarmTransfer, 27, "Can not push tranfer!\r\n");
        break;
    case 15: TubeCheck(); break;
    case 16: ArmCapture(); break;
    case 17:
        retry_ = 0;
        l.SetOutput(DO_RELEASE, true);
        PushDelay(cylinderWork_.load(), 19, kAlarmTimer, 16);
        break;
    case 19: SetStep(18); break;  // no release blower is fitted
    case 18: OverflowCheck(); break;
    case 22: Capture(); break;
    case 23:
        l.SetOutput(DO_RELEASE, false);
        PushDelay(cylinderWork_.load(), 24, kAlarmTimer, 23);
        break;
    case 24: Count(); break;
    case 25: MoveToPass(); break;
    case 26:
        PushScan(DI_PASS_SIDE, 1, transferWait_.load(), 1, kAlarmTransfer, 25, "Can not pull tranfer!\r\n");
        break;
    case kAlarmTubeMissing: Alarm(12); break;
    case kAlarmTubeFull: Alarm(13); break;
    case kAlarmLade: Alarm(11); break;
    case kAlarmTimer: Alarm(9); break;
    case kAlarmTransfer: Alarm(10); break;
    case kAlarmEgress: Alarm(8); break;
    default: return false;
    }
    return true;
}

// Step 1: a result for the device in the socket starts the unloading.
void CEgest::FindResult() {
    Line& l = Liner();
    const int32_t zif = l.GetZifState();
    const bool result = zif == ZIF_PASS || zif == ZIF_FAIL || zif == ZIF_TIMEOUT;
    if (result && (l.GetInput(DI_LADE) || Flag(LF_PILOT))) {
        result_.store(zif);
        Log(zif == ZIF_PASS ? "find program zif - PASS\r\n" : "find program zif - FAIL\r\n");
        SetStep(4);
        return;
    }
    SetStep(2);
}

// Step 2: the run ends here after Cycle End or Tube End once the supply is done and the
// lade is empty; otherwise poll again in 100 ms (with fast hand-off a result ends the wait).
void CEgest::PollOrEnd() {
    if (!Liner().GetInput(DI_LADE) && Flag(LF_CYCLE_END | LF_TUBE_END) && Flag(LF_SUPPLY_DONE)) {
        Done();
        return;
    }
    PushPoll(kPollMs, 1, 0, 1);
}

void CEgest::TransferCheck() {
    Line& l = Liner();
    if (l.GetInput(DI_PASS_SIDE)) {
        l.SetOutput(DO_RTRANSFER, false);
        PushDelay(blowerWork_.load() / 2, 6, kAlarmTimer, 5);
        return;
    }
    Alm("Transfer location fail\r\n");
    SetResumeStep(5);
    SetStep(kAlarmTransfer);
}

// Step 7: the device did not leave the lade within SliderWait: blow again while the
// re-checks last (the count goes up on every visit).
void CEgest::LadeRecheck() {
    if (!Liner().GetInput(DI_LADE) || Flag(LF_PILOT)) {
        retry_ = 0;
        SetStep(11);
        return;
    }
    if (retry_++ < blower_.load()) {
        SetStep(8);
        return;
    }
    retry_ = 0;
    Alm("Can not push(lade) device!\r\n");
    SetResumeStep(7);
    SetStep(kAlarmLade);
}

// Step 11: the socket is free; the supply may feed the next device while this one is
// marked, sorted and counted.
void CEgest::LadeUp() {
    Liner().SetOutput(DO_LADE, false);
    Liner().SetZifState(ZIF_EMPTY);
    PushDelay(cylinderWork_.load() / 2, 13, kAlarmTimer, 11);
}

void CEgest::BeginMarking() {
    if (Flag(LF_PILOT) || result_.load() != ZIF_PASS || !Flag(OPT_MAKING)) {
        SetStep(12);
        return;
    }
    Liner().SetOutput(DO_MARKER, true);
    PushDelay(markerWork_.load(), 14, kAlarmTimer, 13);
}

void CEgest::CaptureInAdvance() {
    capture_.Reset();
    capture_.Set();
}

void CEgest::DropCheck() {
    if (Flag(LF_PILOT)) {
        CaptureInAdvance();
        SetStep(17);
    } else if (result_.load() == ZIF_PASS) {
        PushDelay(sliderWait_.load() / 2, 15, kAlarmTimer, 12);
    } else {
        SetStep(27);
    }
}

void CEgest::MoveToFail() {
    Line& l = Liner();
    if (l.GetInput(DI_FAIL_SIDE)) {
        SetStep(15);
        return;
    }
    l.SetOutput(DO_RTRANSFER, false);
    l.SetOutput(DO_LTRANSFER, true);
    PushDelay(cylinderWork_.load() * 2, 28, kAlarmTransfer, 27);
}

// Step 15: never drop into a full or missing tube. The text names the side the transfer
// stands at (the fail side for a failed device, which has moved before the check).
void CEgest::TubeCheck() {
    Line& l = Liner();
    const int32_t score = l.CheckTubeScore(Tube());
    if (score != Line::kTubeFull && score != Line::kTubeMissing) {
        SetStep(16);
        return;
    }
    const bool passSide = l.GetInput(DI_PASS_SIDE) != 0;
    if (score == Line::kTubeFull)
        Alm(passSide ? "Pass-tube full!.\r\n" : "Fail-tube full!.\r\n");
    else
        Alm(passSide ? "Not found Pass-tube.\r\n" : "Not found Fail-tube.\r\n");
    SetResumeStep(15);
    SetStep(score == Line::kTubeFull ? kAlarmTubeFull : kAlarmTubeMissing);
}

void CEgest::KillCapture() {
    const int id = captureInlet_.exchange(0);
    if (id) Liner().KillInlet(id, &capture_);
}

// Step 16: the egress sensor sees the device fall through a capture inlet, or, with
// option "Uncheck Egress.", the capture counts as seen in advance.
void CEgest::ArmCapture() {
    if (Flag(OPT_UNCHECK_EGRESS)) {
        platform::Trace("Uncheck.\r\n");
        CaptureInAdvance();
    } else {
        platform::Tracef("Check(%d).\r\n", captureInlet_.load());
        KillCapture();
        capture_.Reset();
        captureInlet_.store(Liner().SetInlet(DI_EGRESS, 1, &capture_));
    }
    SetStep(17);
}

// Step 18: a device still at the egress sensor is re-checked Blower times (step 19
// comes straight back), then reported as a jam.
void CEgest::OverflowCheck() {
    const bool pilot = Flag(LF_PILOT);
    if (!Liner().GetInput(DI_EGRESS) || pilot) {
        retry_ = 0;
        SetStep(pilot ? 23 : 22);
        return;
    }
    if (retry_++ < blower_.load()) {
        SetStep(19);
        return;
    }
    retry_ = 0;
    Alm("Device jam egress!\r\n");
    SetResumeStep(18);
    SetStep(kAlarmEgress);
}

// Step 22: wait for the fall of the device. A stop seen after an unsuccessful wait makes
// the next Start re-check the egress sensor; the capture inlet then stays in place, so a
// fall during the stop still counts, and the next step 16 removes it if it never fired.
void CEgest::Capture() {
    platform::Event* evs[2] = {&capture_, &Ev(EV_SHUTDOWN)};
    const int i = platform::WaitAny(evs, 2, int64_t{sliderWait_.load()} * 2);
    if (i == 1) return;  // shutdown: the worker loop ends the thread
    capture_.Reset();
    if (i == 0) {
        platform::Trace("OK.\r\n");
        captureInlet_.store(0);  // the scan removed the inlet when it fired
        SetStep(23);
        return;
    }
    platform::Trace("FAIL.\r\n");
    if (Ev(EV_STOP).IsSet()) {
        Ev(EV_STOP).Reset();
        SetResumeStep(18);
        SetStep(0);
        return;
    }
    KillCapture();
    Alm("Can not capture egress-sensor.\r\n");
    SetResumeStep(23);
    SetStep(kAlarmEgress);
}

void CEgest::Count() {
    Line& l = Liner();
    if (Flag(LF_PILOT)) {
        SetStep(2);
        return;
    }
    l.AddTubeCount(Tube());
    SetStep(l.GetInput(DI_PASS_SIDE) ? 1 : 25);
}

void CEgest::MoveToPass() {
    Line& l = Liner();
    if (l.GetInput(DI_PASS_SIDE)) {
        SetStep(1);
        return;
    }
    l.SetOutput(DO_LTRANSFER, false);
    l.SetOutput(DO_RTRANSFER, true);
    PushDelay(cylinderWork_.load() * 2, 26, kAlarmTransfer, 25);
}

void CEgest::Alarm(int voice) {
    Liner().StopWithAlarm(voice);
    SetStep(0);
}

void CEgest::Done() {
    Line& l = Liner();
    l.SetOutput(DO_GRIPPER, false);
    l.SetZifState(ZIF_EMPTY);
    l.SetFlags(LF_EGEST_DONE, true);
    GoIdle();
}
