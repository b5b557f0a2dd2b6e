#include "app/console/ConsoleLogic.h"

#include "app/console/ConsoleLink.h"
#include "app/console/LinerHostImpl.h"
#include "app/console/ProgrammingCycle.h"
#include "app/console/SerialLink.h"

#include <cstdio>
#include <strings.h>

#include "common/MessageData.h"
#include "common/Messages.h"
#include "line/IoMap.h"
#include "platform/ClockScale.h"
#include "platform/Clock.h"
#include "settings/Keys.h"

using namespace console;

namespace {
// The text is cut at 511 characters, because snprintf keeps the last byte of the buffer for the
// terminator. The arguments go through C varargs, so a std::string has to be passed as c_str() and
// the types must match the format.
std::string Format(const char* fmt, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

constexpr const char* kSimulationNotice = "SIMULATED MACHINE - no I/O card ([IO] Driver=sim)";
constexpr const char* kReportBehindNotice = "WORK REPORT BEHIND - retrying";
// With no I/O card the line controller never gets ready and Start stays off.
constexpr const char* kNoCardStatus = "No I/O card - the handler cannot start (see the log)";
}  // namespace

// The helpers get a reference to a console that is still being built. Members are initialised in
// the order of the class declaration, so alarms_ and the banner state, declared after the helpers,
// do not exist yet while the helper constructors run; those constructors may keep the reference
// but must not log or refresh the banner through it.
ConsoleLogic::ConsoleLogic(ConsoleForm& form)
    : form_(form),
      cycle_(std::make_unique<ProgrammingCycle>(*this, form)),
      link_(std::make_unique<ConsoleLink>(*this, form)),
      serial_(std::make_unique<SerialLink>(*this)),
      insight_(std::make_unique<ConsoleInsight>(*this)),
      journal_(std::make_unique<ConsoleJournal>(*this)) {}

ConsoleLogic::~ConsoleLogic() {
    // The records handed to the journal are committed before anything else goes.
    journal_->Close();
    // Release order: the serial port, the programmer client, the remote-control library
    // and the work file list go before this line, the line controller after them.
    DestroySerialPort();
    // From here on link_ is null. HandleMessage tests for that, so a remote line that arrives
    // during the rest of the destruction is answered with 0.
    link_.reset();  // the programmer client, then the remote-control library
    ReleaseLineController();
    if (auto* q = platform::UiQueue::Current()) q->Forget(this);
}

void ConsoleLogic::LogLine(const std::string& text) { LogLineKind(text, LOG_PLAIN); }

// Can be called from any thread. The alarm part runs at once on the caller's thread, and only the
// display is moved to the UI thread. The prefix must stand at the very start of the text: rfind
// with position 0 does not search further in.
void ConsoleLogic::LogLineKind(const std::string& text, LogKind kind) {
    // The console's own alarms name the alarm stop that follows (its flight recorder trace).
    if (text.rfind("ALM > ", 0) == 0) {
        // Done before the line is shown, so that the alarm text is already with the line
        // controller when the stop is recorded.
        line_->NoteAlarmText(text);
        // The pointer is loaded once, so the null test and the call use the same value even if
        // SetAlarmListener runs on another thread in between.
        if (ConsoleAlarmListener* l = alarmListener_.load()) l->OnAlarmLine(text);
    }
    // With no queue, the line is shown directly on the calling thread.
    platform::UiQueue* q = platform::UiQueue::Current();
    if (q && !q->IsUiThread()) {
        // Kind 0 would show as 3; both look the same, and the text keeps its place.
        q->Send(this, msg::LogLine(kind, text.c_str()));
        return;
    }
    ShowLogLine(text, kind);
}

void ConsoleLogic::ShowLogLine(const std::string& text, LogKind kind) {
    // Note decides whether the line counts as an alarm; comparing the counter before and after
    // tells whether it did. Ordinary lines therefore cost no banner update.
    const uint64_t before = alarms_.Count();
    alarms_.Note(text);
    form_.AppendLog(text, kind);
    if (alarms_.Count() != before) RefreshBanner();
}

// Rebuilds the banner from the present state and passes it to the form only if it differs from the
// one shown, so it is cheap enough to call after each message. bannerShown_ lets the first banner
// through even when it equals the default one.
void ConsoleLogic::RefreshBanner() {
    // A queue alarm ends by itself: once the line runs again and the DI_QUEUE input is on, its
    // cause is gone, and the banner computed below must no longer show it.
    if (LineRunning() && IsQueueAlarm(alarms_.Text()) && line_->GetInput(DI_QUEUE)) alarms_.Clear();
    const BannerState b = BannerFor(*line_, alarms_.Text(), pausedByOperator_, simulatedCard_);
    if (bannerShown_ && b == banner_) return;
    banner_ = b;
    bannerShown_ = true;
    form_.ShowBanner(b);
}

void ConsoleLogic::ReadRunningSettings() {
    running_ = settings::LoadRunningSettings();
    insight_->ReadSettings();
}

// Null selects noLine_, so line_ is never null and the other methods use it without a test.
void ConsoleLogic::SetLineStatus(LineStatus* line) { line_ = line ? line : &noLine_; }

bool ConsoleLogic::LineRunning() const { return (line_->State() & LINE_RUN) != 0; }

bool ConsoleLogic::LinkInUse() const { return (running_.options & OPT_REMOTE_LINK) != 0; }

// --- Start-up steps ------------------------------------------------------------------

// BindRemoteControl, CreateProgrammerClient and SetupProgrammerLink are in ConsoleLink.cpp.

// --- Display -------------------------------------------------------------------------

void ConsoleLogic::SetupDisplayControls() {
    for (ControlId f : {IDC_PROJECT, IDC_DEVICE, IDC_CHECKSUM, IDC_TARGET}) {
        form_.SetFieldText(f, "");
        form_.SetFieldBkColor(f, kButtonFace);
    }
    form_.SetFieldBkColor(IDC_WORK_TIME, kButtonFace);
    form_.SetFieldText(IDC_WORK_TIME, WorkTimeText(0));
    form_.SetFieldColors(IDC_SUCCESS, Rgb(100, 175, 0), kButtonFace);
    form_.SetFieldColors(IDC_FAILURE, Rgb(200, 30, 30), kButtonFace);
    ShowCounts(0, 0);
    OnTowerLamp(0);
    ShowSerialActivity(false);
    form_.SetupProgress("Programming", 100);
    form_.SetProgressPos(0);
    // Setting the state to its own value changes nothing in the state but makes the form draw the
    // matching picture.
    SetZifState(GetZifState());
    ShowStatusNotice();
    RefreshBanner();
}

// Rebuilds all the status bar texts from scratch, so a notice disappears as soon as its condition
// no longer holds. With the simulated card, clock scale 10 and a late report, the notice is the
// simulation text, then " - clock x10 faster than life", then three spaces and the report text.
void ConsoleLogic::ShowStatusNotice() {
    std::string notice = simulatedCard_ ? kSimulationNotice : "";
    if (simulatedCard_ && platform::ClockScale() > 1)
        notice += " - clock x" + std::to_string(platform::ClockScale()) + " faster than life";
    if (reportBehind_) notice += std::string(notice.empty() ? "" : "   ") + kReportBehindNotice;
    form_.SetStatusNotice(notice);
    form_.SetStatusIdleText(line_->CardOpen() ? "Ready" : kNoCardStatus);
    std::string warnings = insight_->WarningText();
    const std::string journalWarning = journal_ ? journal_->WarningText() : std::string();
    // The journal's warning is put first; the separator is added only when both texts are present.
    if (!journalWarning.empty()) warnings = journalWarning + (warnings.empty() ? "" : " \xC2\xB7 ") + warnings;
    form_.SetStatusWarnings(warnings);
    form_.SetStatusFigures(insight_->FiguresText());
}

void ConsoleLogic::ShowTubeLength(int32_t length) {
    const int32_t shown = length == 0 ? kDefaultTubeLength : length;
    form_.SetFieldText(IDC_TUBE_LENGTH, std::to_string(shown));
    form_.SetTubeRange(shown);
}

// Only the display replaces 0 by the default length. The running settings and the line controller
// receive the value as given.
void ConsoleLogic::TakeTubeLength(int32_t length) {
    running_.tubeLength = length;
    ShowTubeLength(length);
    line_->SetTubeLength(length);
}

void ConsoleLogic::ResetTubeBars() {
    for (int tube : {1, 2}) {
        form_.SetTubeBarKind(tube, 0);
        form_.SetTubeBarPos(tube, 0);
    }
}

void ConsoleLogic::ShowCounts(int32_t pass, int32_t fail) {
    form_.SetFieldText(IDC_SUCCESS, std::to_string(pass));
    form_.SetFieldText(IDC_FAILURE, std::to_string(fail));
}

void ConsoleLogic::ShowTarget(int32_t target) {
    target_ = target;
    // At 0 the field is emptied too, so no stale count suggests a target still runs.
    form_.SetFieldText(IDC_TARGET, target == 0 ? "" : std::to_string(target));
    form_.SetFieldBkColor(IDC_TARGET, target == 0 ? kButtonFace : kWhite);
}

void ConsoleLogic::ShowProject(const std::string& name) {
    form_.SetFieldText(IDC_PROJECT, name);
    form_.SetFieldBkColor(IDC_PROJECT, kWhite);
}

void ConsoleLogic::ShowDevice(const std::string& name) {
    form_.SetFieldText(IDC_DEVICE, name);
    form_.SetFieldBkColor(IDC_DEVICE, kWhite);
}

void ConsoleLogic::ShowChecksum(const std::string& checksum) {
    form_.SetFieldText(IDC_CHECKSUM, checksum);
    form_.SetFieldBkColor(IDC_CHECKSUM, kWhite);
}

void ConsoleLogic::ShowLinkState() {
    form_.SetLed(ConsoleForm::Led::Link, (LinkInUse() && programmerClient_) || serialPortOpen_);
}

void ConsoleLogic::ShowSerialActivity(bool lit) { form_.SetLed(ConsoleForm::Led::Activity, lit); }

// SetZifState and GetZifState are the programming cycle's (ProgrammingCycle.cpp).

void ConsoleLogic::SetCommandGroup(int group, bool on) {
    // Any other group number changes neither flag, but the PRJ button is still set below.
    if (group == 1) group1_ = on;
    if (group == 2) group2_ = on;
    // A call for group 1 switches the PRJ button off, even with on set. Whoever sets both groups
    // must therefore set group 2 last, as OnLinerReady and OnRunEnded do.
    form_.EnableControl(IDC_PRJ, group == 2 && on);
}

bool ConsoleLogic::CommandGroup(int group) const { return group == 1 ? group1_ : group == 2 ? group2_ : false; }

// The two sources follow different rules. A menu entry depends on the group flags, and an id
// outside both ranges is enabled. The tool bar and accelerators ignore the flags and ask for the
// line's state and the link option at that moment.
bool ConsoleLogic::IsCommandEnabled(uint32_t id, CommandSource source) const {
    if (source == CommandSource::Menu) {
        if (id >= kGroup1First && id <= kGroup1Last) return group1_;
        if (id >= kGroup2First && id <= kGroup2Last) return group2_;
        return true;
    }
    switch (id) {
        case ID_MANUAL_IO:
        case ID_GENERAL_OPTIONS:
        case ID_SETUP: return !LineRunning();
        case ID_LOAD_PROJECT:
        case ID_WORK_REPORT: return LinkInUse() && !LineRunning();
        default: return true;
    }
}

void ConsoleLogic::BeginRun() {
    runStartMs_ = platform::NowMs();
    if (auto* q = platform::UiQueue::Current()) q->SetTimer(this, msg::CYCLE_TIMER, kCyclePeriodMs);
    cycleTimerOn_ = true;
    form_.SetFieldBkColor(IDC_WORK_TIME, kWhite);
}

// Example: 3725000 ms are 3725 s, which gives 1 hour with 125 s left, shown as "01 : 02 : 05".
// After 256 hours the hours field starts again at 00.
std::string ConsoleLogic::WorkTimeText(uint32_t elapsedMs) {
    const uint32_t seconds = elapsedMs / 1000;
    const uint32_t hours = (seconds / 3600) % 256;
    const uint32_t rest = seconds % 3600;
    return Format("%02d : %02d : %02d", static_cast<int>(hours), static_cast<int>(rest / 60),
                  static_cast<int>(rest % 60));
}

// --- Messages ------------------------------------------------------------------------

intptr_t ConsoleLogic::OnMessage(const platform::Message& m) {
    const intptr_t result = HandleMessage(m);
    // Refreshed here once for all message kinds, so the handlers need not do it after changing the
    // alarm, the pause flag or the line's state.
    RefreshBanner();
    return result;
}

intptr_t ConsoleLogic::HandleMessage(const platform::Message& m) {
    switch (m.id) {
        case msg::WMU_LOG_LINE: {
            const msg::LogLineData line = msg::ReadLogLine(m);
            // A line without text is dropped. A plain line that came through the queue is shown as
            // LOG_NOTIFY.
            if (line.text) ShowLogLine(line.text, line.kind == LOG_PLAIN ? LOG_NOTIFY : line.kind);
            return 0;
        }
        case msg::WMU_TUBE_CHANGED: {
            const msg::TubeChangedData t = msg::ReadTubeChanged(m);
            OnTubeChanged(t.tube, t.present ? 1 : 0);
            return 0;
        }
        case msg::WMU_TUBE_COUNT: {
            const msg::TubeCountData t = msg::ReadTubeCount(m);
            OnTubeCount(t.tube, t.count);
            return 0;
        }
        case msg::WMU_TOWER_LAMP: {
            const msg::TowerLampData lamp = msg::ReadTowerLamp(m);
            // Kept for TowerBlink; the lamp fields themselves are coloured from the lamp bits
            // alone.
            towerBlink_ = lamp.blink;
            OnTowerLamp(lamp.lamps);
            return 0;
        }
        case msg::WMU_LINER_READY: OnLinerReady(); return 0;
        case msg::WMU_RUN_ENDED: OnRunEnded(); return 0;
        case msg::WMU_WORK_PROJECT: return OnWorkProject(msg::ReadWorkProject(m));
        case msg::WMU_REMOTE_LINE: return link_ ? link_->OnRemoteLine(m) : 0;
        case msg::WMU_SERIAL_RX:
            if (serial_) {
                const msg::SerialRxData rx = msg::ReadSerialRx(m);
                serial_->OnByte(rx.byte, rx.port);
            }
            return 0;
        case msg::WM_COMMAND: OnCommand(static_cast<uint32_t>(m.wParam)); return 0;
        case msg::WMU_ZIF_HANDOFF:
            // The message is posted, so it can arrive after the run has ended; the flag keeps a
            // device from being started then.
            if (cycleTimerOn_) cycle_->StartInsertedNow();
            return 0;
        case msg::WM_TIMER:
            // All the timers share WM_TIMER, and wParam tells which one fired. An unknown timer is
            // ignored.
            if (m.wParam == msg::CYCLE_TIMER) OnCycleTimer();
            else if (m.wParam == msg::REMOTEINTERVAL_TIMER) cycle_->OnRemoteInterval();
            else if (m.wParam == msg::SERIALINTERVAL_TIMER && serial_) serial_->OnIntervalTimer();
            return 0;
        default: return 0;
    }
}

// A present tube gets bar kind 3 (tube 1) or 4 (tube 2), an absent one kind 0. The position
// returns to 0 either way, since a changed tube starts a new count.
void ConsoleLogic::OnTubeChanged(int tube, intptr_t present) {
    if (tube != 1 && tube != 2) return;
    form_.SetTubeBarKind(tube, present > 0 ? (tube == 1 ? 3 : 4) : 0);
    form_.SetTubeBarPos(tube, 0);
}

void ConsoleLogic::OnTubeCount(int tube, int32_t count) {
    if (tube != 1 && tube != 2) return;
    NoteTubeCount(tube, count);
    // The bar is touched only when its position differs, which spares a redraw for a repeated
    // count.
    if (form_.TubeBarPos(tube) != count) form_.SetTubeBarPos(tube, count);
    // Refresh must come before ShowStatusNotice, which reads the warnings and figures from
    // insight_.
    insight_->Refresh();
    ShowStatusNotice();
}

// Each lamp has a bright colour for on and a pale one for off: bit 1 is the red field, bit 0 the
// green one. For example, 2 gives bright red and pale green.
void ConsoleLogic::OnTowerLamp(uintptr_t lampBits) {
    form_.SetFieldBkColor(IDC_LAMP2, (lampBits & 2) ? Rgb(255, 30, 30) : Rgb(255, 200, 200));
    form_.SetFieldBkColor(IDC_LAMP1, (lampBits & 1) ? Rgb(30, 255, 30) : Rgb(200, 255, 200));
}

void ConsoleLogic::OnLinerReady() {
    alarms_.Clear();  // initialised afresh: whatever stood is over
    pausedByOperator_ = false;
    form_.SetTitle(Format("%s - [%s / %s (%s)]", kTitle, member_.id.c_str(), member_.name.c_str(),
                          records::LoggedLevelText(member_.level)));
    // Group 1 goes first, because its call switches the PRJ button off and the group 2 call then
    // sets it by the link option.
    SetCommandGroup(1, true);
    SetCommandGroup(2, LinkInUse());
    // The picture follows the cylinder's position sensor as read now, so the button agrees with
    // the machine from the start.
    form_.SetButtonPicture(IDC_INPUT_HOME, line_->GetInput(kInputHomeSensor) ? PIC_HOME : PIC_INPUT);
    form_.EnableControl(IDC_START, true);
    form_.SetButtonPicture(IDC_START, PIC_START);
    form_.EnableControl(IDC_EMERGENCY, true);
    form_.SetButtonPicture(IDC_EMERGENCY, PIC_EMERGENCY);
    form_.EnableControl(IDC_CYCLE_END, true);
    form_.SetButtonPicture(IDC_CYCLE_END, PIC_CYCLE_END);
    form_.EnableControl(IDC_TUBE_END, true);
    form_.SetButtonPicture(IDC_TUBE_END, PIC_TUBE_END);
    form_.SetButtonPicture(IDC_EXIT, PIC_EXIT);
    form_.SetButtonPicture(IDC_PRJ, PIC_PROJECT);
}

void ConsoleLogic::OnRunEnded() {
    if (auto* q = platform::UiQueue::Current()) q->KillTimer(this, msg::CYCLE_TIMER);
    // Cleared together with the timer, so a hand-off message still in the queue starts nothing.
    cycleTimerOn_ = false;
    // Called with flush left at true: devices whose commits are still under way are counted before
    // the final row of the run is written.
    if (LinkInUse()) UpdateWorkReport();
    SetCommandGroup(1, true);
    SetCommandGroup(2, LinkInUse());
    form_.SetFieldBkColor(IDC_WORK_TIME, kButtonFace);
    // Both end requests apply to one run only; a button left checked would carry the request into
    // the next.
    if (form_.IsChecked(IDC_TUBE_END)) form_.SetChecked(IDC_TUBE_END, false);
    if (form_.IsChecked(IDC_CYCLE_END)) form_.SetChecked(IDC_CYCLE_END, false);
    form_.SetButtonPicture(IDC_START, PIC_START);
    form_.EnableControl(IDC_CYCLE_END, true);
    form_.EnableControl(IDC_TUBE_END, true);
    insight_->OnRunEnded();
    journal_->Maintain();
    ShowStatusNotice();
    alarms_.Clear();
    pausedByOperator_ = false;
}

void ConsoleLogic::OnCycleTimer() {
    const int32_t state = line_->State();
    // The bits are tested in order of precedence, running before stopped before ready. With none
    // of them set, the button keeps its picture.
    if (state & LINE_RUN) form_.SetButtonPicture(IDC_START, PIC_PAUSE);
    else if (state & LINE_STOP) form_.SetButtonPicture(IDC_START, PIC_RUN);
    else if (state & LINE_READY) form_.SetButtonPicture(IDC_START, PIC_START);
    // The unsigned difference stays right when the 32-bit millisecond clock wraps once during the
    // run.
    form_.SetFieldText(IDC_WORK_TIME, WorkTimeText(platform::NowMs() - runStartMs_));
    SuperviseProgramming();
    WriteWorkReportIfDue();
    journal_->CheckDiskIfDue();
    insight_->Refresh();
    ShowStatusNotice();
}

// --- Commands ------------------------------------------------------------------------

void ConsoleLogic::OnCommand(uint32_t id) {
    switch (id) {
        case IDC_START: OnStart(); break;
        case IDC_INPUT_HOME: OnInputHome(); break;
        case IDC_CYCLE_END: OnCycleEnd(); break;
        case IDC_TUBE_END: OnTubeEnd(); break;
        case IDC_EMERGENCY: OnEmergency(); break;
        case IDC_PRJ: OnPrj(); break;
        case ID_LOAD_PROJECT: OnLoadProject(); break;
        case ID_WORK_REPORT: OnWorkReport(); break;
        case ID_GENERAL_OPTIONS: OnGeneralOptions(); break;
        case ID_SETUP: OnSetup(); break;
        case ID_MANUAL_IO: OnManualIo(); break;
        case ID_RESET_PROGRAMMER: OnResetProgrammer(); break;
        case ID_RESET_HANDLER: OnResetHandler(); break;
        case ID_SHOW_PG: OnShowPg(); break;
        case ID_HIDE_PG: OnHidePg(); break;
        case ID_CONNECT_PG: OnConnectPg(); break;
        case ID_DISCONNECT_PG: OnDisconnectPg(); break;
        default: break;
    }
    // Needed for commands that are called directly. For one that came through OnMessage this is a
    // second refresh, which ends at the comparison unless something changed.
    RefreshBanner();
}

// Start, Cycle End, Tube End, Emergency, Input / Home and the Reset entries are in
// ConsoleCommands.cpp. Filled with the programmer link (Load Project, PG4UW) and the
// programming cycle and project loading (the calls forwarded from the sequences).
// The PG4UW entries are in ConsoleLink.cpp, the socket overflow in ProgrammingCycle.cpp.

void ConsoleLogic::OnPrj() {
    // Posted, not called, so the button's own handling is finished before project loading begins.
    // The message comes back through OnCommand as ID_LOAD_PROJECT.
    if (auto* q = platform::UiQueue::Current()) q->Post(this, msg::WM_COMMAND, ID_LOAD_PROJECT);
}

// The flag is set or cleared, not counted, so each opening needs its closing call after the dialog
// returns.
void ConsoleLogic::DialogOpen(bool open) { line_->SetFlags(LF_DIALOG, open); }

// The settings and records dialogs: each runs between its log lines, with the dialog flag
// set for the line controller while it is open.
void ConsoleLogic::OnManualIo() {
    DialogOpen(true);
    LogLine("LOG > Dialog Manual I/O is opened.\r\n");
    form_.RunManualIoDialog(Line());
    LogLine("LOG > Dialog Manual I/O is closed.\r\n");
    DialogOpen(false);
}

void ConsoleLogic::OnGeneralOptions() {
    DialogOpen(true);
    // One format serves both lines, so the log shows the values before and after the dialog in the
    // same layout. The port and options are read again for the second line.
    const char* line = "LOG > Dialog General(%d, %X, %X, %d) is %s.\r\n";
    LogLine(Format(line, running_.port, running_.options, operation_, running_.together, "opened"));
    // Remembered because the sheet works on running_ itself; afterwards the old port could not be
    // told from the new one.
    const int32_t port = running_.port;
    form_.RunSetupSheet(member_.level == 1, running_, operation_);
    if (running_.port != port) {
        SetupProgrammerLink();
        // The link LED follows the new link: a port that did not open must not stay lit.
        ShowLinkState();
    }
    // The link option may have changed even when the port did not, so group 2 is set on each
    // closing.
    SetCommandGroup(2, LinkInUse());
    LogLine(Format(line, running_.port, running_.options, operation_, running_.together, "closed"));
    DialogOpen(false);
}

void ConsoleLogic::OnSetup() {
    DialogOpen(true);
    LogLine(Format("LOG > Dialog Tube(%d, %d) is opened.\r\n", running_.tubeLength, target_));
    // The dialog gets the two tube counts as the bars show them and may correct them; it
    // writes the length to the INI file itself.
    settings::TubeValues v{running_.tubeLength, form_.TubeBarPos(1), form_.TubeBarPos(2), target_};
    form_.RunTubeDialog(v);
    // Only changed values are taken over, so closing the dialog unchanged does not send the length
    // to the line controller again.
    if (v.length != running_.tubeLength) TakeTubeLength(v.length);
    if (v.target != target_) ShowTarget(v.target);
    // The pass count belongs to tube 1 and the fail count to tube 2, hence the index tube - 1
    // below.
    const int32_t counts[2] = {v.passCount, v.failCount};
    for (int tube : {1, 2}) {
        // The line controller gets the count at once, while the bar follows through the posted
        // message and OnTubeCount, the same path as a count from the line. A pass count corrected
        // from 12 to 10 thus also reaches NoteTubeCount and the warnings.
        line_->SetTubeCount(tube, counts[tube - 1]);
        if (auto* q = platform::UiQueue::Current()) q->Post(this, msg::TubeCount(tube, counts[tube - 1]));
    }
    DialogOpen(false);
    // Logged after the new values are taken over, so this line shows the length and target now in
    // force.
    LogLine(Format("LOG > Dialog Tube(%d, %d) is closed.\r\n", running_.tubeLength, target_));
}

void ConsoleLogic::OnWorkReport() {
    // The number in the line is the member's level (above 0 may delete rows).
    LogLine(Format("LOG > Dialog Report(%d) is opened.\r\n", member_.level));
    form_.RunWorkReportDialog(member_.level > 0);
    LogLine(Format("LOG > Dialog Report(%d) is closed.\r\n", member_.level));
}
