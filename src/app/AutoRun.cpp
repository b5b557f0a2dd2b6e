#include "app/AutoRun.h"

#include <QAbstractButton>
#include <QApplication>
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

std::unique_ptr<AutoRun> AutoRun::WithPasswordFromInput(std::string id, int limitSeconds) {
    // Straight from the descriptor: no stream buffer keeps the line. The one buffer moves
    // on into the run, which wipes it after the login.
    std::string password;
    secret::ReadLine(STDIN_FILENO, password, kPasswordLineBytes);
    return std::make_unique<AutoRun>(std::move(id), std::move(password), std::max(1, limitSeconds));
}

AutoRun::AutoRun(std::string id, std::string password, int limitSeconds)
    : id_(std::move(id)), password_(std::move(password)), limitSeconds_(limitSeconds) {}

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
}

void AutoRun::Tick() {
    switch (step_) {
        case Step::Login: StepLogin(); break;
        case Step::WaitLink: StepWaitLink(); break;
        case Step::Project: StepProject(); break;
        case Step::Start:
        case Step::Run:
        case Step::TubeEnd: StepRun(); break;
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
        return;
    }
    if ((state & LINE_READY) && ran_) {
        Finish();
        return;
    }
    if (!(state & (LINE_STOP | LINE_EMERGENCY)) || !ran_) return;
    if (step_ == Step::TubeEnd) return;  // the second START is on its way
    if (!queueAlarm_ || (state & LINE_EMERGENCY)) {
        Fail("the machine stopped with an alarm");
        return;
    }
    Say("the input tube is used up: TUBE END, then START");
    step_ = Step::TubeEnd;
    if (auto* tubeEnd = dynamic_cast<QAbstractButton*>(view_->Control(IDC_TUBE_END))) tubeEnd->click();
    if (auto* start = dynamic_cast<QAbstractButton*>(view_->Control(IDC_START))) start->click();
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
