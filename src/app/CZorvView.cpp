#include "app/CZorvView.h"

#include <QGridLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTextEdit>
#include <cstdio>
#include <unistd.h>

#include "app/CMainFrame.h"
#include "app/StartupWindow.h"
#include "common/Messages.h"
#include "platform/Trace.h"
#include "platform/UiQueue.h"
#include "settings/Keys.h"
#include "widgets/MessageBox.h"

void EndProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

CZorvView::CZorvView(CMainFrame* frame) : QWidget(frame), frame_(frame) {
    setObjectName("CZorvView");
    logic_ = std::make_unique<ConsoleLogic>(*this);
    BuildForm();
    if (!BindRemoteControl()) {
        ui::ShowMessage(nullptr, "Load remote control error!", "error", ui::Icon::Stop);
        EndProcess(0);
    }
    CreateProgrammerClient();
}

CZorvView::~CZorvView() {
    // Release in order: pictures and fonts, start-up window and controls, serial port,
    // programmer client, remote-control library, work file list, line controller,
    // instance guard, database connection.
    delete startup_;
    startup_ = nullptr;
    logView_.reset();
    guard_.reset();
}

void CZorvView::BuildForm() {
    auto* grid = new QGridLayout(this);
    logBox_ = new QTextEdit(this);
    logBox_->setObjectName("log");
    logBox_->setMinimumSize(600, 300);
    startButton_ = new QPushButton("Start", this);
    startButton_->setObjectName("start");
    startButton_->setEnabled(false);
    prjButton_ = new QPushButton("PRJ", this);
    prjButton_->setObjectName("prj");
    prjButton_->setEnabled(false);
    exitButton_ = new QPushButton("E&xit", this);
    exitButton_->setObjectName("exit");
    grid->addWidget(logBox_, 0, 0, 4, 1);
    grid->addWidget(startButton_, 0, 1);
    grid->addWidget(prjButton_, 1, 1);
    grid->addWidget(exitButton_, 3, 1);
    connect(exitButton_, &QPushButton::clicked, this, [this] { OnExit(); });
}

bool CZorvView::OnCreate() {
    // 2. Only one console per user.
    guard_ = std::make_unique<platform::InstanceGuard>("ZorvControlSoftwareForKolvar7100");
    CMainFrame* frame = frame_;
    guard_->SetRaiseHandler([frame] {
        if (auto* q = platform::UiQueue::Current()) q->Post(frame, CMainFrame::kComeToFront);
    });
    if (!guard_->Acquire()) EndProcess(0);

    // 4.-5. Database and login.
    if (!ConnectDatabaseAndLogin()) EndProcess(0);

    // 6. The start-up window takes the log lines until the form is first shown.
    startup_ = new StartupWindow(this);
    startup_->PlaceInMiddle(frame_->ScreenWidth(), frame_->ScreenHeight());
    startup_->show();

    logic_->LogLine("LOG > Startup Kolvar...\r\n");
    LoadPicturesAndFonts();
    logic_->ReadRunningSettings();
    CreateLineController();
    return true;
}

void CZorvView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!firstShown_) {
        firstShown_ = true;
        OnInitialUpdate();
    }
}

void CZorvView::OnInitialUpdate() {
    frame_->FitToForm();
    SetupProgrammerLink();
    delete startup_;
    startup_ = nullptr;
    logView_ = std::make_unique<CRichViewInform>();
    logView_->Attach(logBox_);
    SetupDisplayControls();
    int& tubeLength = logic_->Running().tubeLength;
    if (tubeLength == 0) tubeLength = 51;
    ShowTubeLength(tubeLength);
}

bool CZorvView::AppendLog(const std::string& text, LogKind kind) {
    if (startup_) {
        startup_->View().AppendText(text, kind);
        return true;
    }
    if (logView_) {
        logView_->AppendText(text, kind);
        return true;
    }
    return false;
}

void CZorvView::OnExit() {
    if (LineRunning()) {
        ui::ShowMessage(this, "Handler is running!\n\nPlaese step the handler after this button       \n",
                        "ZorvCons", ui::Icon::Exclamation);
        return;
    }
    if (ui::ShowMessage(this, "Do you close the program?         \n\n", "EXIT", ui::Icon::Question,
                        ui::Buttons::OkCancel) != ui::Answer::Ok)
        return;
    // The programmer application is left visible (SendPgCommand Show comes with the link).
    if (auto* q = platform::UiQueue::Current()) q->Post(frame_, msg::WM_APP_EXIT);
}

void CZorvView::OnDestroyWindow() {
    if (logView_) logView_->SaveToDailyLog();
    if (auto* q = platform::UiQueue::Current()) {
        for (uint32_t t : {msg::CYCLE_TIMER, msg::SERIALINTERVAL_TIMER, msg::REMOTEINTERVAL_TIMER})
            q->KillTimer(logic_.get(), t);
    }
}

// --- Steps filled by the subsystems ---------------------------------------------------

bool CZorvView::BindRemoteControl() { return true; }
void CZorvView::CreateProgrammerClient() {}
bool CZorvView::ConnectDatabaseAndLogin() { return true; }
void CZorvView::LoadPicturesAndFonts() {}
void CZorvView::CreateLineController() {}
void CZorvView::SetupProgrammerLink() {}
void CZorvView::SetupDisplayControls() {}
void CZorvView::ShowTubeLength(int) {}
bool CZorvView::LineRunning() const { return false; }
