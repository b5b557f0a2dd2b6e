#include "supply/Supply.h"

#include <cstdio>

#include "common/Types.h"
#include "line/IoMap.h"
#include "line/SequencerLine.h"
#include "platform/Clock.h"
#include "platform/Trace.h"

// The line controller as the sequence sees it.
using Line = line::SequencerLine;

namespace {

const FrameTexts kSupplyTexts{"supplier allocate with %x\r\n", "____ SUPPLY : Shutdown ____\r\n", "", ""};

int32_t OrDefault(int32_t value, int32_t fallback) { return value != 0 ? value : fallback; }

}  // namespace

CSupply::CSupply() : CSequencer(kSupplySubSteps, kSupplyTexts) {}

CSupply::~CSupply() { StopThread(); }

void CSupply::LoadTimings() {
    const settings::TimingSettings t = Liner().Timings();
    const Timings d;
    cylinderWork_.store(OrDefault(t.CylinderWork, d.CylinderWork));
    sliderWork_.store(OrDefault(t.SliderWork, d.SliderWork));
    zifferClose_.store(OrDefault(t.ZifferClose, d.ZifferClose));
    inputWait_.store(OrDefault(t.InputWait, d.InputWait));
    sliderWait_.store(OrDefault(t.SliderWait, d.SliderWait));
    repeat_.store(OrDefault(t.Repeat, d.Repeat));
}

CSupply::Timings CSupply::GetTimings() const {
    return {cylinderWork_.load(), sliderWork_.load(), zifferClose_.load(),
            inputWait_.load(),    sliderWait_.load(), repeat_.load()};
}

void CSupply::LoadProjectEvent(bool ok) {
    platform::Tracef("SUPPLY  >> Load project event - %s\r\n", ok ? "OK" : "ERROR");
    (ok ? loadOk_ : loadError_).Set();
}

void CSupply::ResetExtraEvents() {
    loadOk_.Reset();
    loadError_.Reset();
}

void CSupply::RestOutputs() {
    Liner().SetOutput(DO_VIBRATOR, false);
    Liner().SetOutput(DO_SLIDER, false);
}

bool CSupply::Flag(uint32_t bit) { return (Liner().GetFlags() & bit) != 0; }

bool CSupply::ExecuteStep(int32_t step) {
    Line& l = Liner();
    switch (step) {
    case 1: LookAtStop(); break;
    case 2: QueueOption(); break;
    case 3:  // a device must come to the queue sensor within InputWait
        PushScan(DI_QUEUE, 1, inputWait_.load(), 4, kAlarmQueue, 1, "Not found device at queue-sensor.\r\n");
        break;
    case 4:
        retry_ = 0;
        SetStep(5);
        break;
    case 5: LadeCheck(); break;
    case 6: LoadProject(); break;
    case 7: FeedAttempt(); break;
    case 8:
        if (Flag(OPT_VIBRATOR)) l.SetOutput(DO_VIBRATOR, true);
        l.SetOutput(DO_SLIDER, true);
        PushDelay(sliderWork_.load(), 9, kAlarmTimer, 8, "Can not push slider.\r\n");
        break;
    case 9:
        l.SetOutput(DO_SLIDER, false);
        l.SetOutput(DO_VIBRATOR, false);
        PushDelay(sliderWork_.load() / 2, 10, kAlarmTimer, 9, "Can not pull slider.\r\n");
        break;
    case 10:
        if (Flag(LF_PILOT) || l.GetInput(DI_LADE))
            SetStep(11);
        else  // a device that does not arrive goes back to step 7 for another attempt
            PushScan(DI_LADE, 1, sliderWait_.load(), 11, 7, 0);
        break;
    case 11: Grip(); break;
    case 12: Insert(); break;
    case kAlarmTimer: Alarm(5); break;
    case kAlarmQueue: Alarm(1); break;
    case kAlarmLade: Alarm(4); break;
    case kAlarmProject: Alarm(3); break;
    default: return false;
    }
    return true;
}

// Step 1: the only place where the supply looks at a stop outside its waits. The look
// comes every 250 ms; with fast hand-off the socket freed by the egress brings it at once.
void CSupply::LookAtStop() {
    platform::Event* evs[3] = {&Ev(EV_SHUTDOWN), &Ev(EV_STOP), &Ev(EV_SPARE)};
    const int i = platform::WaitAny(evs, 3, kLookMs);
    if (i == 0) return;  // the worker loop sees the shutdown event and ends
    if (i == 1) {
        Ev(EV_STOP).Reset();
        SetResumeStep(1);
        SetStep(0);
        return;
    }
    if (i == 2) Ev(EV_SPARE).Reset();
    Line& l = Liner();
    if (Flag(LF_PILOT)) {
        SetStep(4);
    } else if (l.GetInput(DI_QUEUE)) {
        if (QueueAlarmRaised()) {
            EndQueueAlarm();
            PushDelay(cylinderWork_.load(), 4, kAlarmQueue, 1);
        } else {
            SetStep(4);
        }
    } else if (Flag(LF_CYCLE_END | LF_TUBE_END)) {
        EndQueueAlarm();
        SetStep(4);
    } else {
        SetStep(2);
    }
}

