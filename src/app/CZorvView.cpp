/*
 * Carries out what the console logic asks of its form: log lines, field texts, pictures, tube
 * bars, lamps and modal dialogs, with the controls looked up by id. The view owns the logic and
 * hands the frame a plain pointer to it. Log lines go first to the start-up window and are
 * remembered; the first show replays them into the lasting log view. At the end OnDestroyWindow
 * saves and stops things while the logic is still whole, and only then may the destructor free the
 * parts. Two process-wide hooks let an unattended run follow the log and take over a sudden end.
 */
#include "app/CZorvView.h"


#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "app/CMainFrame.h"
#include "app/ConsoleTexts.h"
#include "app/StateBanner.h"
#include "records/ui/WorkReportDialog.h"
#include "app/StartupWindow.h"
#include "common/Messages.h"
#include "platform/EndSignals.h"
#include "platform/UiQueue.h"
#include "programmer/Site.h"
#include "programmer/ui/CWorkProjectDlg.h"
#include "records/Query.h"
#include "app/console/LineStatus.h"
#include "settings/ui/CManualIoDlg.h"
#include "settings/IniFile.h"
#include "settings/ui/CTubeDlg.h"
#include "settings/ui/SetupSheet.h"
#include "widgets/CColorStatic.h"
#include "widgets/CLed.h"
#include "widgets/CProgressBar.h"
#include "widgets/MessageBox.h"

using namespace console;
using formstyle::Scaled;

namespace {
std::function<void(int, const std::string&)> g_endHook;
std::function<void(const std::string&)> g_logTap;
// The size is passed along, so the text is taken as UTF-8 in its full length, even past a zero
// byte.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

// There is one hook for the whole process: a new one replaces the old, and an empty function
// removes it.
void SetEndProcessHook(std::function<void(int, const std::string&)> hook) { g_endHook = std::move(hook); }
void SetLogTap(std::function<void(const std::string&)> tap) { g_logTap = std::move(tap); }

void EndProcess(int code, const std::string& reason) {
    // One line, whatever line breaks the driver's message holds.
    std::string line = reason;
    // Each break becomes one blank, so "Port\r\nbusy" is printed as "Port  busy" with two blanks.
    for (char& c : line)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    if (!line.empty()) std::fprintf(stderr, "zorvcons: %s\n", line.c_str());
    // The hook gets the flattened line, and gets it even when the reason is empty and nothing was
    // printed. Should it return after all, the process still ends below.
    if (g_endHook) g_endHook(code, line);
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit runs no destructors or atexit handlers and does not flush stdio, hence the two flushes
    // before it.
    _exit(code);
}

CZorvView::CZorvView(CMainFrame* frame) : QWidget(frame), frame_(frame) {
    setObjectName("CZorvView");
    logic_ = std::make_unique<ConsoleLogic>(*this);
    BuildForm();
    // The frame keeps a bare pointer to an object this view owns; the destructor takes it back
    // before the logic is freed.
    frame_->SetCommandTarget(logic_.get());
}

CZorvView::~CZorvView() {
    // Release in order: pictures and fonts, start-up window and controls, serial port,
    // programmer client, remote-control library, work file list, line controller (the
    // logic's). The instance guard and the database connection follow (app::Assembly).
    frame_->SetCommandTarget(nullptr);
    if (auto* q = platform::UiQueue::Current()) q->Forget(&emergencyTarget_);
    pictures_.Release();
    // Still set only when the console ends before its form was first shown; otherwise
    // OnInitialUpdate has deleted it already and this does nothing.
    delete startup_;
    startup_ = nullptr;
    // With the start-up window and the log view both gone, a line logged while the logic is being
    // destroyed makes AppendLog return false instead of reaching a freed object.
    logView_.reset();
    logic_.reset();
}

// From here until OnInitialUpdate, AppendLog writes to this window and also collects the lines for
// the replay.
void CZorvView::ShowStartupWindow() {
    startup_ = new StartupWindow(this);
    startup_->PlaceInMiddle(frame_->ScreenWidth(), frame_->ScreenHeight());
    startup_->show();
}

void CZorvView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!firstShown_) {
        // Set before the call, so that a show event arriving while the first one is still being
        // handled cannot run the set-up twice. Later shows skip it too.
        firstShown_ = true;
        OnInitialUpdate();
    }
}

