#include "app/AutoRun.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "app/CMainFrame.h"
#include "app/CZorvView.h"
#include "app/console/SerialLink.h"
#include "common/Messages.h"
#include "common/SecretLine.h"
#include "common/Wipe.h"
#include "common/Types.h"
#include "platform/Clock.h"
#include "platform/UiQueue.h"
#include "programmer/ui/CWorkProjectDlg.h"
#include "records/Query.h"
#include "records/Statements.h"
#include "records/ui/LoginDialog.h"
#include "settings/IniFile.h"
#include "settings/Keys.h"
#include "widgets/MessageBox.h"
#include "widgets/SecretText.h"

using namespace console;

namespace {

constexpr int kTickMs = 100;
// After the orderly end was asked for, the process ends by itself at the latest then.
constexpr int kExitGraceMs = 30000;
// The line the queue alarm logs when the input tube is used up.
constexpr const char* kQueueAlarmText = "Not found device at queue-sensor.";
// The longest password line kept (the login dialog takes 11 characters of it).
constexpr std::size_t kPasswordLineBytes = 256;
// The operator's times at the machine after an alarm (program time), as the soak's: the
// sequences' rest awaited at most, a tube out for a second, back to the console.
constexpr uint32_t kRestWaitMs = 20000;
constexpr uint32_t kTubeOutMs = 1000;
constexpr uint32_t kWalkBackMs = 500;
// START after an alarm that did not bring the run back within this long is pressed again
// (a sequence that took its stop in a wait of its own needs a second one).
constexpr uint32_t kRestartWaitMs = 20000;
constexpr int kMaxRestartsPerAlarm = 3;
constexpr int64_t kQuietEnd = 5;  // the last devices of a run see no trouble caused
// The programming result lines of the log.
constexpr const char* kPassLine = "ZIF > Programming... OK(";
constexpr const char* kSkipLine = "ZIF > Programming... SKIP";
constexpr const char* kFailLine = "ZIF > Programming... FAIL(";

template <typename T>
T* VisibleTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = dynamic_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
}

void Click(QWidget* parent, const char* name) {
    if (auto* b = parent ? parent->findChild<QAbstractButton*>(name) : nullptr) b->click();
}

}  // namespace

std::unique_ptr<AutoRun> AutoRun::WithPasswordFromInput(std::string id, int limitSeconds, int devices,
                                                        int faultEvery) {
    // Straight from the descriptor: no stream buffer keeps the line. The one buffer moves
    // on into the run, which wipes it after the login.
    std::string password;
    secret::ReadLine(STDIN_FILENO, password, kPasswordLineBytes);
    return std::make_unique<AutoRun>(std::move(id), std::move(password), std::max(1, limitSeconds), devices,
                                     faultEvery);
}

AutoRun::AutoRun(std::string id, std::string password, int limitSeconds, int devices, int faultEvery)
    : id_(std::move(id)),
      password_(std::move(password)),
      limitSeconds_(limitSeconds),
      devices_(std::max(0, devices)),
      faultEvery_(std::max(0, faultEvery)) {}

AutoRun::~AutoRun() {
    secret::Wipe(password_);
    ui::SetAnswerHook(nullptr);
    SetLogTap(nullptr);
    SetEndProcessHook(nullptr);
}

void AutoRun::Say(const std::string& text) const {
    // On a line of its own, also after a log text that has not ended its line.
    std::fprintf(stdout, "%sautorun: %s\n", atLineStart_ ? "" : "\n", text.c_str());
    atLineStart_ = true;
    std::fflush(stdout);
}

void AutoRun::Begin() {
    // The boxes an operator would answer: Apply's question and Exit's with OK; any other
    // box is shown in the terminal, and a question is answered No.
    ui::SetAnswerHook([this](const std::string& text, const std::string& caption) {
        std::string shown = text;
        for (char& c : shown)
            if (c == '\n' || c == '\r') c = ' ';
        Say("box \"" + caption + "\": " + shown);
        return ui::Answer::Ok;
    });
    SetLogTap([this](const std::string& text) { OnLogLine(text); });
    // An early end of the console (another copy runs, no database, a failed start) is no
    // finished run; its reason is the run's.
    SetEndProcessHook([this](int code, const std::string& reason) {
        Say(reason.empty() ? "the console ended before the run was done (code " + std::to_string(code) + ")"
                           : "failed: " + reason);
        std::fflush(stderr);
        ::_exit(code != 0 ? code : kFailed);
    });
    connect(&tick_, &QTimer::timeout, this, [this] { Tick(); });
    tick_.start(kTickMs);
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this,
            [this] { Fail("the run did not end within " + std::to_string(limitSeconds_) + " s"); });
    limit_.start(limitSeconds_ * 1000);
    Say("logging in as '" + id_ + "'");
}