// Step 2: with option "Alarm queuess." an empty queue raises the queue alarm (once)
// without stopping; otherwise step 3 waits for a device.
void CSupply::QueueOption() {
    if (!Flag(OPT_ALARM_QUEUE)) {
        SetStep(3);
        return;
    }
    if (!QueueAlarmRaised()) {
        Liner().QueueEmptyAlarm();
        queueAlarm_.store(1);
    }
    SetStep(4);
}

void CSupply::EndQueueAlarm() {
    if (!QueueAlarmRaised()) return;
    Liner().ClearQueueAlarm();
    queueAlarm_.store(0);
}

// Step 5: a device already at the lade is gripped at once when the socket is free; else
// feed only while the egress sequence has given the socket back (gripper and lade off).
void CSupply::LadeCheck() {
    Line& l = Liner();
    if (l.GetInput(DI_LADE)) {
        retry_ = 0;
        SetStep(l.GetZifState() == ZIF_EMPTY ? 11 : 1);
        return;
    }
    const bool free = !l.ReadOutput(DO_GRIPPER) && !l.ReadOutput(DO_LADE) && l.GetZifState() == ZIF_EMPTY;
    SetStep(Flag(LF_CYCLE_END) || free ? 6 : 1);
}

// Step 6: the console loads the next work file into the programmer.
void CSupply::LoadProject() {
    if (Flag(OPT_SKIP_PROGRAM | LF_PILOT | LF_CYCLE_END)) {
        SetStep(7);
        return;
    }
    platform::Trace("SUPPLY  >>  LOADPROJECT --------\r\n");
    const int64_t start = platform::NowUs();
    // An answer left from an earlier request must not count for this one.
    loadOk_.Reset();
    loadError_.Reset();
    Liner().RequestProjectLoad();
    platform::Event* evs[3] = {&loadOk_, &loadError_, &Ev(EV_SHUTDOWN)};
    const int i = platform::WaitAny(evs, 3, kLoadWaitMs);
    const double secs = static_cast<double>(platform::NowUs() - start) / 1e6;
    switch (i) {
    case 0:
        loadOk_.Reset();
        platform::Tracef("SUPPLY  >> LOADPROJECT < Event : Success > - %.2f\r\n", secs);
        PushDelay(sliderWait_.load(), 7, kAlarmProject, 6, "supply - delay timer error.\r\n");
        return;
    case 1:
        loadError_.Reset();
        platform::Tracef("SUPPLY  >> LOADPROJECT < Event : Error > - %.2f\r\n", secs);
        if (++retry_ > repeat_.load()) {
            Alm("Load project Timeover.\r\n");
            SetResumeStep(6);
            SetStep(kAlarmProject);
            retry_ = 0;
        }  // otherwise step 6 again: a new load request
        return;
    case 2:
        return;  // shutdown: the worker loop ends the thread
    case platform::kWaitTimeout:
        Alm("Load project Time over.\r\n");
        break;
    default:
        Alm("Load project error.\r\n");
        break;
    }
    SetResumeStep(6);
    SetStep(kAlarmProject);
}

// Step 7: another feed attempt while the count allows (it goes up on every visit; project
// load retries have used part of it).
void CSupply::FeedAttempt() {
    Line& l = Liner();
    if (Flag(LF_CYCLE_END)) {
        Done();
        return;
    }
    if (retry_++ < repeat_.load()) {
        SetStep(8);
        return;
    }
    retry_ = 0;
    if (!l.GetInput(DI_QUEUE) && Flag(LF_TUBE_END)) {
        Done();
        return;
    }
    Alm("Not found device at lade-sensor.\r\n");
    SetResumeStep(10);
    SetStep(kAlarmLade);
}

void CSupply::Grip() {
    Liner().SetOutput(DO_GRIPPER, true);
    PushDelay(zifferClose_.load(), 12, kAlarmTimer, 11, "Can not push gripper\r\n");
}

// Step 12: the socket goes to the console. A second device already at the ingress with
// option "Check Overflow Zif" (and a real programming run) fails the device instead.
void CSupply::Insert() {
    Line& l = Liner();
    if (l.GetInput(DI_INGRESS) && Flag(OPT_CHECK_OVERFLOW) && !Flag(OPT_SKIP_PROGRAM))
        l.ReportDeviceOverflow();
    else
        l.SetZifState(ZIF_INSERTED);
    SetStep(1);
}

void CSupply::Alarm(int voice) {
    Liner().StopWithAlarm(voice);
    SetStep(0);
}

void CSupply::Done() {
    Liner().SetFlags(LF_SUPPLY_DONE, true);
    GoIdle();
    retry_ = 0;
}
