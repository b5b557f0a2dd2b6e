#pragma once
// The console's operator logic: everything the console does that is not drawing. It
// receives the console's messages on the UI thread and talks to its form through
// ConsoleForm, so tests drive it without widgets.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/console/ConsoleForm.h"
#include "app/console/ConsoleInsight.h"
#include "app/console/ConsoleJournal.h"
#include "app/console/LinePlant.h"
#include "app/console/LineStatus.h"
#include "app/console/WorkProject.h"
#include "app/console/WorkReport.h"
#include "platform/UiQueue.h"
#include "records/Member.h"
#include "settings/RunningSettings.h"

class CLinerHostImpl;
class ConsoleLink;
class ProgrammingCycle;
class SerialLink;
namespace records {
class CQuery;
}
namespace machine {
class CMachine;
}
namespace line {
class CIoRecorder;
}

// Told of every alarm line of the console log ("ALM > "), from whichever thread logs it.
class ConsoleAlarmListener {
public:
    virtual ~ConsoleAlarmListener() = default;
    virtual void OnAlarmLine(const std::string& text) = 0;
};

class ConsoleLogic : public platform::MessageTarget {
public:
    // Where a command's enabled state is asked for: an opening popup menu, or the tool bar
    // and the keyboard accelerators.
    enum class CommandSource { Menu, Toolbar };

    static constexpr const char* kTitle = "Kolvar7100 control software";
    static constexpr uint32_t kCyclePeriodMs = 250;
    static constexpr int32_t kDefaultTubeLength = 51;
    static constexpr int kInputHomeSensor = 5;  // the input cylinder's position sensor

    explicit ConsoleLogic(ConsoleForm& form);
    ~ConsoleLogic() override;

    // Appends to the console's current log view with kind 0 / the given kind. From a
    // worker thread the text is sent to the UI thread, so one producer's lines keep
    // their order.
    void LogLine(const std::string& text);
    void LogLineKind(const std::string& text, LogKind kind);
    // One listener of the alarm lines (the shop's live feed); null removes it.
    void SetAlarmListener(ConsoleAlarmListener* listener) { alarmListener_.store(listener); }

    // Running settings, read when the console window is created.
    void ReadRunningSettings();
    settings::RunningSettings& Running() { return running_; }
    // Whether the program's assembly put the simulated card in ([IO] Driver=sim): the
    // console says so plainly.
    void SetSimulatedCard(bool simulated) { simulatedCard_ = simulated; }
    bool SimulatedCard() const { return simulatedCard_; }
    // What builds the line controller (set by the program's assembly before
    // CreateLineController; without it there is no line controller).
    void SetLineBuilder(console::LineBuilder build) { lineBuilder_ = std::move(build); }

    // The member logged in (filled by the login at window creation).
    records::LoggedMember& Member() { return member_; }

    // The line controller as the console sees it; null returns to "no line controller".
    void SetLineStatus(LineStatus* line);
    const LineStatus& Line() const { return *line_; }
    LineStatus& Line() { return *line_; }
    bool LineRunning() const;
    // The remote-control link is in use (bit 0x200 of the running option word).
    bool LinkInUse() const;

