#pragma once
// The programming cycle: between the supply putting a device into the socket and the
// egress taking it out, the console starts the programmer (or a simulated step in pilot
// mode and with "Skip program"), waits for the result with a time-out, counts it, raises
// the alarms for too many failures or time-outs in a row and counts the target down.
//
// The sequences and the console meet in the socket state (ZifState): the supply sets
// ZIF_INSERTED, the cycle moves it through ZIF_PROGRAMMING to ZIF_PASS or ZIF_FAIL, the
// egress sets ZIF_EMPTY again. Everything here runs on the user-interface thread; the
// line controller's host brings the sequences' calls there. The state itself is one
// atomic word, so a reader on any thread sees the old or the new value.
#include <atomic>
#include <cstdint>
#include <string>

class ConsoleForm;
class ConsoleLogic;

class ProgrammingCycle {
public:
    // Period and limits of the cycle.
    static constexpr uint32_t kRemoteIntervalMs = 1000;  // REMOTEINTERVAL_TIMER
    static constexpr uint32_t kRemoteRestarts = 4;       // restarts before the alarm
    static constexpr int kVoiceZifDefect = 15;
    static constexpr int kVoiceRemoteFailure = 21;
    static constexpr int kVoiceProgrammerDefect = 22;
    // Operation codes below this one start nothing.
    static constexpr int32_t kFirstOperation = 5;

    ProgrammingCycle(ConsoleLogic& console, ConsoleForm& form);

    // The socket state, its picture and its log text. A value with none of the six
    // lowest bits set is ignored; an unnamed one makes the socket empty.
    void SetZifState(int32_t state);
    int32_t GetZifState() const { return zifState_.load(); }

    // CYCLE_TIMER tick: the time-out of a programming step, the start of an inserted
    // device (programmer or simulation), the end of a simulated step.
    void Supervise();
    // True when a programming start has been sent.
    bool BeginProgramming();
    // Fast hand-off (WMU_ZIF_HANDOFF): an inserted device starts programming now rather
    // than at the next tick (a simulated step still starts on a tick).
    void StartInsertedNow();
    // ZIF_PASS, ZIF_FAIL or ZIF_TIMEOUT. True when the result was taken (the socket was
    // programming); a late or repeated result is dropped.
    // alarm: the alarm line that ends the device, for its journal record.
    bool SetProgramResult(int32_t result, const std::string& alarm = {});
    // The programmer's own text for the next result ("oprGood", the serial status).
    void NoteResultText(const std::string& text) { resultText_ = text; }
    // The programmer client's operation result (ok: success), after the event stopped
    // REMOTEINTERVAL_TIMER: the result, the target count-down and the next work file for
    // a pass, then the day change of the work report.
    // text: the programmer's own result text.
    void OnOperationResult(bool ok, const std::string& text = {});
    // After each pass taken from the programmer, over either link.
    void CountDownTarget();
    // REMOTEINTERVAL_TIMER: restart the programmer, or after the fifth expiry in a row the
    // remote communication alarm.
    void OnRemoteInterval();
    void StopRemoteInterval();
    // The supply found the socket blocked at lading: the device counts as failed.
    void OnDeviceOverflow();

    // State of the cycle, for the display and for tests.
    bool Busy() const { return busy_; }
    uint32_t ProgrammingStart() const { return programStart_; }
    uint32_t FailStreak() const { return failStreak_; }
    uint32_t TimeoutStreak() const { return timeoutStreak_; }
    uint32_t RemoteRetries() const { return remoteRetries_; }
    int32_t SimulationCountdown() const { return simCountdown_; }

private:
    // Seconds since the programming start, with the fractions.
    double SecondsSinceStart() const;
    // Pilot mode or the line's copy of "Skip program": a simulated step stands in for the
    // programmer.
    bool Simulated() const;
    // The remote-control link alone (not the serial link, not both together).
    bool RemoteLinkAlone() const;
    void StartProgrammingStep();
    // Starts the inserted device: the simulated step (true) or the programmer.
    bool StartInserted();
    // The line's copy of option "Fast hand-off".
    bool FastHandOff() const;
    // The program frame on the serial link.
    void SendSerialProgramFrame();
    void Alarm(const std::string& text, uint8_t kind, int voice);

    ConsoleLogic& console_;
    ConsoleForm& form_;
    std::atomic<int32_t> zifState_;
    bool busy_ = false;
    uint32_t programStart_ = 0;
    int32_t simCountdown_ = 0;
    uint32_t failStreak_ = 0;
    uint32_t timeoutStreak_ = 0;
    uint32_t remoteRetries_ = 0;
    // A result that came while the programmer was being started (see StartInserted).
    static constexpr int kNoEarlyResult = -1;
    bool starting_ = false;
    int earlyResult_ = kNoEarlyResult;
    std::string earlyText_;
    std::string resultText_;  // for the next result's record
};
