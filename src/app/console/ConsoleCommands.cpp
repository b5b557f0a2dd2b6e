// The operator's commands on the line controller: Start, Cycle End, Tube End, Emergency,
// Input / Home and the Reset entries, and the line controller's place in the console's
// start-up and shut-down.
#include "app/console/ConsoleLogic.h"
#include "app/console/LinerHostImpl.h"
#include "line/IoMap.h"
#include "line/Liner.h"

using namespace console;

namespace {
const char* CheckText(bool checked) { return checked ? "Checked" : "UnChecked"; }

// Paused, stopped by an alarm or an emergency, or ready: every state but running.
bool Stopped(const LineStatus& line) { return (line.State() & LINE_RUN) == 0; }
}  // namespace

// --- Start-up and shut-down --------------------------------------------------------------

void ConsoleLogic::CreateLineController() {
    linerHost_ = std::make_unique<CLinerHostImpl>(*this, form_);
    const bool started = linerHost_->Create(lineBuilder_);
    SetLineStatus(&linerHost_->Status());
    line_->SetTubeLength(running_.tubeLength);
    if (!started) LogLine("ERR > can not start liner!\r\n");
}

void ConsoleLogic::CloseLineController() {
    if (linerHost_) linerHost_->DestroyWindow();
}

void ConsoleLogic::ReleaseLineController() {
    if (!linerHost_) return;
    if (line_ == &linerHost_->Status()) SetLineStatus(nullptr);
    linerHost_->Release();
    linerHost_.reset();
}

std::shared_ptr<machine::CMachine> ConsoleLogic::Machine() const {
    return linerHost_ ? linerHost_->Machine() : nullptr;
}

const line::CIoRecorder* ConsoleLogic::IoRecorder() const {
    CLiner* liner = linerHost_ ? linerHost_->Liner() : nullptr;
    return liner ? &liner->Recorder() : nullptr;
}

// --- Commands ------------------------------------------------------------------------------

void ConsoleLogic::OnStart() {
    if (!(running_.options & OPT_PILOT) && LinkInUse() && !ProjectLoaded()) return;
    const bool wasReady = (line_->State() & LINE_READY) != 0;
    const uint64_t alarmsBefore = alarms_.Count();
    if (line_->StartOrPause()) {
        if (wasReady) BeginRun();
        // Started, resumed or paused: the alarms before are over; a refusal's alarm stands.
        alarms_.ClearUpTo(alarmsBefore);
        pausedByOperator_ = (line_->State() & LINE_STOP) != 0;
    }
    const bool stopped = Stopped(*line_);
    SetCommandGroup(1, stopped);
    SetCommandGroup(2, LinkInUse() && stopped);
    if (LinkInUse() && stopped) UpdateWorkReport();
}

void ConsoleLogic::OnCycleEnd() {
    if (line_->State() & LINE_READY) {
        form_.SetChecked(IDC_CYCLE_END, false);
        return;
    }
    if (form_.IsChecked(IDC_TUBE_END)) return;
    const bool checked = form_.IsChecked(IDC_CYCLE_END);
    line_->SetFlags(LF_CYCLE_END, checked);
    form_.EnableControl(IDC_TUBE_END, (line_->Flags() & LF_CYCLE_END) == 0);
    LogLine(std::string("LOG > Cycle End ") + CheckText(checked) + ".\r\n");
}

void ConsoleLogic::OnTubeEnd() {
    if (line_->State() & LINE_READY) {
        form_.SetChecked(IDC_TUBE_END, false);
        return;
    }
    const bool checked = form_.IsChecked(IDC_TUBE_END);
    if (checked && (line_->Flags() & LF_PILOT)) {
        // Without devices the input tube never runs empty: only Cycle End ends a pilot run.
        LogLine("LOG > Running pilot mode. please press the cycleend button\r\n");
        form_.SetChecked(IDC_TUBE_END, false);
        return;
    }
    line_->SetFlags(LF_TUBE_END, checked);
    form_.EnableControl(IDC_CYCLE_END, (line_->Flags() & LF_TUBE_END) == 0);
    LogLine(std::string("LOG > Tube End ") + CheckText(checked) + ".\r\n");
}

void ConsoleLogic::OnEmergency() {
    const bool pressed = form_.IsChecked(IDC_EMERGENCY);
    if (line_->GetInput(DI_EMER) || pressed) {
        form_.SetChecked(IDC_EMERGENCY, true);
        line_->UserEmergency();
    }
    SetCommandGroup(1, pressed);
    SetCommandGroup(2, pressed && LinkInUse());
}

void ConsoleLogic::OnInputHome() {
    if ((running_.options & OPT_LOCK_HOME) && line_->GetInput(DI_QUEUE)) {
        LogLine("LOG > Check queue sensor.\r\n");
        return;
    }
    // The picture names where the next press sends the input cylinder.
    form_.SetButtonPicture(IDC_INPUT_HOME, line_->GetInput(kInputHomeSensor) ? PIC_INPUT : PIC_HOME);
    line_->ToggleInputHome();
}

void ConsoleLogic::OnResetProgrammer() {
    LogLine("LOG > Programmer reset...");
    LogLine("OK\r\n");
}

void ConsoleLogic::OnResetHandler() {
    if (!line_->GetInput(DI_EMER)) form_.SetChecked(IDC_EMERGENCY, false);
    line_->Reset();
    LogLine("LOG > Reset handler...\r\n");
}