    // --- Start-up steps filled by the programmer link and the line controller ----------
    // Console construction: false ends the process ("Load remote control error!").
    bool BindRemoteControl();
    void CreateProgrammerClient();
    // Console window creation, after the running settings: the line controller (and,
    // with the simulated card, the simulated machine behind it) from the line builder,
    // opened and started.
    void CreateLineController();
    // The console window closes: the line controller's window goes (PACE_TIMER stops,
    // every output off).
    void CloseLineController();
    // Console destruction: the line controller (threads, timers), then the simulated
    // machine. Safe to call more than once.
    void ReleaseLineController();
    // The simulated machine behind the simulated card; null with a real card.
    std::shared_ptr<machine::CMachine> Machine() const;
    // The line controller's flight recorder (read only); null while there is no line
    // controller.
    const line::CIoRecorder* IoRecorder() const;
    // First show: the remote-control link, the serial link or both.
    void SetupProgrammerLink();
    // The programmer link and the programming cycle (ConsoleLink.cpp, ProgrammingCycle.cpp).
    ConsoleLink& Link() { return *link_; }
    ProgrammingCycle& Cycle() { return *cycle_; }
    // The serial link: the port COMn and the frame receiver (SerialLink.cpp).
    SerialLink& Serial() { return *serial_; }
    // The production figures, the socket's wear and the tube warnings.
    ConsoleInsight& Insight() { return *insight_; }
    // The device journal: every device with a result, committed before it is counted.
    ConsoleJournal& Journal() { return *journal_; }
    // A device has its result: its record goes to the journal, and a pass or a fail is
    // counted once the record is committed (at once without a journal). A simulated step
    // (pilot mode, "Skip program") is recorded as skipped and counts nothing. alarm: the
    // alarm line that ended the device, if any.
    enum class DeviceResult { Pass, Fail, Skip };
    void TakeDevice(DeviceResult result, const std::string& resultText, const std::string& alarm = {});
    // The journal reports a committed record: the device is counted into the record (seq:
    // its sequence number, 0 when the journal could not keep it).
    void CountDevice(bool pass, int64_t seq);
    void NoteRecordSeq(int64_t seq);
    // The newest journal record counted into the work report row in use.
    int64_t RowSeq() const { return rowSeq_; }
    // The programmer application: 0 Open, 1 Close, 2 Show, 3 Hide, with its log line.
    int SendPgCommand(int command);
    // The programmer operation (5 verify, 6 program, 7 erase) and the remaining target.
    int32_t Operation() const { return operation_; }
    void SetOperation(int32_t operation) { operation_ = operation; }
    // The blink bits of the last WMU_TOWER_LAMP: bit 1 (lamp 2 blinking) while the line is
    // stopped by an alarm or the Emergency button, bit 0 while it is paused.
    uintptr_t TowerBlink() const { return towerBlink_; }
    int32_t Target() const { return target_; }
    void SetTarget(int32_t target) { target_ = target; }

    // --- Display ---------------------------------------------------------------------
    // First show: every display control in its start state, the tube length (0 becomes
    // 51) and the simulated-card notice.
    void SetupDisplayControls();
    // 0 is shown as 51; the number goes to 1801 and both tube bars get the range.
    void ShowTubeLength(int32_t length);
    // A new running tube length: shown, and handed to the line controller.
    void TakeTubeLength(int32_t length);
    // Both tube bars inactive at position 0.
    void ResetTubeBars();
    void ShowCounts(int32_t pass, int32_t fail);
    // The remaining target: white with the number while set, button face and empty at 0.
    void ShowTarget(int32_t target);
    // Project, device and checksum fields turn white when filled.
    void ShowProject(const std::string& name);
    void ShowDevice(const std::string& name);
    void ShowChecksum(const std::string& checksum);
    // The link LED, once after the programmer link set-up: lit when the remote-control
    // link is in use with a programmer client, or the serial port is open.
    void ShowLinkState();
    void SetProgrammerClientPresent(bool present) { programmerClient_ = present; }
    void SetSerialPortOpen(bool open) { serialPortOpen_ = open; }
    // The serial activity LED (lit after a good frame, grey when one is sent).
    void ShowSerialActivity(bool lit);

    // The socket state and its picture.
    void SetZifState(int32_t state);
    int32_t GetZifState() const;

    // Command groups: 1 handler commands (501-506), 2 programmer commands (507-512). The
    // PRJ button is enabled exactly by a call for group 2 with on.
    void SetCommandGroup(int group, bool on);
    bool CommandGroup(int group) const;
    bool IsCommandEnabled(uint32_t id, CommandSource source) const;

    // A new run begins: run start := the program clock, CYCLE_TIMER on, work time white.
    void BeginRun();
    uint32_t RunStart() const { return runStartMs_; }
    void SetRunStart(uint32_t ms) { runStartMs_ = ms; }
    // "%02d : %02d : %02d" of a work time, hours modulo 256.
    static std::string WorkTimeText(uint32_t elapsedMs);

    // The state banner as last shown, and its update from the line's state and the alarm
    // that stands (after every message and command; only a change reaches the form).
    const console::BannerState& Banner() const { return banner_; }
    void RefreshBanner();