void AutoRun::Attach(CZorvView* view) { view_ = view; }

void AutoRun::OnLogLine(const std::string& text) {
    std::string line = text;
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    std::fwrite(line.data(), 1, line.size(), stdout);  // the texts carry their own line ends
    if (!line.empty()) atLineStart_ = line.back() == '\n';
    std::fflush(stdout);
    if (text.find(kQueueAlarmText) != std::string::npos) queueAlarm_ = true;
    if (text.rfind("ALM > ", 0) == 0) {
        lastAlarm_ = text;
        ++alarms_;
    }
    if (text.rfind(kPassLine, 0) == 0 || text.rfind(kSkipLine, 0) == 0) ++logged_[0];
    if (text.rfind(kFailLine, 0) == 0) ++logged_[1];
}

void AutoRun::Tick() {
    switch (step_) {
        case Step::Login: StepLogin(); break;
        case Step::WaitLink: StepWaitLink(); break;
        case Step::Project: StepProject(); break;
        case Step::Start:
        case Step::Run:
        case Step::TubeEnd: StepRun(); break;
        case Step::Clear: StepClear(); break;
        case Step::Exit:
        case Step::Done: break;
    }
}

// The login dialog runs inside the console's window creation: its fields and OK, as typed.
void AutoRun::StepLogin() {
    auto* login = VisibleTopLevel<records::ui::LoginDialog>();
    if (!login) return;
    auto* id = login->findChild<QLineEdit*>("idEdit");
    auto* pass = login->findChild<QLineEdit*>("passEdit");
    if (!id || !pass) return;
    id->setText(QString::fromStdString(id_));
    QString typed = QString::fromStdString(password_);
    pass->setText(typed);
    Click(login, "okButton");
    // The login is done with the password, whichever way it went: our copies are wiped
    // (the dialog wipes its box).
    ::ui::WipeText(typed);
    secret::Wipe(password_);
    if (login->isVisible()) {
        // The dialog stays open after a refused login and says why in its note.
        Say("login failed: " + login->NoteText().simplified().toStdString());
        std::fflush(stdout);
        ::_exit(kFailed);  // nothing of the console exists yet: nothing to release
    }
    Say("logged in as '" + id_ + "'");
    step_ = Step::WaitLink;
}

// The work project needs the programmer's device and the PRJ button (the line controller
// ready, the remote-control link in use). Over the serial line alone there is no work
// project: START once the line controller is ready.
void AutoRun::StepWaitLink() {
    if (!view_) return;
    ConsoleLogic& logic = view_->Logic();
    if (!logic.LinkInUse()) {
        if (!logic.Serial().IsOpen()) {
            Fail("no link to the programmer: the serial port did not open");
            return;
        }
        if (!view_->IsControlEnabled(IDC_START)) return;
        Say("the serial line alone: no work project to apply");
        PressStart();
        return;
    }
    if (logic.Project().deviceName.empty() || !view_->IsControlEnabled(IDC_PRJ)) return;
    Say("the programmer reports " + logic.Project().deviceName + "; applying the work project " +
        settings::keys::WorkProjectFolder.Read());
    step_ = Step::Project;
    if (auto* prj = dynamic_cast<QAbstractButton*>(view_->Control(IDC_PRJ))) prj->click();
}

// PRJ opens the work project dialog (modal): Apply (its question answered OK), Close.
void AutoRun::StepProject() {
    auto* dlg = VisibleTopLevel<programmer::ui::CWorkProjectDlg>();
    if (dlg && !applied_) {
        applied_ = true;
        Click(dlg, "apply");
        if (!view_->Logic().ProjectLoaded()) {
            Fail("the work project was not applied (no files in " + dlg->GetFolder() + "?)");
            Click(dlg, "close");
            return;
        }
        Click(dlg, "close");
        return;
    }
    if (dlg || !applied_) return;
    PressStart();
}

