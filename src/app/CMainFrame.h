#pragma once
// The main frame: fixed size, no maximise box, its close box disabled (Exit is the
// operator's only way out), holding the console form. It carries the menu, the flat tool
// bar and the status bar; their commands go to the console's logic, which also says
// which of them are enabled.
#include <QCoreApplication>
#include <QMainWindow>
#include <map>

#include "app/console/ConsoleLogic.h"
#include "platform/UiQueue.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;
namespace app {
class HelpWindow;
}

class CMainFrame : public QMainWindow, public platform::MessageTarget {
    Q_DECLARE_TR_FUNCTIONS(CMainFrame)

public:
    static constexpr const char* kTitle = ConsoleLogic::kTitle;
    // Posted by the instance guard when a later start asks this one to come to the front.
    static constexpr uint32_t kComeToFront = 0x400 + 0x7F0;

    CMainFrame();
    // The console goes first, while the frame it talks to is still whole: its window's
    // destruction, then its own.
    ~CMainFrame() override;
    // The screen size remembered at creation (the console centres its start-up window).
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    // Resizes the frame to fit the form, at its first show.
    void FitToForm();
    // Brings the window to the front (a second start asked for it).
    void ComeToFront();
    // The end is approved (Exit confirmed, or an end signal): the frame closes and every
    // event loop, a modal dialog's too, returns; the release follows the main loop.
    void EndApproved();

    // The console that handles the menu and tool bar commands.
    void SetCommandTarget(ConsoleLogic* logic) { logic_ = logic; }
    // The idle update of the tool bar buttons and accelerators from the console's rules;
    // runs whenever the event loop is about to wait.
    void UpdateCommandUi();
    // A notice that stays in the status bar (empty hides it).
    void SetStatusNotice(const QString& notice);
    // The production figures beside it (empty hides them).
    void SetStatusFigures(const QString& figures);
    // The socket and tube warnings, between them and the notice (empty hides them).
    void SetStatusWarnings(const QString& warnings);
    // The message pane's text when it shows neither figures nor a prompt: "Ready", or
    // why the handler cannot start.
    void SetStatusIdleText(const QString& text);

    // The menu entry and the tool bar button of a command id (null when there is none).
    QAction* MenuAction(uint32_t id) const;
    QAction* ToolAction(uint32_t id) const;
    QToolBar* ToolBar() const { return toolBar_; }
    // The Help window once it has been opened (null before).
    app::HelpWindow* HelpWindow() const { return help_; }

    intptr_t OnMessage(const platform::Message& m) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void BuildMenu();
    void BuildToolBar();
    void BuildStatusBar();
    QAction* AddMenuEntry(QMenu* menu, const QString& text, uint32_t id);
    void OnMenuOpening(QMenu* menu);
    void Command(uint32_t id);
    void ShowAbout();
    // The Help window, made at its first call; its alarm table shows the alarm that stands.
    void ShowHelp();

    int screenWidth_ = 1024;
    int screenHeight_ = 768;
    bool exitApproved_ = false;
    ConsoleLogic* logic_ = nullptr;
    std::map<uint32_t, QAction*> menuActions_;
    std::map<uint32_t, QAction*> toolActions_;
    QToolBar* toolBar_ = nullptr;
    QLabel* notice_ = nullptr;
    QLabel* figures_ = nullptr;
    QLabel* warnings_ = nullptr;
    app::HelpWindow* help_ = nullptr;
    QString idleText_ = tr("Ready");
};
