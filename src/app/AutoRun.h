#pragma once
// The unattended run of the console (`zorvcons --autorun ID`, the password on standard
// input): it logs in, applies the work project of [MISC] WorkProjectFolder, runs the input
// tube's devices, ends the run when the tube is used up (TUBE END, then START) and exits
// through the Exit command. It works the console as an operator would: the login dialog's
// fields and OK, the buttons PRJ, Apply, Close, START, TUBE END and Exit, and the message
// boxes answered through the program's one message-box function. Each log line of the
// console is echoed on standard output as it comes.
//
// Exit code: 0 when devices were counted and the run ended; kFailed when the login failed,
// the console ended early (another copy runs, ...: its reason is said), nothing was
// counted, an alarm other than the queue alarm stopped the machine, or the run did not end
// within the time limit (real time: the demo runs on the program clock).
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

class CZorvView;

class AutoRun : public QObject {
public:
    static constexpr int kFailed = 3;

    // For "--autorun ID" (and "--autorun-limit=SECONDS"): the password is the first line
    // of standard input.
    static std::unique_ptr<AutoRun> WithPasswordFromInput(std::string id, int limitSeconds);

    AutoRun(std::string id, std::string password, int limitSeconds);
    ~AutoRun() override;

    // Before the console is built: answers the message boxes, echoes the log, starts the
    // watch of the login dialog and the time limit.
    void Begin();
    // After the console is built and shown: the rest of the run.
    void Attach(CZorvView* view);
    // The process's exit code once the event loop has returned.
    int ExitCode() const { return code_; }

private:
    enum class Step { Login, WaitLink, Project, Start, Run, TubeEnd, Exit, Done };

    void Tick();
    void StepLogin();
    void StepWaitLink();
    void StepProject();
    void StepRun();
    void PressStart();
    void Finish();
    void FinishSerialAlone();
    // Ends the run as failed: says why, then the orderly end.
    void Fail(const std::string& why);
    void Exit();
    void OnLogLine(const std::string& text);
    void Say(const std::string& text) const;

    std::string id_;
    std::string password_;
    int limitSeconds_;
    CZorvView* view_ = nullptr;
    QTimer tick_;
    QTimer limit_;
    Step step_ = Step::Login;
    int code_ = 0;
    bool queueAlarm_ = false;  // the queue alarm's line was seen since the last START
    bool ran_ = false;         // the line controller was seen running
    bool applied_ = false;
    bool exiting_ = false;
    mutable bool atLineStart_ = true;  // standard output is at the start of a line
};
