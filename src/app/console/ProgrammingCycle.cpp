#include "app/console/ProgrammingCycle.h"

#include <cstdio>

#include "app/console/ConsoleLink.h"
#include "app/console/ConsoleLogic.h"
#include "app/console/SerialLink.h"
#include "common/Messages.h"
#include "platform/Clock.h"
#include "platform/Trace.h"
#include "platform/UiQueue.h"

using namespace console;

namespace {

std::string Format(const char* fmt, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

constexpr int32_t kAnyZifState = 0x3F;  // the six lowest bits

}  // namespace

ProgrammingCycle::ProgrammingCycle(ConsoleLogic& console, ConsoleForm& form)
    : console_(console), form_(form), zifState_(ZIF_EMPTY) {}

double ProgrammingCycle::SecondsSinceStart() const {
    return static_cast<double>(platform::NowMs() - programStart_) / 1000.0;
}

bool ProgrammingCycle::Simulated() const {
    return (console_.Line().Flags() & (LF_PILOT | OPT_SKIP_PROGRAM)) != 0;
}

bool ProgrammingCycle::RemoteLinkAlone() const {
    return console_.LinkInUse() && console_.Running().together <= 0;
}

void ProgrammingCycle::SetZifState(int32_t state) {
    if ((state & kAnyZifState) == 0) return;
    const double seconds = SecondsSinceStart();
    PictureId picture = PIC_CHIP_GREY;
    std::string text;
    switch (state) {
        case ZIF_EMPTY: break;
        case ZIF_INSERTED: picture = PIC_CHIP_WHITE; break;
        case ZIF_PROGRAMMING:
            picture = PIC_CHIP_HOURGLASS;
            text = "ZIF > Insertion.\r\n";
            break;
        case ZIF_PASS:
            picture = PIC_CHIP_GREEN;
            text = (console_.Running().options & OPT_SKIP_PROGRAM)
                       ? std::string("ZIF > Programming... SKIP\r\n\r\n")
                       : Format("ZIF > Programming... OK(%.2fsec)\r\n\r\n", seconds);
            break;
        case ZIF_FAIL:
            picture = PIC_CHIP_RED;
            text = Format("ZIF > Programming... FAIL(%.2fsec)\r\n\r\n", seconds);
            break;
        case ZIF_TIMEOUT: picture = PIC_CHIP_RED; break;
        default: state = ZIF_EMPTY; break;
    }
    // The production meter holds the result before the egress can see it and take the
    // device out (at once with fast hand-off).
    if (state & ZIF_RESULT_MASK) console_.Insight().NoteResult(state == ZIF_PASS);
    zifState_.store(state);
    platform::Tracef("CONSOLE >> socket state %d\r\n", static_cast<int>(state));
    // Fast hand-off: the egress need not wait for its next poll, nor for the picture, the
    // log line and the counts below, to see the result.
    if ((state & ZIF_RESULT_MASK) && FastHandOff()) console_.Line().SocketStateChanged(state);
    form_.SetSocketPicture(picture);
    if (!text.empty()) console_.LogLine(text);
    if (state == ZIF_PASS || state == ZIF_FAIL) console_.Insight().OnResult(state == ZIF_PASS);
}

bool ProgrammingCycle::FastHandOff() const { return (console_.Line().Flags() & OPT_FAST_HANDOFF) != 0; }

bool ProgrammingCycle::StartInserted() {
    const settings::TimingSettings& t = console_.Running().timings;
    if (Simulated()) {
        simCountdown_ = t.ProgramSimulate;
        StartProgrammingStep();
        return true;
    }
    // The start hands sent replies to the console on the way (the library's message
    // processing): a programmer that answers at once has its result handled before the
    // socket shows programming. That result is kept and taken right after, instead of
    // being dropped and the device failed by the time-out.
    starting_ = true;
    const bool begun = BeginProgramming();
    starting_ = false;
    if (begun) {
        StartProgrammingStep();
        if (earlyResult_ != kNoEarlyResult) {
            const bool ok = earlyResult_ == 1;
            earlyResult_ = kNoEarlyResult;
            OnOperationResult(ok, earlyText_);
        }
    }
    // When BeginProgramming refuses, the next tick tries again.
    earlyResult_ = kNoEarlyResult;
    return false;
}

void ProgrammingCycle::StartInsertedNow() {
    // The simulated step counts CYCLE_TIMER ticks, so it keeps starting on a tick.
    if (zifState_.load() == ZIF_INSERTED && !Simulated()) StartInserted();
}

void ProgrammingCycle::StartProgrammingStep() {
    SetZifState(ZIF_PROGRAMMING);
    programStart_ = platform::NowMs();
}

void ProgrammingCycle::Supervise() {
    const settings::TimingSettings& t = console_.Running().timings;
    bool simulationStarted = false;
    const int32_t state = zifState_.load();
    if (state == ZIF_PROGRAMMING) {
        const double seconds = SecondsSinceStart();
        if (static_cast<int64_t>(seconds) >= t.PgmTimeout) {
            // The alarm is known before the result is taken, so that the device's record
            // names it; the log keeps its order (the FAIL text, then the alarm).
            bool alarmed = false;
            if (t.ProgramDefect != 0) {
                ++timeoutStreak_;
                if (timeoutStreak_ >= static_cast<uint32_t>(t.ProgramDefect)) alarmed = true;
            }
            const std::string alarm =
                alarmed ? Format("ALM > Programmer defected : %02d\r\n\r\n", static_cast<int>(timeoutStreak_))
                        : Format("ALM > Program timeout : %.2f(sec).\r\n\r\n", seconds);
            if (alarmed) timeoutStreak_ = 0;
            resultText_ = "timeout";
            SetProgramResult(ZIF_TIMEOUT, alarm);
            if (alarmed) Alarm(alarm, LOG_FAULT, kVoiceProgrammerDefect);
            else console_.LogLineKind(alarm, LOG_FAULT);
        }
    } else if (state == ZIF_INSERTED) {
        simulationStarted = StartInserted();
    }
    // The count-down begins with the next tick, so that a simulated step lasts
    // ProgramSimulate ticks of 250 ms.
    if (!simulationStarted && Simulated() && simCountdown_ != 0) {
        --simCountdown_;
        if (simCountdown_ == 0 && zifState_.load() == ZIF_PROGRAMMING) {
            SetZifState(ZIF_PASS);  // counts nothing
            console_.TakeDevice(ConsoleLogic::DeviceResult::Skip, "simulated");
        }
    }
}

bool ProgrammingCycle::BeginProgramming() {
    if (busy_) return false;
    if (!RemoteLinkAlone()) {
        SendSerialProgramFrame();
    } else {
        const int32_t operation = console_.Operation();
        if (operation < kFirstOperation) return false;
        if (auto* q = platform::UiQueue::Current()) q->SetTimer(&console_, msg::REMOTEINTERVAL_TIMER, kRemoteIntervalMs);
        console_.Link().Operate(operation);
    }
    busy_ = true;
    return true;
}

// Without an open port the start goes nowhere and the supervision's time-out fails the
// device.
void ProgrammingCycle::SendSerialProgramFrame() { console_.Serial().SendProgramFrame(); }

bool ProgrammingCycle::SetProgramResult(int32_t result, const std::string& alarm) {
    busy_ = false;
    std::string resultText = std::move(resultText_);
    resultText_.clear();
    if (zifState_.load() != ZIF_PROGRAMMING) return false;
    if (resultText.empty()) resultText = result == ZIF_PASS ? "pass" : result == ZIF_TIMEOUT ? "timeout" : "fail";
    if (result == ZIF_PASS) {
        failStreak_ = 0;
        timeoutStreak_ = 0;
        SetZifState(ZIF_PASS);
        console_.TakeDevice(ConsoleLogic::DeviceResult::Pass, resultText, alarm);
    } else {
        SetZifState(ZIF_FAIL);
        const int32_t defect = console_.Running().timings.ProgramDefect;
        std::string defectAlarm;
        if (result != ZIF_TIMEOUT && defect != 0) {
            ++failStreak_;
            if (failStreak_ >= static_cast<uint32_t>(defect)) {
                failStreak_ = 0;
                defectAlarm = Format("ALM > ZIF defected : %02d\r\n\r\n", static_cast<int>(defect));
            }
        }
        console_.TakeDevice(ConsoleLogic::DeviceResult::Fail, resultText, defectAlarm.empty() ? alarm : defectAlarm);
        if (!defectAlarm.empty()) Alarm(defectAlarm, LOG_FAULT, kVoiceZifDefect);
    }
    // A time-out changes the fail count as well, so it too must reach the work report.
    console_.MarkCountsChanged();
    return true;
}

void ProgrammingCycle::Alarm(const std::string& text, uint8_t kind, int voice) {
    console_.LogLineKind(text, kind);
    console_.Line().StopWithAlarm(voice);
}

void ProgrammingCycle::OnOperationResult(bool ok, const std::string& text) {
    if (starting_) {
        earlyResult_ = ok ? 1 : 0;
        earlyText_ = text;
        return;
    }
    resultText_ = text;
    if (ok) {
        // A pass that comes after the device has already failed (time-out) is dropped:
        // it neither counts towards the target nor moves the work file on.
        if (SetProgramResult(ZIF_PASS)) {
            CountDownTarget();
            console_.AdvanceWorkFile();
        }
    } else {
        SetProgramResult(ZIF_FAIL);
    }
    console_.WorkFiles().loading = 0;
    remoteRetries_ = 0;
    console_.StartNewDayIfDue();
}

void ProgrammingCycle::CountDownTarget() {
    int32_t target = console_.Target();
    if (target == 0) return;
    --target;
    console_.SetTarget(target);
    if (target == 0 && !form_.IsChecked(IDC_CYCLE_END) && !form_.IsChecked(IDC_TUBE_END)) {
        form_.SetChecked(IDC_CYCLE_END, true);
        if (auto* q = platform::UiQueue::Current()) q->Post(&console_, msg::WM_COMMAND, IDC_CYCLE_END);
    }
    // The field shows the number that is left, 0 included, white while a target runs.
    form_.SetFieldText(IDC_TARGET, std::to_string(target));
    form_.SetFieldBkColor(IDC_TARGET, target == 0 ? kButtonFace : kWhite);
}

void ProgrammingCycle::StopRemoteInterval() {
    if (auto* q = platform::UiQueue::Current()) q->KillTimer(&console_, msg::REMOTEINTERVAL_TIMER);
}

void ProgrammingCycle::OnRemoteInterval() {
    StopRemoteInterval();
    const uint32_t noted = remoteRetries_++;
    if (noted < kRemoteRestarts) {
        if (busy_ && console_.LinkInUse()) {
            busy_ = false;
            SetZifState(ZIF_INSERTED);  // the next tick starts the programmer again
        }
        return;
    }
    Alarm("ALM > Remote communication failure!\r\n", LOG_ALARM, kVoiceRemoteFailure);
    remoteRetries_ = 0;
}

void ProgrammingCycle::OnDeviceOverflow() {
    programStart_ = platform::NowMs();
    console_.LogLineKind("ZIF > device overflow.\r\n", LOG_FAULT);
    SetZifState(ZIF_FAIL);
    console_.TakeDevice(ConsoleLogic::DeviceResult::Fail, "device overflow", "device overflow");
    console_.MarkCountsChanged();
}

// --- The console's side ------------------------------------------------------------------

void ConsoleLogic::SetZifState(int32_t state) { cycle_->SetZifState(state); }
int32_t ConsoleLogic::GetZifState() const { return cycle_->GetZifState(); }
void ConsoleLogic::SuperviseProgramming() { cycle_->Supervise(); }
void ConsoleLogic::OnDeviceOverflow() { cycle_->OnDeviceOverflow(); }
void ConsoleLogic::OnZifHandOff(int32_t state) {
    if (state != ZIF_INSERTED || !(line_->Flags() & OPT_FAST_HANDOFF)) return;
    if (auto* q = platform::UiQueue::Current()) q->Post(this, msg::WMU_ZIF_HANDOFF);
}
