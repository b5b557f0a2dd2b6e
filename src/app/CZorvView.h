#pragma once
// The console form. It shows and forwards presses; what the console does lives in
// ConsoleLogic. Start-up and shut-down happen here in their fixed order.
#include <QWidget>
#include <memory>

#include "app/console/ConsoleForm.h"
#include "app/console/ConsoleLogic.h"
#include "platform/InstanceGuard.h"
#include "widgets/CRichViewInform.h"

class CMainFrame;
class QPushButton;
class QTextEdit;
class StartupWindow;

class CZorvView : public QWidget, public ConsoleForm {
public:
    // Console construction: binds the remote-control library and creates the programmer
    // client.
    explicit CZorvView(CMainFrame* frame);
    ~CZorvView() override;

    // Console window creation: guard, database and login, start-up window, settings, line
    // controller. False makes the creation fail. Early ends leave the process with code 0.
    bool OnCreate();
    // Console window destruction: saves the log, writes the work report, stops timers.
    void OnDestroyWindow();

    // ConsoleForm
    bool AppendLog(const std::string& text, LogKind kind) override;

    ConsoleLogic& Logic() { return *logic_; }
    CRichViewInform* LogView() { return logView_.get(); }

    // The Exit button.
    void OnExit();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Console first shown: programmer link, log view, display controls.
    void OnInitialUpdate();
    void BuildForm();

    // Steps that later subsystems fill; each is called in its place of the start-up.
    bool BindRemoteControl();
    void CreateProgrammerClient();
    bool ConnectDatabaseAndLogin();
    void LoadPicturesAndFonts();
    void CreateLineController();
    void SetupProgrammerLink();
    void SetupDisplayControls();
    void ShowTubeLength(int length);
    bool LineRunning() const;

    CMainFrame* frame_;
    std::unique_ptr<ConsoleLogic> logic_;
    std::unique_ptr<platform::InstanceGuard> guard_;
    StartupWindow* startup_ = nullptr;
    std::unique_ptr<CRichViewInform> logView_;
    bool firstShown_ = false;

    QTextEdit* logBox_ = nullptr;      // 1806
    QPushButton* exitButton_ = nullptr;   // 1814
    QPushButton* startButton_ = nullptr;  // 1815
    QPushButton* prjButton_ = nullptr;    // 1827
};

// Ends the process at once with the given code: nothing is released, nothing saved.
[[noreturn]] void EndProcess(int code);