void CZorvView::OnInitialUpdate() {
    frame_->FitToForm();
    // Done while the start-up window still stands: what the link set-up logs is collected in
    // startupLines_ and so reaches the log view as well. Between the deletion below and the new
    // log view, a line would find no place to go.
    logic_->SetupProgrammerLink();
    delete startup_;
    startup_ = nullptr;
    logView_ = std::make_unique<CRichViewInform>();
    logView_->Attach(logBox_);
    logView_->SetWriteThrough(true);  // every line shown is in the day's file at once
    // The tap is read at each note, not copied here, so one that is set or removed later takes
    // effect at once.
    logView_->SetNoteTap([](const std::string& text) {
        if (g_logTap) g_logTap(text);
    });
    for (const auto& [text, kind] : startupLines_) logView_->AppendText(text, kind);
    startupLines_.clear();
    logic_->SetupDisplayControls();
    logic_->ShowLinkState();
    logic_->ResetTubeBars();
    // A reference, so the default put in place of 0 is stored in the running settings and not
    // merely displayed.
    int32_t& tubeLength = logic_->Running().tubeLength;
    if (tubeLength == 0) tubeLength = ConsoleLogic::kDefaultTubeLength;
    logic_->ShowTubeLength(tubeLength);
}

// Needs the fields made by BuildForm, and both fonts must be set before ApplyFonts measures with
// them.
void CZorvView::LoadPicturesAndFonts() {
    pictures_.Load();
    largeFont_ = formstyle::LargeFont();
    tahomaFont_ = formstyle::TahomaFont();
    ApplyFonts();
}

// Every id listed here must have been added by BuildForm: the result of Field is used without a
// null check.
void CZorvView::ApplyFonts() {
    for (ControlId id : {IDC_SUCCESS, IDC_FAILURE}) {
        CColorStatic* f = Field(id);
        f->setFont(largeFont_);
        f->SetShrinkToFit(true);  // a five-digit day count still shows whole
        f->setMinimumHeight(QFontMetrics(largeFont_).height());
    }
    const QFontMetrics fm(tahomaFont_);
    for (ControlId id : {IDC_TUBE_LENGTH, IDC_WORK_TIME, IDC_PROJECT, IDC_TARGET, IDC_DEVICE, IDC_CHECKSUM}) {
        CColorStatic* f = Field(id);
        f->setFont(tahomaFont_);
        f->SetShrinkToFit(true);  // a long device name narrows rather than being cut
        // Room for the text plus margin and frame on both sides: a font height of 20 with margin 2
        // and frame 1 gives 20 + 2 * 3 = 26.
        f->setMinimumHeight(fm.height() + 2 * (f->margin() + f->frameWidth()));
    }
    // A device name of some twenty characters fits at the field's own size; the
    // numbers' column is as wide as the work clock needs.
    for (ControlId id : {IDC_PROJECT, IDC_DEVICE, IDC_CHECKSUM}) Field(id)->setMinimumWidth(fm.averageCharWidth() * 20);
    // Measured on a sample of the clock's own form, with a little air, so the fixed width follows
    // the font.
    const int clock = fm.horizontalAdvance("00 : 00 : 00") + Scaled(10);
    for (ControlId id : {IDC_TUBE_LENGTH, IDC_WORK_TIME, IDC_TARGET}) {
        CColorStatic* f = Field(id);
        f->setFixedWidth(clock + 2 * (f->margin() + f->frameWidth()));
    }
}

void CZorvView::OnExit() {
    if (logic_->LineRunning()) {
        ui::ShowMessage(this, QT_TRANSLATE_NOOP("MessageBox", "Handler is running!\n\nPlaese step the handler after this button       \n"),
                        QT_TRANSLATE_NOOP("MessageBox", "ZorvCons"), ui::Icon::Exclamation);
        return;
    }
    if (ui::ShowMessage(this, QT_TRANSLATE_NOOP("MessageBox", "Do you close the program?         \n\n"), QT_TRANSLATE_NOOP("MessageBox", "EXIT"), ui::Icon::Question,
                        ui::Buttons::OkCancel) != ui::Answer::Ok)
        return;
    // The programmer application is left visible.
    logic_->SendPgCommand(PG_SHOW);
    // Posted rather than called, so the button's handler can return before the frame deals with
    // the end.
    if (auto* q = platform::UiQueue::Current()) q->Post(frame_, msg::WM_APP_EXIT);
}