void AutoRun::PressStart() {
    if (devices_ > 0 && !attendant_) {
        const std::shared_ptr<machine::CMachine> m = view_->Logic().Machine();
        if (!m) {
            Fail("--autorun-devices needs the simulated machine ([IO] Driver=sim)");
            return;
        }
        attendant_ = std::make_unique<machine::Attendant>(*m, devices_);
        attendant_->Refill();
        // The operator of a long run watches the machine and the production figures: both
        // windows open, alive beside the console.
        std::string opened;
        for (const char* name : {"showMachineWindow", "showProductionWindow"}) {
            auto* show = view_->Frame()->findChild<QAction*>(name);
            if (!show) continue;
            show->trigger();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != view_->Frame() && w->isWindow() && !w->windowTitle().isEmpty() &&
                    opened.find(w->windowTitle().toStdString()) == std::string::npos)
                    opened += (opened.empty() ? "" : "; ") + w->windowTitle().toStdString();
        }
        if (!opened.empty()) Say("windows open beside the console: " + opened);
        nextFaultAt_ = faultEvery_;
        Say("the operator feeds " + std::to_string(devices_) + " devices" +
            (faultEvery_ > 0 ? ", a trouble about every " + std::to_string(faultEvery_) + " devices" : ""));
    }
    Say("START");
    step_ = Step::Start;
    queueAlarm_ = false;
    if (auto* start = dynamic_cast<QAbstractButton*>(view_->Control(IDC_START))) start->click();
}

// The run: when the queue alarm has stopped the machine, TUBE END and START end it; when
// the line controller is ready again, the run has ended.
void AutoRun::StepRun() {
    const int32_t state = view_->Logic().Line().State();
    if (state & LINE_RUN) {
        ran_ = true;
        if (step_ == Step::Start) step_ = Step::Run;
        if (attendant_) Attend();
        return;
    }
    if ((state & LINE_READY) && ran_) {
        Finish();
        return;
    }
    if (!(state & (LINE_STOP | LINE_EMERGENCY)) || !ran_) return;
    if (step_ == Step::TubeEnd) return;  // the second START is on its way
    if (attendant_ && !(state & LINE_EMERGENCY) && !(queueAlarm_ && attendant_->AllFed())) {
        BeginClear();
        return;
    }
    if (!queueAlarm_ || (state & LINE_EMERGENCY)) {
        Fail("the machine stopped with an alarm");
        return;
    }
    Say("the input tube is used up: TUBE END, then START");
    step_ = Step::TubeEnd;
    CheckTubeEnd();
    if (auto* start = dynamic_cast<QAbstractButton*>(view_->Control(IDC_START))) start->click();
}

// TUBE END checked (a click on a box already checked would clear it).
void AutoRun::CheckTubeEnd() {
    tubeEndChecked_ = true;
    if (view_->IsChecked(IDC_TUBE_END)) return;
    if (auto* tubeEnd = dynamic_cast<QAbstractButton*>(view_->Control(IDC_TUBE_END))) tubeEnd->click();
}

// During the run: the input tube refilled, TUBE END once every device is in, a trouble
// caused now and then, one that stops nothing switched off again after a few devices.
void AutoRun::Attend() {
    attendant_->Refill();
    if (attendant_->AllFed() && !tubeEndChecked_) {
        Say("all " + std::to_string(devices_) + " devices are in: TUBE END");
        CheckTubeEnd();
    }
    const DayRecord& day = view_->Logic().Day();
    const int64_t counted = int64_t{day.pass} + day.fail;
    if (clearSilentAt_ >= 0 && counted >= clearSilentAt_) {
        attendant_->ClearFaults();
        clearSilentAt_ = -1;
    }
    // None among the run's last devices: it ends in order, with every tube in place.
    if (faultEvery_ > 0 && counted >= nextFaultAt_ && counted + std::max<int64_t>(kQuietEnd, faultEvery_) < devices_) {
        const auto t = static_cast<machine::Trouble>(nextTrouble_);
        // A tube is taken away while no device is on its way to it (as the operator of
        // the soak does, right after a device was counted): one released meanwhile would
        // be counted and fall beside the tubes.
        if (t == machine::Trouble::TubePulled) {
            const auto n = view_->Logic().Machine()->PlaceCounts();
            if (n[static_cast<int>(machine::Place::Transfer)] + n[static_cast<int>(machine::Place::Egress)] +
                    n[static_cast<int>(machine::Place::Lade)] > 0)
                return;
        }
        nextTrouble_ = (nextTrouble_ + 1) % static_cast<int>(machine::Trouble::kCount);
        ++troubles_;
        // The tube taken away alternates between the two.
        attendant_->Cause(t, troubles_ % 2 ? machine::Tube::Pass : machine::Tube::Fail);
        Say(std::string("trouble at the machine: ") + machine::TroubleName(t));
        if (machine::Silent(t)) clearSilentAt_ = counted + 3;
        nextFaultAt_ = counted + faultEvery_;
    }
}

