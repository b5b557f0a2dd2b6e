#include "line/Liner.h"

#include <cstring>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "common/MessageData.h"
#include "common/Messages.h"
#include "line/InputScan.h"
#include "line/IoTrace.h"
#include "platform/Clock.h"
#include "platform/ClockScale.h"
#include "platform/PeriodicWait.h"
#include "platform/TimerService.h"
#include "platform/Trace.h"
#include "settings/Keys.h"

namespace {

std::string Hex(const char* fmt, uintptr_t v) {
    char text[96];
    std::snprintf(text, sizeof text, fmt, static_cast<unsigned>(v));
    return text;
}

unsigned HandleOf(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

CLiner::CLiner(CLinerHost& console, std::unique_ptr<drivers::CIoDriver> driver,
               std::unique_ptr<CVoicePlayer> player)
    : console_(console),
      card_(driver ? std::move(driver) : drivers::CreateIoDriver(drivers::kDefaultIoDriver), *this),
      voice_(std::move(player)),
      window_(*this) {}

CLiner::~CLiner() {
    DestroyWindow();
    // Threads first: the scan thread and the voice thread.
    if (scanThread_.Running()) {
        scanStop_.store(true, std::memory_order_release);
        scanEvents_[SCAN_SHUTDOWN].Set();
    }
    scanThread_.Join();
    scanSender_.Stop();  // a Start it is sending is handled first
    voice_.StopThread();
    for (auto& e : scanEvents_) e.Reset();
    voice_.ResetEvents();
    // Timers, then the sequencers (each stops its own thread), then the card.
    if (intervalId_) platform::timers::Stop(intervalId_);
    intervalId_ = 0;
    {
        std::lock_guard<std::mutex> lk(oneShotLock_);
        if (lastOneShot_) platform::timers::Stop(lastOneShot_);
        lastOneShot_ = 0;
    }
    supply_.reset();
    egress_.reset();
    card_.Close();
}

void CLiner::SetSequencerFactories(SupplyFactory supply, EgestFactory egress) {
    if (supply) supplyFactory_ = std::move(supply);
    if (egress) egressFactory_ = std::move(egress);
}

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

int CLiner::Open() {
    for (auto& e : scanEvents_) e.Reset();
    voice_.ResetEvents();

    if (!card_.OpenCard()) return 0;
    card_.RestState();

    Log("start timer.\r\n");
    uint32_t minMs = 0, maxMs = 0;
    if (!platform::timers::GetResolutionRange(minMs, maxMs)) {
        Err("can not open timer!\r\n");
        return 0;
    }
    resolution_ = std::min(std::max(1u, minMs), maxMs);

    voice_.LoadVoiceMapINI(programFolder_, settings::keys::VoiceFolder.Read());

    supply_ = supplyFactory_ ? supplyFactory_() : nullptr;
    if (supply_) supply_->Init(this);
    if (!supply_ || !supply_->StartThread()) {
        Err("can not start supplier!\r\n");
        return 0;
    }
    egress_ = egressFactory_ ? egressFactory_() : nullptr;
    if (egress_) egress_->Init(this);
    if (!egress_ || !egress_->StartThread()) {
        Err("can not start egester!\r\n");
        return 0;
    }
    DistributeTimings();

    if (platform::UiQueue* q = platform::UiQueue::Current()) {
        q->SetTimer(&window_, msg::PACE_TIMER, kPaceMs);
        paceRunning_ = true;
    }
    pacing_ = kPaceTicks;
    return 1;
}

int CLiner::StartTask() {
    for (auto& e : scanEvents_) e.Reset();
    voice_.ResetEvents();
    if (!voice_.HasThread() && voice_.StartThread())
        Log(Hex("task inferface open at %x\r\n", voice_.ThreadHandle()));
    if (scanThread_.Running()) return 0;
    scanThread_.Join();  // one that ended by itself
    if (!scanSender_.Running()) scanSender_.Start("scan-sender");
    scanStop_.store(false);
    scanThread_.Start([this] { ScanThread(); }, platform::Priority::Highest, "scan");
    Log(Hex("task inferface open at %x\r\n", scanThread_.Handle()));
    if (!priorityLogged_) {
        // Once: whether this PC lets the 1 ms scan run at real-time priority (the rtprio
        // limit of the operator's group) is the first thing to check on a new line PC.
        priorityLogged_ = true;
        const int want = platform::Thread::HighPriorityValue();
        if (scanThread_.GotHighPriority())
            Log("scan thread: real-time priority " + std::to_string(want) + " (SCHED_FIFO)\r\n");
        else
            Log("scan thread: normal priority, real-time priority " + std::to_string(want) + " refused (" +
                std::strerror(scanThread_.PriorityError()) + ")\r\n");
    }
    if (!StartInterval(1, scanEvents_[SCAN_TICK])) {
        Err("can not run interval timer!\r\n");
        return 0;
    }
    return 1;
}

void CLiner::DestroyWindow() {
    if (paceRunning_) {
        if (platform::UiQueue* q = platform::UiQueue::Current()) q->KillTimer(&window_, msg::PACE_TIMER);
        paceRunning_ = false;
        card_.AllOutputsOff();
        platform::Trace("==== CLiner : Destroy windows ====\r\n");
    }
}

namespace {
// The scan's word to the line controller's own window about the input reads.
constexpr uint32_t kInputsLostMsg = msg::WM_USER + 0x7A0;
constexpr uint32_t kInputsBackMsg = msg::WM_USER + 0x7A1;
// A read that fails now and then leaves the image a scan old; 20 scans in a row (the time
// a switch must be held) mean the card no longer tells the line what the machine does.
constexpr int kLostAfterScans = 20;
}  // namespace

intptr_t CLiner::CWindow::OnMessage(const platform::Message& m) {
    if (m.id == msg::WM_TIMER && m.wParam == msg::PACE_TIMER)
        liner_.OnPaceTimer();
    else if (m.id == msg::WMU_LINER_RESET)
        liner_.initCountdown_.store(kInitTicks);
    else if (m.id == kInputsLostMsg)
        liner_.OnInputsLost();
    else if (m.id == kInputsBackMsg)
        liner_.OnInputsBack();
    return 0;
}

void CLiner::WatchInputReads(const line::TickResult& r) {
    const int failed = failedScans_.load(std::memory_order_relaxed);
    if (r.failed) {
        if (failed < kLostAfterScans) {
            failedScans_.store(failed + 1, std::memory_order_relaxed);
            if (failed + 1 == kLostAfterScans) Post(&window_, kInputsLostMsg);
        }
    } else if (failed > 0) {
        if (failed >= kLostAfterScans) Post(&window_, kInputsBackMsg);
        failedScans_.store(0, std::memory_order_relaxed);
    }
}

void CLiner::OnInputsLost() {
    inputsLost_.store(true);
    Err(card_.ReadErrorText());
    if (AnyBusy()) {
        Alm("Inputs of the I/O card cannot be read: the line stops.\r\n");
        StopWithAlarm(0);
    } else {
        Alm("Inputs of the I/O card cannot be read.\r\n");
    }
}

void CLiner::OnInputsBack() {
    inputsLost_.store(false);
    Log("Inputs of the I/O card are read again.\r\n");
}

// ---------------------------------------------------------------------------------------
// Fast hand-off between the console and the sequences

void CLiner::SetZifState(int32_t state) {
    if (state == ZIF_INSERTED) Notify(CLineObserver::Event::Inserted);
    else if (state == ZIF_EMPTY) Notify(CLineObserver::Event::SocketFree);
    console_.SetZifState(state);
    SocketStateChanged(state);
}

void CLiner::SocketStateChanged(int32_t state) {
    if (!(flags_.load() & OPT_FAST_HANDOFF)) return;
    if (state == ZIF_EMPTY && supply_) supply_->HandOff();
    if ((state & ZIF_RESULT_MASK) && egress_) egress_->HandOff();
}

// ---------------------------------------------------------------------------------------
// Scan thread

void CLiner::ScanThread() {
    if (platform::SimClock::Active())
        ScanOnEvents();
    else
        ScanOnOwnWait();
    platform::Trace("____ LINER : Shutdown ____\r\n");
}

// Simulated time: the scan waits on its periodic event with the others, so that the
// simulated clock moves it.
void CLiner::ScanOnEvents() {
    line::ScanState s;
    platform::Event* evs[kScanEvents];
    for (int i = 0; i < kScanEvents; ++i) evs[i] = &scanEvents_[i];
    static constexpr int kFireEvent[3] = {SCAN_RUN, SCAN_EMER, SCAN_INPUT_HOME};
    // On the simulated clock the ticks that would only count down (or, settled, do
    // nothing) while the inputs stay the same are passed; not a tick whose outputs or
    // steps the flight recorder would keep. While reads fail, every tick counts towards the
    // loss or its end.
    scanEvents_[SCAN_TICK].SetIdleCheck(
        [this, &s]() -> int64_t {
            if (failedScans_.load() > 0) return 0;
            const int64_t quiet = line::QuietTicksNow(card_, s);
            if (quiet > 0 && RecorderWouldKeep(s.lastRaw)) return 0;
            return quiet;
        },
        [&s](int64_t n) { line::PassQuietTicks(s, n); });
    auto tick = [this, &s] {
        const line::TickResult r = line::ScanOnce(card_, s, inlets_);
        RecordTick(r);
        WatchInputReads(r);
        for (int d = 0; d < 3; ++d)
            if (r.fired & (1u << d)) scanEvents_[kFireEvent[d]].Set();
    };
    // The clock may do the tick itself while this thread waits (no hand-off to it and
    // back); a fired switch then wakes it.
    scanEvents_[SCAN_TICK].SetTickWork(tick);
    for (;;) {
        const int i = platform::WaitAny(evs, kScanEvents);
        if (i < 0) continue;
        scanEvents_[i].Reset();
        if (i == SCAN_SHUTDOWN) {
            scanEvents_[SCAN_TICK].SetTickWork(nullptr);
            scanEvents_[SCAN_TICK].SetIdleCheck(nullptr);
            return;
        }
        if (i == SCAN_TICK)
            tick();
        else
            OnScanEvent(i);
    }
}

// Real time: absolute-time sleeps of its own, no lock or timer thread on the way; a fired
// switch is handled right after its tick, in the order of the event indexes.
void CLiner::ScanOnOwnWait() {
    line::ScanState s;
    platform::PeriodicWait wait(int64_t{resolution_ ? resolution_ : 1} * 1000);
    wait.Restart();
    static constexpr int kFireEvent[3] = {SCAN_RUN, SCAN_EMER, SCAN_INPUT_HOME};
    // Under the faster clock a tick lasts a few microseconds of real time, less than a
    // wake-up is late: one wake-up scans the ticks it stands for and those missed (up to a
    // real millisecond's worth), so that the scan's counts still count program
    // milliseconds. In real time a late wake-up is one longer tick.
    const int64_t perWait = wait.TicksPerWait();
    const int64_t missedMax = platform::ClockScale() > 1 ? std::max<int64_t>(1, 1000000 / wait.RealPeriodNs()) : 0;
    for (;;) {
        const int64_t lateNs = wait.Wait();
        if (scanStop_.load(std::memory_order_acquire)) return;
        if (platform::LatenessHistogram* h = scanLateness_.load(std::memory_order_relaxed)) h->AddNs(lateNs);
        const int64_t ticks = perWait * (1 + std::min(missedMax, lateNs / wait.RealPeriodNs()));
        for (int64_t k = 0; k < ticks; ++k) {
            const line::TickResult r = line::ScanOnce(card_, s, inlets_);
            RecordTick(r);
            WatchInputReads(r);
            for (int d = 2; d >= 0; --d)
                if (r.fired & (1u << d)) OnScanEvent(kFireEvent[d]);
        }
    }
}

// The flight recorder keeps the tick when something changed (it never allocates).
void CLiner::RecordTick(const line::TickResult& r) {
    recorder_.Sample(platform::NowMs(), r.raw, card_.OutputWord(), SupplyStep(), EgressStep());
}

int32_t CLiner::SupplyStep() const { return supply_ ? supply_->IsBusy() : 0; }
int32_t CLiner::EgressStep() const { return egress_ ? egress_->IsBusy() : 0; }

bool CLiner::RecorderWouldKeep(const uint8_t raw[2]) {
    return recorder_.WouldStore(raw, card_.OutputWord(), SupplyStep(), EgressStep());
}

void CLiner::OnScanEvent(int i) {
    switch (i) {
    case SCAN_INPUT_HOME:
        Post(console_.MessageTarget(), msg::WM_COMMAND, msg::IDC_INPUT_HOME);
        break;
    case SCAN_EMER:
        if (GetInput(DI_EMER))
            Post(console_.EmergencyButton(), msg::BM_CLICK);
        else
            Post(console_.EmergencyButton(), msg::BM_SETCHECK, msg::BST_UNCHECKED);
        break;
    case SCAN_RUN:
        // Sent, but not by the scan: the console may keep a Start for as long as its
        // pilot-mode question stays open. A press while it still handles the last one is
        // let go, so that the console is never asked to start twice for one answer.
        if (!scanSender_.Busy()) scanSender_.Queue(console_.MessageTarget(), msg::WM_COMMAND, msg::IDC_START);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// PACE_TIMER

void CLiner::OnPaceTimer() {
    int c = initCountdown_.load();
    if (c > 0) {
        initCountdown_.store(--c);
        if (c == 0) {
            Initialize();
            state_.store(LINE_READY);
            Post(console_.MessageTarget(), msg::WMU_LINER_READY);
        }
    }
    WatchTubePresence();
    WatchTubeOverflow();
    if (--pacing_ <= 0) {
        pacing_ = kPaceTicks;
        Pace();
    }
}

void CLiner::Pace() {
    if (const uint8_t b = blink_.load()) {
        const uint8_t l = static_cast<uint8_t>(lamp_.fetch_xor(b) ^ b);
        SetOutput(DO_LAMP2, l & 2);
        SetOutput(DO_LAMP1, l & 1);
    }
    bool change = false;
    bool phase = false;
    {
        std::lock_guard<std::mutex> lk(buzzerLock_);
        if (beepsLeft_ > 0) {
            buzzerPhase_ ^= 1;
            if (buzzerPhase_ == 0) --beepsLeft_;
            change = true;
            phase = buzzerPhase_ != 0;
        }
    }
    if (change) SetOutput(DO_BUZZER, phase);
}

// ---------------------------------------------------------------------------------------
// Initialisation and timings

void CLiner::Initialize() {
    Log("Zorvex v1.2 - 2008/02/20");
    Log("\r\n");
    Log("Initialize. just wait...");
    if (supply_) supply_->Reset();
    if (egress_) egress_->Reset();
    SetBuzzer(0, false);
    SetLampMode(0);
    state_.store(LINE_READY);
    flags_.fetch_and(~(LF_RUNNING | LF_STOPPED | LF_TUBE_END | LF_CYCLE_END | LF_PILOT |
                       LF_SUPPLY_DONE | LF_EGEST_DONE));
    Notify(CLineObserver::Event::Initialized);
    platform::SleepMs(500);
    Output("OK\r\n", LOG_NOTIFY);
    console_.SetZifState(ZIF_EMPTY);
}

void CLiner::DistributeTimings() {
    settings::TimingSettings t = console_.Timings();
    if (t.Buzzer == 0) t.Buzzer = 3;
    if (t.InputWait == 0) t.InputWait = 3000;
    if (t.SliderWait == 0) t.SliderWait = 600;
    if (t.TransferWait == 0) t.TransferWait = 1000;
    {
        std::lock_guard<std::mutex> lk(timingLock_);
        timings_ = t;
    }
    if (supply_) supply_->LoadTimings();
    if (egress_) egress_->LoadTimings();
}

settings::TimingSettings CLiner::Timings() const {
    std::lock_guard<std::mutex> lk(timingLock_);
    return timings_;
}

// ---------------------------------------------------------------------------------------
// Run control

bool CLiner::AnyBusy() const {
    return (supply_ && supply_->IsBusy() != 0) || (egress_ && egress_->IsBusy() != 0);
}

void CLiner::SetRunBoth(bool run) {
    if (supply_) supply_->SetRun(run);
    if (egress_) egress_->SetRun(run);
}

int CLiner::StartOrPause() {
    if (flags_.load() & LF_DIALOG) return 0;
    // A stopped line (paused, alarm, emergency) runs again: a sequence may not have taken
    // its stop yet (it is still ending the step that raised the alarm, or waits for the
    // console), and a pause of the stopped machine would lose the operator's Start. The
    // sequence takes its latched stop event first and then the run event.
    const int32_t state = state_.load();
    const bool stopped = state == LINE_STOP || state == LINE_EMERGENCY;
    if (!stopped && AnyBusy()) {  // pause
        SetRunBoth(false);
        SetBuzzer(1, true);
        SetLampMode(2);
        flags_.fetch_or(LF_STOPPED);
        state_.store(LINE_STOP);
        return 1;
    }
    if (inputsLost_.load()) {  // a run would act on inputs of the past
        Alm("Inputs of the I/O card cannot be read: start refused.\r\n");
        SetBuzzer(1, true);
        return 0;
    }
    DistributeTimings();
    if (RefusedForEmergency()) return 0;
    const uint32_t options = console_.OptionsWord() & OPT_LINE_COPIED;
    uint32_t ends = 0;
    if (console_.IsCycleEndChecked()) ends |= LF_CYCLE_END;
    if (console_.IsTubeEndChecked()) ends |= LF_TUBE_END;
    uint32_t f = flags_.load();
    while (!flags_.compare_exchange_weak(
        f, (f & ~(OPT_LINE_COPIED | LF_CYCLE_END | LF_TUBE_END)) | options | ends)) {
    }
    f = flags_.load();
    if (!GetInput(DI_QUEUE) && !GetInput(DI_INGRESS) && !(f & LF_RUNNING) && (f & OPT_PILOT)) {
        if (egress_ && egress_->ResumeStep() > 2) {  // egress was interrupted unloading a device
            egress_->SetRun(true);
            return 1;
        }
        if (!console_.AskPilotQuestion()) return 0;
        // The scan went on while the question was open: EMER. may have been pressed.
        if (RefusedForEmergency()) return 0;
        Log("Run Pilot mode...\r\n");
        flags_.fetch_or(LF_PILOT);
    }
    Run();
    return 1;
}

bool CLiner::RefusedForEmergency() {
    if (GetInput(DI_EMER)) {
        Alm("pressed emergency switch.\r\npress run switch after release emergency switch at left side.\r\n");
        SetBuzzer(1, true);
        return true;
    }
    if (console_.IsEmergencyChecked()) {
        Alm("pressed emergency switch.\r\npress run switch after release emergency switch at control screen.\r\n");
        SetBuzzer(1, true);
        return true;
    }
    return false;
}

void CLiner::Run() {
    const bool fresh = !(flags_.load() & LF_RUNNING);
    Notify(fresh ? CLineObserver::Event::RunBegins : CLineObserver::Event::Resumed);
    if (fresh) flags_.fetch_and(~(LF_CYCLE_END | LF_TUBE_END));
    state_.store(LINE_RUN);
    flags_.fetch_or(LF_RUNNING);
    flags_.fetch_and(~LF_STOPPED);
    SetRunBoth(true);
    SetBuzzer(0, false);
    SetLampMode(1);
}

void CLiner::UserEmergency() {
    if (!AnyBusy()) return;
    SetRunBoth(false);
    SetBuzzer(Timings().Buzzer, true);
    SetLampMode(3);
    flags_.fetch_or(LF_STOPPED);
    state_.store(LINE_EMERGENCY);
    Alm("user Emergency switch.\r\nrelease emergency switch and press run switch.\r\n");
    NotifyAlarm();
}

void CLiner::StopWithAlarm(int voice) {
    SetRunBoth(false);
    SetBuzzer(Timings().Buzzer, true);
    SetLampMode(3);
    flags_.fetch_or(LF_STOPPED);
    state_.store(LINE_STOP);
    NotifyAlarm();
    SetOutput(DO_VIBRATOR, false);
    Speak(voice);
    if (voice == 1) Notify(CLineObserver::Event::QueueAlarm);
    WriteAlarmTrace();
}

void CLiner::QueueEmptyAlarm() {
    SetBuzzer(Timings().Buzzer, true);
    SetOutput(DO_LAMP2, true);
    blink_.store(2);
    Alm("Not found device at queue-sensor.\r\n");
    Speak(1);
    Notify(CLineObserver::Event::QueueAlarm);
}

void CLiner::ClearQueueAlarm() {
    if (state_.load() != LINE_RUN) return;
    SetBuzzer(0, false);
    SetOutput(DO_LAMP2, false);
    blink_.store(0);
}

void CLiner::SetLampMode(int mode) {
    uint8_t lamp = 3, blink = 0;
    switch (mode) {
    case 1: lamp = 1; blink = 0; break;
    case 2: lamp = 1; blink = 1; break;
    case 3: lamp = 2; blink = 2; break;
    default: break;
    }
    lamp_.store(lamp);
    blink_.store(blink);
    SetOutput(DO_LAMP2, lamp & 2);
    SetOutput(DO_LAMP1, lamp & 1);
    // Sent in order with the other messages, but a sequencer stopping the line does not
    // wait for the console to show the lamps: its stop switches the vibrator off next.
    SendNotify(console_.MessageTarget(), msg::TowerLamp(lamp, blink));
}

void CLiner::SetBuzzer(int pattern, bool on) {
    {
        std::lock_guard<std::mutex> lk(buzzerLock_);
        beepsLeft_ = static_cast<int8_t>(on ? std::clamp(pattern, 0, 127) : 0);  // a signed 8-bit count
        buzzerPhase_ = on ? 1 : 0;
    }
    SetOutput(DO_BUZZER, on);
}

void CLiner::SetFlags(uint32_t mask, bool on) {
    if (!on) {
        flags_.fetch_and(~mask);
        return;
    }
    constexpr uint32_t kBoth = LF_SUPPLY_DONE | LF_EGEST_DONE;
    const uint32_t before = flags_.fetch_or(mask);
    // Exactly the call that completes both done flags ends the run.
    if (((before | mask) & kBoth) == kBoth && (before & kBoth) != kBoth) EndOfRun();
}

void CLiner::EndOfRun() {
    // Pilot mode ends with its run: otherwise the next run, with devices in it, would be
    // simulated too and pass every device unprogrammed.
    flags_.fetch_and(~(LF_RUNNING | LF_STOPPED | LF_SUPPLY_DONE | LF_EGEST_DONE | LF_PILOT));
    SetBuzzer(0, false);
    SetLampMode(0);
    state_.store(LINE_READY);
    Notify(CLineObserver::Event::RunEnds);  // before the console hears of the end
    Post(console_.MessageTarget(), msg::WMU_RUN_ENDED);
    if (supply_) supply_->Reset();
    if (egress_) egress_->Reset();
    Speak(23);
    Log("close..\r\n");
}

void CLiner::ToggleInputHome() {
    if (ReadOutput(DO_INPUT) || GetInput(DI_INPUT_SIDE)) {
        SetOutput(DO_INPUT, false);
        SetOutput(DO_HOME, true);
    } else {
        SetOutput(DO_INPUT, true);
        SetOutput(DO_HOME, false);
    }
}

void CLiner::LoadProjectResult(bool ok) {
    if (supply_) supply_->LoadProjectEvent(ok);
}

void CLiner::Speak(int voice) {
    if (flags_.load() & OPT_VOICE) voice_.Speak(voice);
}

// ---------------------------------------------------------------------------------------
// Timers and inlets

bool CLiner::StartInterval(uint32_t periodMs, platform::Event& event) {
    event.Reset();
    if (intervalId_) platform::timers::Stop(intervalId_);
    intervalId_ = platform::timers::StartPeriodic(periodMs, event);
    return intervalId_ != 0;
}

uint32_t CLiner::StartOneShot(uint32_t delayMs, platform::Event& event) {
    event.Reset();
    const uint32_t id = platform::timers::StartOneShot(delayMs, event);
    if (id) {
        std::lock_guard<std::mutex> lk(oneShotLock_);
        lastOneShot_ = id;
    }
    return id;
}

void CLiner::StopTimer(uint32_t id) { platform::timers::Stop(id); }

int CLiner::SetInlet(int bit, int state, platform::Event* event) {
    platform::Tracef("LINER   >>  SetInlet - ID(%d), Status(%s), Handle(%X).\r\n", bit, state ? "ON" : "OFF",
                     HandleOf(event));
    return inlets_.Set(bit, state, event);
}

void CLiner::KillInlet(int entry) {
    const CInletTable::Inlet was = inlets_.Kill(entry);
    platform::Tracef("LINER   >>  KillInlet - ID(%d), Status(%s), Handle(%X).\r\n", entry,
                     was.state ? "ON" : "OFF", HandleOf(was.event));
}

void CLiner::KillInlet(int entry, const platform::Event* owner) {
    CInletTable::Inlet was;
    if (inlets_.KillOwned(entry, owner, &was))
        platform::Tracef("LINER   >>  KillInlet - ID(%d), Status(%s), Handle(%X).\r\n", entry,
                         was.state ? "ON" : "OFF", HandleOf(was.event));
}

// ---------------------------------------------------------------------------------------
// Console

void CLiner::Output(const std::string& text, LogKind kind) {
    if (kind == LOG_ALARM) NoteAlarmText(text);
    console_.ConsoleLog(text, kind);
}

// ---------------------------------------------------------------------------------------
// Flight recorder

void CLiner::SetTraceFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lk(traceLock_);
    traceFolder_ = folder;
}

void CLiner::NoteAlarmText(const std::string& text) {
    std::lock_guard<std::mutex> lk(traceLock_);
    alarmText_ = text;
}

void CLiner::NotifyAlarm() {
    CLineObserver* o = observer_.load();
    if (!o) return;
    std::string text;
    {
        std::lock_guard<std::mutex> lk(traceLock_);
        text = alarmText_;
    }
    o->OnLineAlarm(platform::NowMs(), text);
}

std::string CLiner::LastTracePath() const {
    std::lock_guard<std::mutex> lk(traceLock_);
    return lastTrace_;
}

void CLiner::WriteAlarmTrace() {
    std::string folder, text;
    {
        std::lock_guard<std::mutex> lk(traceLock_);
        folder = traceFolder_;
        text = alarmText_;
    }
    if (folder.empty() || !recorder_.Enabled()) return;
    line::IoTrace t;
    t.alarm = text;
    t.alarmMs = platform::NowMs();
    t.samples = recorder_.Window(t.alarmMs);
    // The lines and steps at the stop itself, which the next scan would only see later.
    line::IoSample last;
    last.ms = t.alarmMs;
    const uint16_t out = card_.OutputWord();
    last.out[0] = static_cast<uint8_t>(out);
    last.out[1] = static_cast<uint8_t>(out >> 8);
    last.in[0] = t.samples.empty() ? 0xFF : t.samples.back().in[0];
    last.in[1] = t.samples.empty() ? 0xFF : t.samples.back().in[1];
    last.supplyStep = SupplyStep();
    last.egressStep = EgressStep();
    if (t.samples.empty() || !t.samples.back().SameLines(last)) t.samples.push_back(last);
    std::string path = folder + "/" + line::IoTraceFileName();
    // A second alarm within the same second keeps the first trace.
    for (int n = 2; std::ifstream(path).good() && n < 100; ++n)
        path = folder + "/" + line::IoTraceFileName().insert(21, "-" + std::to_string(n));
    std::string why;
    if (line::WriteIoTrace(path, t, &why)) {
        platform::Tracef("LINER   >>  alarm trace %s (%zu samples)\r\n", path.c_str(), t.samples.size());
        std::lock_guard<std::mutex> lk(traceLock_);
        lastTrace_ = path;
    } else {
        // The operator learns that this alarm has no trace (a full disk, say).
        Err("Alarm trace " + path + " not written (" + why + ").\r\n");
    }
}

void CLiner::Post(platform::MessageTarget* target, uint32_t id, uintptr_t w, intptr_t l) {
    if (platform::UiQueue* q = platform::UiQueue::Current()) q->Post(target, id, w, l);
}

void CLiner::SendNotify(platform::MessageTarget* target, uint32_t id, uintptr_t w, intptr_t l) {
    if (platform::UiQueue* q = platform::UiQueue::Current()) q->SendNotify(target, id, w, l);
}

intptr_t CLiner::Send(platform::MessageTarget* target, uint32_t id, uintptr_t w, intptr_t l) {
    platform::UiQueue* q = platform::UiQueue::Current();
    return q ? q->Send(target, id, w, l) : 0;
}