void CZorvView::OnDestroyWindow() {
    if (windowDestroyed_) return;
    windowDestroyed_ = true;
    if (logView_) logView_->SaveToDailyLog();
    // The order of the conditions matters. UpdateWorkReport does the writing, and is reached only
    // with the link in use and a project loaded; the conditions after it merely decide on the box.
    // ending_ stands last so that a signal suppresses the box but not the attempt to write the
    // report.
    if (logic_->LinkInUse() && logic_->ProjectLoaded() && !logic_->UpdateWorkReport() &&
        logic_->WorkReportBehind() && logic_->Journal().IsOpen() && !ending_) {
        // Exit with the records database unreachable or locked: nothing is lost.
        ui::ShowMessage(this, kCountsKeptText, QT_TRANSLATE_NOOP("MessageBox", "ZorvCons"), ui::Icon::Information);
    }
    if (auto* q = platform::UiQueue::Current()) {
        // The timers are registered under the logic's address, so they are stopped here while that
        // object still exists.
        for (uint32_t t : {msg::CYCLE_TIMER, msg::SERIALINTERVAL_TIMER, msg::REMOTEINTERVAL_TIMER})
            q->KillTimer(logic_.get(), t);
    }
    // The line controller's window goes with the console's: PACE_TIMER, outputs off.
    logic_->CloseLineController();
}

void CZorvView::EndOnSignal(int signal) {
    if (ending_) return;
    // Set first: it turns away a repeated signal and also keeps OnDestroyWindow from opening a box
    // nobody may be there to answer.
    ending_ = true;
    logic_->LogLine(std::string("LOG > ") + platform::EndSignalWatch::Name(signal) + ": the program ends.\r\n");
    // The operator's pause: the line comes to rest before its outputs are switched off.
    if (logic_->LineRunning()) logic_->OnStart();
    frame_->EndApproved();
}

// --- ConsoleForm -----------------------------------------------------------------------

bool CZorvView::AppendLog(const std::string& text, LogKind kind) {
    // The tap sees the line even when no window can take it; the return value tells whether it was
    // shown.
    if (g_logTap) g_logTap(text);
    if (startup_) {
        startup_->View().AppendText(text, kind);
        startupLines_.emplace_back(text, kind);
        return true;
    }
    if (logView_) {
        logView_->AppendText(text, kind);
        return true;
    }
    return false;
}

// Uses find, not the map's operator[], so asking for an unknown id gives null and leaves no empty
// entry behind. The setters below rely on that null to ignore such ids.
CColorStatic* CZorvView::Field(ControlId id) const {
    auto it = fields_.find(id);
    return it == fields_.end() ? nullptr : it->second;
}

