#pragma once
// The console form. It shows and forwards presses; what the console does lives in
// ConsoleLogic. The program is assembled around it by app::Assembly, which calls the
// form's own start-up steps (the start-up window, pictures and fonts) in their place.
#include <QCoreApplication>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/FormStyle.h"
#include "app/console/ConsoleForm.h"
#include "app/console/ConsoleLogic.h"
#include "widgets/CRichViewInform.h"

class CColorStatic;
class CLed;
class CMainFrame;
class CProgressBar;
class QAbstractButton;
class QLabel;
class QPushButton;
class QTextEdit;
class StartupWindow;
namespace app {
class StateBanner;
}

class CZorvView : public QWidget, public ConsoleForm {
    Q_DECLARE_TR_FUNCTIONS(CZorvView)

public:
    // Console construction: the form's controls and the operator logic.
    explicit CZorvView(CMainFrame* frame);
    ~CZorvView() override;

    // Steps of the console window creation (app::Assembly calls them in their place): the
    // start-up window, which takes the log lines until the form is first shown, placed in
    // the middle of the screen; the fifteen pictures and the two fonts.
    void ShowStartupWindow();
    void LoadPicturesAndFonts();
    // Console window destruction: saves the log, writes the work report, stops timers.
    // Runs once; later calls do nothing.
    void OnDestroyWindow();
    // An end signal (SIGTERM, SIGINT, SIGHUP): a running line is paused first, then the
    // program ends as after a confirmed Exit, without boxes. A repeated signal is ignored.
    void EndOnSignal(int signal);
    // The exit code of a start that failed (library, database, a guard that another user
    // could defeat). A second copy and a cancelled login end the process with code 0.
    static constexpr int kStartFailed = 1;

    ConsoleLogic& Logic() { return *logic_; }
    CRichViewInform* LogView() { return logView_.get(); }
    CMainFrame* Frame() const { return frame_; }

    // The form's controls by id (null for an unknown id).
    QWidget* Control(console::ControlId id) const;
    // The Emergency button as the line controller's scan thread works it: BM_CLICK
    // presses it, BM_SETCHECK sets its check state.
    platform::MessageTarget* EmergencyButton() override { return &emergencyTarget_; }
    // The programming progress bar, moved by the programmer client.
    CProgressBar* ProgressBar() const { return progress_; }

    // The Exit button.
    void OnExit();
    // The box at the end when the work report could not be written.
    static constexpr const char* kCountsKeptText =
        QT_TRANSLATE_NOOP("MessageBox", "The records database cannot be reached: the work report is not written now.\n\n"
        "The counts are kept in the device journal and will be written at the next start.\n\n");

    // ConsoleForm
    bool AppendLog(const std::string& text, LogKind kind) override;
    void SetFieldText(console::ControlId field, const std::string& text) override;
    void SetFieldColors(console::ControlId field, console::ColorRef text, console::ColorRef bk) override;
    void SetFieldBkColor(console::ControlId field, console::ColorRef bk) override;
    void SetTubeRange(int32_t maximum) override;
    int32_t TubeBarPos(int tube) const override;
    void SetTubeBarPos(int tube, int32_t position) override;
    void SetTubeBarKind(int tube, int32_t kind) override;
    void SetupProgress(const std::string& caption, int16_t maximum) override;
    void SetProgressPos(int32_t position) override;
    int32_t ProgressPos() const override;
    void SetSocketPicture(console::PictureId picture) override;
    void SetButtonPicture(console::ControlId button, console::PictureId picture) override;
    void EnableControl(console::ControlId control, bool enable) override;
    bool IsControlEnabled(console::ControlId control) const override;
    bool IsChecked(console::ControlId checkBox) const override;
    void SetChecked(console::ControlId checkBox, bool checked) override;
    void SetLed(Led led, bool lit) override;
    void SetTitle(const std::string& title) override;
    void SetStatusNotice(const std::string& notice) override;
    void SetStatusFigures(const std::string& figures) override;
    void SetStatusIdleText(const std::string& text) override;
    void SetStatusWarnings(const std::string& warnings) override;
    void ShowBanner(const console::BannerState& banner) override;
    // The state banner above the project fields.
    app::StateBanner* Banner() const { return banner_; }
    void RunSetupSheet(bool allPages, settings::RunningSettings& running, int32_t& operation) override;
    void RunManualIoDialog(LineStatus& line) override;
    bool RunWorkProjectDialog(const std::string& fileExt, platform::MessageTarget* console, int32_t tubeLength,
                              bool& repeat) override;
    bool RunTubeDialog(settings::TubeValues& values) override;
    void RunWorkReportDialog(bool mayDelete) override;
    bool AskQuestion(const std::string& text, const std::string& caption) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    class EmergencyTarget : public platform::MessageTarget {
    public:
        explicit EmergencyTarget(CZorvView& v) : view_(v) {}
        intptr_t OnMessage(const platform::Message& m) override;

    private:
        CZorvView& view_;
    };

    // Console first shown: programmer link, log view, display controls.
    void OnInitialUpdate();
    // The form's controls and layout (ConsoleLayout.cpp).
    void BuildForm();
    QWidget* BuildInfoBand();
    QWidget* BuildIndicators();
    QWidget* BuildCountBand();
    QWidget* BuildButtonPanel();
    QPushButton* AddButton(console::ControlId id, const char* text, bool checkable);
    // The buttons' keys (ConsoleKeys), each a click on its button while it is enabled and
    // shown, and named in its tool tip.
    void InstallKeys();
    CColorStatic* AddField(console::ControlId id, const char* name);
    void Press(console::ControlId id);

    void ApplyFonts();
    CProgressBar* Tube(int tube) const;
    CColorStatic* Field(console::ControlId id) const;
    QAbstractButton* Button(console::ControlId id) const;

    CMainFrame* frame_;
    std::unique_ptr<ConsoleLogic> logic_;
    StartupWindow* startup_ = nullptr;
    std::unique_ptr<CRichViewInform> logView_;
    bool firstShown_ = false;
    bool windowDestroyed_ = false;
    bool ending_ = false;
    // The start-up window's lines, shown again in the console log view at the first show
    // (a port that cannot be bound is reported while the start-up window is up).
    std::vector<std::pair<std::string, LogKind>> startupLines_;
    EmergencyTarget emergencyTarget_{*this};

    formstyle::Pictures pictures_;
    QFont largeFont_;
    QFont tahomaFont_;

    app::StateBanner* banner_ = nullptr;
    QTextEdit* logBox_ = nullptr;  // 1806
    bool logAtEnd_ = true;         // the log box shows its last line
    QLabel* socket_ = nullptr;     // 1803
    QLabel* logo_ = nullptr;
    CProgressBar* passTube_ = nullptr;  // 1804
    CProgressBar* failTube_ = nullptr;  // 1805
    CProgressBar* progress_ = nullptr;  // 1826
    CLed* activityLed_ = nullptr;       // 1809
    CLed* linkLed_ = nullptr;           // 1810
    std::map<uint32_t, CColorStatic*> fields_;
    std::map<uint32_t, QPushButton*> buttons_;
    std::map<uint32_t, int> buttonPictures_;
};

// Ends the process at once with the given code: nothing is released, nothing saved. A
// non-empty reason is printed as one line on standard error first.
[[noreturn]] void EndProcess(int code, const std::string& reason = {});
// Called in place of ending the process, with the code and the reason (it must not
// return): the unattended run and tests.
void SetEndProcessHook(std::function<void(int, const std::string&)> hook);
// The unattended run: sees each log line of the console as it is shown (null: none).
void SetLogTap(std::function<void(const std::string&)> tap);