    // --- Commands --------------------------------------------------------------------
    // A menu entry, tool bar button or form button (WM_COMMAND with the id).
    void OnCommand(uint32_t id);

    // The operator's commands. Those left empty are filled with the line controller and
    // the programmer link.
    void OnStart();
    void OnCycleEnd();
    void OnTubeEnd();
    void OnEmergency();
    void OnInputHome();
    void OnPrj();  // posts Load Project to the console
    void OnLoadProject();
    void OnResetProgrammer();
    void OnResetHandler();
    void OnGeneralOptions();
    void OnSetup();
    void OnManualIo();
    void OnWorkReport();
    void OnShowPg();
    void OnHidePg();
    void OnConnectPg();
    void OnDisconnectPg();

    // Forwarded by the line controller from the sequences (UI thread).
    // The supply found the socket blocked at lading (programming cycle).
    void OnDeviceOverflow();
    // The line controller has set the socket state. With fast hand-off an inserted device
    // starts programming right after (a posted WMU_ZIF_HANDOFF) instead of at the next
    // CYCLE_TIMER tick.
    void OnZifHandOff(int32_t state);
    // The supply asks for the next work file in the programmer (project loading).
    void LoadCurrentFile();
    // A work project is loaded (ProjectInfo's loaded flag; set by the project loading).
    bool ProjectLoaded() const { return project_.loaded; }
    void SetProjectLoaded(bool loaded) { project_.loaded = loaded; }

    // --- Work projects (WorkProject.cpp) ------------------------------------------------
    console::ProjectInfo& Project() { return project_; }
    console::WorkFileList& WorkFiles() { return files_; }
    // Sends a load request to the programmer client: the path as a project (asProject) or
    // as a data file; non-zero when the request was sent. Set with the programmer client.
    using ProjectLoader = std::function<int(const std::string& path, bool asProject)>;
    void SetProjectLoader(ProjectLoader loader) { loader_ = std::move(loader); }
    // WMU_WORK_PROJECT: applies the dialog's list; non-zero when applied.
    intptr_t OnWorkProject(const programmer::WorkProjectSource* dialog);
    // The programmer's load result (site event 3): logged, and passed to the line
    // controller when a load request of LoadCurrentFile is out.
    void OnLoadResult(const std::string& path, bool ok);
    // The programmer's device (site event 7) and checksum (site event 9): kept in
    // ProjectInfo and shown.
    void OnDeviceReported(const std::string& device);
    void OnChecksumReported(uint32_t checksum);
    // After a pass reported over the remote-control link: the project log entry of the
    // current file, then the next file (Cycle End at the end of a list without repeat).
    void AdvanceWorkFile();
    void WriteProjectLog(int32_t index, const std::string& fileName);

    // --- Work report (WorkReport.cpp) ---------------------------------------------------
    // The console's one database query (owned by the form, which outlives the logic);
    // null: no statement is run.
    void SetQuery(records::CQuery* query) { query_ = query; }
    records::CQuery* Query() const { return query_; }
    // Where today's date comes from (tests set one); the system's by default.
    void SetDateSource(std::unique_ptr<console::DateSource> dates);
    const console::DateSource& Dates() const { return *dates_; }
    // The row of today for the loaded project, read into the record or created.
    bool OpenWorkReportRow();
    // Writes the record's counts and working time into its row (up to five attempts; after
    // a refusal because someone else has locked the database the rest is left to the next
    // write). True when the row was written. A write that fails puts the report behind: one
    // error line and a status-bar notice, until a write succeeds.
    // flush: the devices whose commits are under way are counted first (not for the
    // half-minute writes of a run, which take them at the next write).
    bool UpdateWorkReport(bool flush = true);
    // On each tick of the cycle timer in a run: the row is written when its counts have
    // changed and kReportWriteMs have passed since the run began or the last write, so a
    // crash loses at most that much; a report that is behind is tried again every
    // kReportRetryMs with the counts of that moment.
    void WriteWorkReportIfDue();
    static constexpr uint32_t kReportWriteMs = 30000;
    static constexpr uint32_t kReportRetryMs = 5000;
    bool WorkReportBehind() const { return reportBehind_; }
    // At each operation result: when the record's day is not today's, the old day's row
    // is written and today's opened.
    void StartNewDayIfDue();
    // The pass and fail counts (1807, 1808) live in the record.
    console::DayRecord& Day() { return day_; }
    // Set by the first pass or fail result taken; stays set.
    void MarkCountsChanged() { countsChanged_ = true; }
    bool CountsChanged() const { return countsChanged_; }