QAbstractButton* CZorvView::Button(ControlId id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

// Tube 1 is the pass tube and 2 the fail tube; for any other number the setters do nothing and
// TubeBarPos gives 0.
CProgressBar* CZorvView::Tube(int tube) const { return tube == 1 ? passTube_ : tube == 2 ? failTube_ : nullptr; }

QWidget* CZorvView::Control(ControlId id) const {
    if (auto* f = Field(id)) return f;
    if (auto* b = Button(id)) return b;
    switch (id) {
        case IDC_SOCKET: return socket_;
        case IDC_PASS_TUBE: return passTube_;
        case IDC_FAIL_TUBE: return failTube_;
        case IDC_LOG: return logBox_;
        case IDC_ACTIVITY_LED: return activityLed_;
        case IDC_LINK_LED: return linkLed_;
        case IDC_PROGRESS: return progress_;
        default: return nullptr;
    }
}

void CZorvView::SetFieldText(ControlId field, const std::string& text) {
    if (auto* f = Field(field)) f->setText(Q(text));
}

void CZorvView::SetFieldColors(ControlId field, ColorRef text, ColorRef bk) {
    if (auto* f = Field(field)) {
        f->SetTextColor(formstyle::ToColor(text, palette()));
        f->SetBkColor(formstyle::ToColor(bk, palette()));
    }
}

void CZorvView::SetFieldBkColor(ControlId field, ColorRef bk) {
    if (auto* f = Field(field)) f->SetBkColor(formstyle::ToColor(bk, palette()));
}

void CZorvView::SetTubeRange(int32_t maximum) {
    // Clamped before narrowing to 16 bits: 40000 becomes 32767, where a bare cast would give
    // -25536, and a negative maximum becomes 0.
    const auto upper = static_cast<int16_t>(std::clamp<int32_t>(maximum, 0, INT16_MAX));
    passTube_->SetRange(0, upper);
    failTube_->SetRange(0, upper);
}

int32_t CZorvView::TubeBarPos(int tube) const {
    const CProgressBar* bar = Tube(tube);
    return bar ? bar->GetPos() : 0;
}

void CZorvView::SetTubeBarPos(int tube, int32_t position) {
    if (CProgressBar* bar = Tube(tube)) bar->SetPos(position);
}

void CZorvView::SetTubeBarKind(int tube, int32_t kind) {
    if (CProgressBar* bar = Tube(tube)) bar->SetKind(kind);
}

void CZorvView::SetupProgress(const std::string& caption, int16_t maximum) {
    progress_->SetCaption(app::ConsoleTexts::Shown(caption));
    progress_->SetRange(0, maximum);
}

void CZorvView::SetProgressPos(int32_t position) { progress_->SetPos(position); }
int32_t CZorvView::ProgressPos() const { return progress_->GetPos(); }

void CZorvView::SetSocketPicture(PictureId picture) {
    socket_->setPixmap(pictures_.Get(picture));
    socket_->setProperty("picture", static_cast<int>(picture));
    // What the picture shows, for screen readers.
    const char* state = picture == PIC_CHIP_WHITE       ? QT_TRANSLATE_NOOP("CZorvView", "inserted")
                        : picture == PIC_CHIP_HOURGLASS ? QT_TRANSLATE_NOOP("CZorvView", "programming")
                        : picture == PIC_CHIP_GREEN     ? QT_TRANSLATE_NOOP("CZorvView", "pass")
                        : picture == PIC_CHIP_RED       ? QT_TRANSLATE_NOOP("CZorvView", "fail")
                                                        : QT_TRANSLATE_NOOP("CZorvView", "empty");
    // Translated at each change of picture, since the macros above only mark the words. A picture
    // other than the four named ones reads as "empty".
    socket_->setAccessibleDescription(QCoreApplication::translate("CZorvView", state));
}

void CZorvView::SetButtonPicture(ControlId button, PictureId picture) {
    QAbstractButton* b = Button(button);
    if (!b) return;
    auto it = buttonPictures_.find(button);
    if (it != buttonPictures_.end() && it->second == picture) return;  // each tick: no redraw when unchanged
    const QPixmap pm = pictures_.Get(picture);
    // Leaves before the picture is remembered, so a button whose picture is missing keeps its text
    // and the next call tries again.
    if (pm.isNull()) return;
    buttonPictures_[button] = picture;
    // The picture replaces the text; the text's mnemonic (Alt+X for E&xit) stays.
    const QKeySequence mnemonic = b->shortcut();
    // setText derives the shortcut from the text, so an empty text clears it; that is why it was
    // read beforehand and is set again below.
    b->setText(QString());
    b->setShortcut(mnemonic);
    b->setIcon(QIcon(pm));
    b->setIconSize(pm.size());
    b->setProperty("picture", static_cast<int>(picture));
}

void CZorvView::EnableControl(ControlId control, bool enable) {
    if (QWidget* w = Control(control)) w->setEnabled(enable);
}

bool CZorvView::IsControlEnabled(ControlId control) const {
    const QWidget* w = Control(control);
    // An unknown id counts as disabled. Qt also reports a control as disabled while one of its
    // parents is.
    return w && w->isEnabled();
}

bool CZorvView::IsChecked(ControlId checkBox) const {
    const QAbstractButton* b = Button(checkBox);
    return b && b->isChecked();
}

void CZorvView::SetChecked(ControlId checkBox, bool checked) {
    // Emits toggled when the state changes but never clicked, unlike an operator's press.
    if (QAbstractButton* b = Button(checkBox)) b->setChecked(checked);
}

void CZorvView::SetLed(Led led, bool lit) {
    const int state = lit ? CLed::LED_ON : CLed::LED_OFF;
    if (led == Led::Link) linkLed_->SetLed(CLed::LED_YELLOW, state, CLed::LED_ROUND);
    else activityLed_->SetLed(CLed::LED_GREEN, state, CLed::LED_ROUND);
}

// The logic's texts in the operator's language.
void CZorvView::SetTitle(const std::string& title) { frame_->setWindowTitle(app::ConsoleTexts::Shown(title)); }

void CZorvView::SetStatusNotice(const std::string& notice) { frame_->SetStatusNotice(app::ConsoleTexts::Shown(notice)); }
void CZorvView::SetStatusFigures(const std::string& figures) {
    frame_->SetStatusFigures(app::ConsoleTexts::Shown(figures));
}
void CZorvView::SetStatusIdleText(const std::string& text) { frame_->SetStatusIdleText(app::ConsoleTexts::Shown(text)); }
void CZorvView::SetStatusWarnings(const std::string& warnings) {
    frame_->SetStatusWarnings(app::ConsoleTexts::Shown(warnings));
}

void CZorvView::ShowBanner(const console::BannerState& banner) {
    if (banner_) banner_->Show(banner);
}

void CZorvView::RunSetupSheet(bool allPages, settings::RunningSettings& running, int32_t& operation) {
    settings::ui::SetupSheet sheet(allPages, running, operation, logic_->Query(), this);
    // exec runs its own event loop, so timers and other events are still handled while the sheet
    // is open, as with the dialogs below.
    sheet.exec();
}

void CZorvView::RunManualIoDialog(LineStatus& line) {
    // Declared before the dialog that refers to it, and therefore destroyed after it.
    settings::ui::ManualIoLineOf<LineStatus> io(line);
    settings::ui::CManualIoDlg dlg(io, this);
    dlg.exec();
}

bool CZorvView::RunWorkProjectDialog(const std::string& fileExt, platform::MessageTarget* console, int32_t tubeLength,
                                     bool& repeat) {
    programmer::ui::CWorkProjectDlg dlg(console, fileExt, tubeLength, this);
    dlg.exec();
    // Taken over however the dialog was closed; the return value true does not mean that the
    // operator accepted.
    repeat = dlg.Repeat();
    return true;
}

bool CZorvView::RunTubeDialog(settings::TubeValues& values) {
    settings::ui::CTubeDlg dlg(values, this);
    dlg.exec();
    // Written back without looking at the result of exec, so the caller's values are replaced by
    // whatever the dialog holds at its close.
    values = dlg.Values();
    return true;
}

void CZorvView::RunWorkReportDialog(bool mayDelete) {
    records::CQuery* query = logic_->Query();
    if (!query) return;  // no records database: nothing to browse
    records::ui::WorkReportDialog dlg(*query, mayDelete, this);
    dlg.exec();
}

bool CZorvView::AskQuestion(const std::string& text, const std::string& caption) {
    // Anything but Yes counts as a no.
    return ui::ShowMessage(this, text, caption, ui::Icon::Question, ui::Buttons::YesNo) == ui::Answer::Yes;
}

intptr_t CZorvView::EmergencyTarget::OnMessage(const platform::Message& m) {
    QAbstractButton* b = view_.Button(IDC_EMERGENCY);
    if (!b) return 0;
    // click() does nothing on a disabled button; on an enabled one it emits clicked and flips a
    // checkable button's state. The set-check message below only puts the state, without a click.
    if (m.id == msg::BM_CLICK) b->click();  // handled as the operator's press
    else if (m.id == msg::BM_SETCHECK) b->setChecked(m.wParam == msg::BST_CHECKED);
    return 0;
}
