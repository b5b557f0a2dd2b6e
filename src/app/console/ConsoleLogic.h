#pragma once
// The console's operator logic: everything the console does that is not drawing. It
// receives the console's messages on the UI thread and talks to its form through
// ConsoleForm, so tests drive it without widgets.
#include <cstdint>
#include <string>

#include "app/console/ConsoleForm.h"
#include "app/console/LineStatus.h"
#include "platform/UiQueue.h"
#include "records/Member.h"
#include "settings/RunningSettings.h"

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

    // Running settings, read when the console window is created, and whether the INI
    // file chose the simulated card ([IO] Driver=sim).
    void ReadRunningSettings();
    settings::RunningSettings& Running() { return running_; }
    bool SimulatedCard() const { return simulatedCard_; }

    // The member logged in (filled by the login at window creation).
    records::LoggedMember& Member() { return member_; }

    // The line controller as the console sees it; null returns to "no line controller".
    void SetLineStatus(LineStatus* line);
    const LineStatus& Line() const { return *line_; }
    bool LineRunning() const;
    // The remote-control link is in use (bit 0x200 of the running option word).
    bool LinkInUse() const;

    // --- Start-up steps filled by the programmer link and the line controller ----------
    // Console construction: false ends the process ("Load remote control error!").
    bool BindRemoteControl();
    void CreateProgrammerClient();
    // Console window creation, after the running settings.
    void CreateLineController();
    // First show: the remote-control link, the serial link or both.
    void SetupProgrammerLink();

    // --- Display ---------------------------------------------------------------------
    // First show: every display control in its start state, the tube length (0 becomes
    // 51) and the simulated-card notice.
    void SetupDisplayControls();
    // 0 is shown as 51; the number goes to 1801 and both tube bars get the range.
    void ShowTubeLength(int32_t length);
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
    int32_t GetZifState() const { return zifState_; }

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

    intptr_t OnMessage(const platform::Message& m) override;

private:
    void OnTubeChanged(int tube, intptr_t present);
    void OnTubeCount(int tube, int32_t count);
    void OnTowerLamp(uintptr_t lampBits);
    void OnLinerReady();
    void OnRunEnded();
    void OnCycleTimer();
    // Filled with the work report recording and the programming cycle.
    void UpdateWorkReport();
    void SuperviseProgramming();
    // Sets or clears the line controller's dialog-open flag around a settings dialog.
    void DialogOpen(bool open);

    ConsoleForm& form_;
    settings::RunningSettings running_;
    bool simulatedCard_ = false;
    records::LoggedMember member_;
    NoLineController noLine_;
    LineStatus* line_ = &noLine_;

    bool group1_ = false;
    bool group2_ = false;
    int32_t zifState_ = ZIF_EMPTY;
    int32_t operation_ = 6;  // programmer operation: 6 program, 5 verify, 7 erase
    int32_t target_ = 0;
    uint32_t runStartMs_ = 0;
    bool programmerClient_ = false;
    bool serialPortOpen_ = false;
};