// An alarm stopped the machine: the soak's way of clearing it, on the program clock.
void AutoRun::BeginClear() {
    step_ = Step::Clear;
    clearing_ = Clearing::Rest;
    clearBeganMs_ = platform::NowMs();
    std::string shown = lastAlarm_;
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
    Say("the machine stopped: " + (shown.empty() ? std::string("no alarm line") : shown));
}

void AutoRun::StepClear() {
    const uint32_t now = platform::NowMs();
    ConsoleLogic& logic = view_->Logic();
    switch (clearing_) {
        case Clearing::Rest: {
            if (logic.Line().SequencesBusy() && now - clearBeganMs_ < kRestWaitMs) return;
            machine::Tube full;
            const bool wasFull = machine::Attendant::TubeFullAlarm(lastAlarm_, &full);
            if (wasFull) {
                attendant_->TakeOut(full);
                Say(std::string("the ") + (full == machine::Tube::Pass ? "PASS" : "FAIL") +
                    " tube is full: taken out, an empty one put in");
            }
            attendant_->ClearFaults();
            clearSilentAt_ = -1;
            clearing_ = Clearing::TubeIn;
            clearAtMs_ = now + (wasFull ? kTubeOutMs : 0);
            return;
        }
        case Clearing::TubeIn:
            if (now - clearAtMs_ >= 0x80000000u) return;  // not yet
            for (const machine::Tube t : {machine::Tube::Pass, machine::Tube::Fail}) {
                attendant_->PutIn(t);  // the empty tube, or one that was taken away
                if (attendant_->Pulled(t)) attendant_->PutBack(t);
            }
            attendant_->Refill();
            clearing_ = Clearing::Restart;
            clearAtMs_ = now + kTubeOutMs + kWalkBackMs;  // the presence watch sees it; back to the console
            return;
        case Clearing::Restart:
            if (now - clearAtMs_ >= 0x80000000u) return;
            restarts_ = 0;
            [[fallthrough]];
        case Clearing::Started:
            if (logic.Line().State() & LINE_RUN) {
                step_ = Step::Run;
                queueAlarm_ = false;
                return;
            }
            if ((logic.Line().State() & LINE_READY) && ran_) {
                Finish();
                return;
            }
            // The run came back and stopped again between two looks: a new alarm to clear.
            if (clearing_ == Clearing::Started && alarms_ > alarmsAtStart_ &&
                (logic.Line().State() & LINE_STOP)) {
                BeginClear();
                return;
            }
            if (clearing_ == Clearing::Started && now - clearAtMs_ < kRestartWaitMs) return;
            if (restarts_ >= kMaxRestartsPerAlarm) {
                Fail("START did not bring the run back after the alarm " + lastAlarm_);
                return;
            }
            ++restarts_;
            clearing_ = Clearing::Started;
            clearAtMs_ = now;
            alarmsAtStart_ = alarms_;
            queueAlarm_ = false;
            if (auto* start = dynamic_cast<QAbstractButton*>(view_->Control(IDC_START))) start->click();
            return;
    }
}

// What the form, the row and the log counted against what the tubes hold (with the
// devices taken out with them); without a number of devices the tubes are not known.
bool AutoRun::CountsAgree(const DayRecord& day, const records::WorkReportRow* row) {
    auto shown = [this](ControlId id) {
        auto* label = dynamic_cast<QLabel*>(view_->Control(id));
        return label ? label->text().toLongLong() : -1;
    };
    const long long form[2] = {shown(IDC_SUCCESS), shown(IDC_FAILURE)};
    Say("counted: form PASS " + std::to_string(form[0]) + " FAIL " + std::to_string(form[1]) + ", log PASS " +
        std::to_string(logged_[0]) + " FAIL " + std::to_string(logged_[1]) +
        (row ? ", row pass " + std::to_string(row->pass) + " fail " + std::to_string(row->fail) : std::string()));
    if (!attendant_) return true;
    const std::shared_ptr<machine::CMachine> m = view_->Logic().Machine();
    const auto n = m->PlaceCounts();
    auto at = [&n](machine::Place p) { return static_cast<int64_t>(n[static_cast<int>(p)]); };
    using P = machine::Place;
    const int64_t tube[2] = {at(P::PassTube) + attendant_->takenOut[0], at(P::FailTube) + attendant_->takenOut[1]};
    const int64_t lost = at(P::Removed) - attendant_->takenOut[0] - attendant_->takenOut[1];
    Say("the tubes: PASS " + std::to_string(tube[0]) + " FAIL " + std::to_string(tube[1]) + " (taken out " +
        std::to_string(attendant_->takenOut[0]) + " and " + std::to_string(attendant_->takenOut[1]) +
        "); devices " + std::to_string(attendant_->Created()) + ", left in the input tube " +
        std::to_string(at(P::InputTube) + at(P::Queue)) + ", in the machine " +
        std::to_string(at(P::Ingress) + at(P::Lade) + at(P::Transfer) + at(P::Egress)) + ", on the floor " +
        std::to_string(at(P::Floor)) + ", lost " + std::to_string(lost) + "; alarms " + std::to_string(alarms_) +
        ", troubles caused " + std::to_string(troubles_));
    bool agree = lost == 0 && day.pass == tube[0] && day.fail == tube[1];
    for (int t = 0; t < 2; ++t) agree = agree && form[t] == tube[t];
    if (row) agree = agree && row->pass == tube[0] && row->fail == tube[1];
    return agree;
}