    intptr_t OnMessage(const platform::Message& m) override;

private:
    intptr_t HandleMessage(const platform::Message& m);
    friend class ConsoleInsight;  // brings its warnings and figures to the status bar
    friend class ConsoleJournal;  // and so does the journal
    void OnTubeChanged(int tube, intptr_t present);
    void OnTubeCount(int tube, int32_t count);
    // The devices on their way to a tube, for a record's place in its tube.
    void NoteTubeCount(int tube, int32_t count);
    void OnTowerLamp(uintptr_t lampBits);
    void OnLinerReady();
    void OnRunEnded();
    void OnCycleTimer();
    // The programming cycle's supervision on each CYCLE_TIMER tick.
    void SuperviseProgramming();
    // The serial branch of the programmer link set-up, and the port's release.
    bool OpenSerialLink();
    void DestroySerialPort();
    // One attempt of UpdateWorkReport; true when the row was written (WorkReport.cpp).
    bool UpdateWorkReportAttempt();
    // The outcome of a write that had counts to write (WorkReport.cpp).
    void NoteReportWritten(bool written);
    // The status bar's notices: the simulated card, a work report that is behind.
    void ShowStatusNotice();
    // Sets or clears the line controller's dialog-open flag around a settings dialog.
    void DialogOpen(bool open);
    // A line into the current log view (UI thread); an alarm line is noted for the banner.
    void ShowLogLine(const std::string& text, LogKind kind);

    ConsoleForm& form_;
    settings::RunningSettings running_;
    bool simulatedCard_ = false;
    records::LoggedMember member_;
    NoLineController noLine_;
    console::LineBuilder lineBuilder_;
    std::unique_ptr<CLinerHostImpl> linerHost_;  // the line controller and its host
    console::ProjectInfo project_;
    console::WorkFileList files_;
    console::DayRecord day_;
    console::UncountedTime uncounted_;
    bool countsChanged_ = false;
    bool reportBehind_ = false;
    int64_t rowSeq_ = 0;       // the newest journal record counted into the row in use
    int32_t bound_[2] = {};           // devices with a result on their way to the PASS, FAIL tube
    int32_t lastTubeCount_[2] = {};
    int32_t writtenPass_ = 0;  // the counts the row holds, as far as the console knows
    int32_t writtenFail_ = 0;
    uint32_t lastReportTryMs_ = 0;
    records::CQuery* query_ = nullptr;
    ProjectLoader loader_;
    std::unique_ptr<console::DateSource> dates_ = std::make_unique<console::SystemDateSource>();
    LineStatus* line_ = &noLine_;

    std::atomic<ConsoleAlarmListener*> alarmListener_{nullptr};
    uintptr_t towerBlink_ = 0;
    bool group1_ = false;
    bool group2_ = false;
    int32_t operation_ = 6;  // programmer operation: 6 program, 5 verify, 7 erase
    int32_t target_ = 0;
    uint32_t runStartMs_ = 0;
    bool cycleTimerOn_ = false;  // CYCLE_TIMER runs: the programming cycle is supervised
    bool programmerClient_ = false;
    bool serialPortOpen_ = false;
    std::unique_ptr<ProgrammingCycle> cycle_;
    std::unique_ptr<ConsoleLink> link_;
    std::unique_ptr<SerialLink> serial_;
    std::unique_ptr<ConsoleInsight> insight_;
    std::unique_ptr<ConsoleJournal> journal_;
    console::AlarmStand alarms_;
    bool pausedByOperator_ = false;  // the line stands because the operator's Start paused it
    console::BannerState banner_;
    bool bannerShown_ = false;
};
