#pragma once
// The unattended run of the console (`zorvcons --autorun ID`, the password on standard
// input): it logs in, applies the work project of [MISC] WorkProjectFolder, runs the input
// tube's devices, ends the run when the tube is used up (TUBE END, then START) and exits
// through the Exit command. It works the console as an operator would: the login dialog's
// fields and OK, the buttons PRJ, Apply, Close, START, TUBE END and Exit, and the message
// boxes answered through the program's one message-box function. Each log line of the
// console is echoed on standard output as it comes.
//
// With a number of devices (--autorun-devices N) it also opens the machine and production
// windows and works the simulated machine as the operator of a long run does
// (machine::Attendant): refills the input tube until N
// devices are fed, then checks TUBE END; after an alarm waits until the sequences are at
// rest, takes a full tube out and puts an empty one in, switches any fault off, puts a
// tube taken away back and presses START. With --autorun-faults M it causes one of the
// machine's troubles about every M devices, each kind in turn. At the end it checks that
// nothing was lost: the PASS and FAIL counts of the form, of the database row and of the
// log lines agree with the devices in the tubes and taken out with them.
//
// Exit code: 0 when devices were counted and the run ended; kFailed when the login failed,
// the console ended early (another copy runs, ...: its reason is said), nothing was
// counted, an alarm other than the queue alarm stopped the machine (without a number of
// devices), the counts disagree, or the run did not end within the time limit (real time:
// the demo runs on the program clock).
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

#include "app/console/WorkReport.h"
#include "records/Statements.h"
#include "sim/machine/Attendant.h"

class CZorvView;

class AutoRun : public QObject {
public:
    static constexpr int kFailed = 3;

    // For "--autorun ID" (and "--autorun-limit=SECONDS"): the password is the first line
    // of standard input.
    // devices: 0 runs the input tube's devices and stops at the first alarm; more works the
    // simulated machine as above; faultEvery: devices between the troubles caused (0 none).
    static std::unique_ptr<AutoRun> WithPasswordFromInput(std::string id, int limitSeconds, int devices = 0,
                                                          int faultEvery = 0);

    AutoRun(std::string id, std::string password, int limitSeconds, int devices = 0, int faultEvery = 0);
    ~AutoRun() override;

    // Before the console is built: answers the message boxes, echoes the log, starts the
    // watch of the login dialog and the time limit.
    void Begin();
    // After the console is built and shown: the rest of the run.
    void Attach(CZorvView* view);
    // The process's exit code once the event loop has returned.
    int ExitCode() const { return code_; }

private:
    enum class Step { Login, WaitLink, Project, Start, Run, TubeEnd, Clear, Exit, Done };
    // The steps of clearing an alarm, each at its program time.
    enum class Clearing { Rest, TubeIn, Restart, Started };

    void Tick();
    void StepLogin();
    void StepWaitLink();
    void StepProject();
    void StepRun();
    // The operator of a number of devices: during the run, and after an alarm.
    void Attend();
    void BeginClear();
    void StepClear();
    void CheckTubeEnd();
    // The counts of the form, the row and the log against the tubes; false when they differ.
    bool CountsAgree(const console::DayRecord& day, const records::WorkReportRow* row);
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
    int devices_ = 0;
    int faultEvery_ = 0;
    std::unique_ptr<machine::Attendant> attendant_;
    Clearing clearing_ = Clearing::Rest;
    uint32_t clearAtMs_ = 0;   // program time of the next clearing step
    uint32_t clearBeganMs_ = 0;
    std::string lastAlarm_;    // the last alarm line logged
    int alarms_ = 0;
    int alarmsAtStart_ = 0;    // alarms_ when START was pressed after an alarm
    int restarts_ = 0;
    int64_t nextFaultAt_ = 0;  // devices counted when the next trouble is caused
    int64_t clearSilentAt_ = -1;
    int nextTrouble_ = 0;
    int troubles_ = 0;
    bool tubeEndChecked_ = false;
    int64_t logged_[2] = {0, 0};  // the log's "PASS" and "FAIL" result lines
    bool queueAlarm_ = false;  // the queue alarm's line was seen since the last START
    bool ran_ = false;         // the line controller was seen running
    bool applied_ = false;
    bool exiting_ = false;
    mutable bool atLineStart_ = true;  // standard output is at the start of a line
};