void AutoRun::Finish() {
    ConsoleLogic& logic = view_->Logic();
    if (!logic.LinkInUse()) {
        FinishSerialAlone();
        return;
    }
    const DayRecord& day = logic.Day();
    const ProjectInfo& project = logic.Project();
    const std::filesystem::path workspace = std::filesystem::current_path();
    Say("the run has ended");
    Say("workspace: " + workspace.string());
    const std::string db = (workspace / settings::keys::DbPath.Read()).lexically_normal().string();
    // The row as the database holds it (the run's end has written it).
    records::WorkReportRow row;
    const records::WorkReportKey key{project.deviceName, project.projectLogName,
                                     records::ReportDate(day.year, day.month, day.day)};
    const bool found = logic.Query() && records::FindWorkReport(*logic.Query(), key, row) == records::Lookup::Found;
    if (found) {
        Say("database: " + db + ", table work_report, row device=" + key.device + " eprj_file=" + key.eprjFile +
            " date1=" + key.date1 + ": total " + std::to_string(row.total) + ", pass " + std::to_string(row.pass) +
            ", fail " + std::to_string(row.fail) + ", times " + std::to_string(row.times) + " s");
    } else {
        Say("database: " + db + ": the day's work_report row was not found");
    }
    Say("project log: " + (workspace / logic.WorkFiles().folder / kProjectLogFile).lexically_normal().string());
    if (!found || row.pass + row.fail <= 0) {
        Fail("no device was counted");
        return;
    }
    if (!CountsAgree(day, &row)) {
        Fail("the counts do not agree with the tubes");
        return;
    }
    Exit();
}

// The serial line alone keeps no work report and no project log: the console's counts.
void AutoRun::FinishSerialAlone() {
    const DayRecord& day = view_->Logic().Day();
    Say("the run has ended");
    Say("workspace: " + std::filesystem::current_path().string());
    Say("the serial line alone keeps no work report: pass " + std::to_string(day.pass) + ", fail " +
        std::to_string(day.fail));
    if (day.pass + day.fail <= 0) {
        Fail("no device was counted");
        return;
    }
    if (!CountsAgree(day, nullptr)) {
        Fail("the counts do not agree with the tubes");
        return;
    }
    Exit();
}

void AutoRun::Fail(const std::string& why) {
    if (code_ == 0) code_ = kFailed;
    Say("failed: " + why);
    if (exiting_) return;
    exiting_ = true;
    step_ = Step::Done;
    // The orderly end without the Exit command's check of a running handler.
    if (view_) {
        if (auto* q = platform::UiQueue::Current()) q->Post(view_->Frame(), msg::WM_APP_EXIT);
    } else {
        QCoreApplication::exit(code_);
    }
    QTimer::singleShot(kExitGraceMs, [code = code_] {
        std::fprintf(stdout, "autorun: the console did not end; ending it\n");
        std::fflush(stdout);
        ::_exit(code);
    });
}

// The Exit command as the button gives it; its question is answered OK.
void AutoRun::Exit() {
    exiting_ = true;
    step_ = Step::Exit;
    tick_.stop();
    limit_.stop();
    Say("Exit");
    if (auto* exit = dynamic_cast<QAbstractButton*>(view_->Control(IDC_EXIT))) exit->click();
    QTimer::singleShot(kExitGraceMs, [] {
        std::fprintf(stdout, "autorun: failed: the console did not end after Exit\n");
        std::fflush(stdout);
        ::_exit(kFailed);
    });
}
