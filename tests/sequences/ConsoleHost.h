#pragma once
// The console's side of the line controller for the sequence tests and the cycle bench:
// it answers project loads and turns an inserted device into a pass or a fail after a set
// programming time (ZIF_INSERTED -> ZIF_PROGRAMMING -> ZIF_PASS / ZIF_FAIL), as the
// console's supervision would, and records what the line controller tells it.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "../LineHostFakes.h"
#include "common/Messages.h"
#include "common/Types.h"
#include "line/Liner.h"
#include "platform/UiQueue.h"
#include "sim/machine/Machine.h"

namespace seqtest {

// The host's default answers: a project load is answered after kLoadMs, a device is
// programmed in kProgramMs. Together they stay below 350 ms, so that with the default
// timings the egress sequence sets the pace and the cycle is its course alone.
constexpr uint32_t kLoadMs = 50;
constexpr uint32_t kProgramMs = 200;

// The courses of the egress sequence with the default timings, from finding the result
// to the count (and back to step 1): a passed device with marking, a failed one.
constexpr uint32_t kPassCourseMarkingMs = 200 + 100 + 300 + 200 + 150 + 500 + 2000 + 300 + 300 + 300;  // 4350
constexpr uint32_t kFailCourseMs = 200 + 100 + 300 + 200 + 150 + 600 + 300 + 300 + 600;               // 2750
// From the supply's project load request to ZIF_INSERTED: the answer, SliderWait, the
// push, the pull-back and the gripper.
constexpr uint32_t kSupplyLoadToInsertMs = kLoadMs + 600 + 300 + 150 + 300;

// A machine with the given number of devices in its input tube, default otherwise.
inline machine::MachineConfig Devices(int n) {
    machine::MachineConfig c;
    c.inputDevices = n;
    return c;
}

class CConsoleHost : public CLinerHost {
public:
    enum class Load { Ok, Error, Silent };
    struct Msg {
        uint32_t id;
        uintptr_t w;
        intptr_t l;
        uint32_t atMs;
    };
    struct Insertion {
        uint32_t atMs;
        uint32_t device;  // machine device id in the socket (0: none, pilot mode)
        int32_t verdict;  // the result the console gives it
    };

    CConsoleHost();
    ~CConsoleHost() override;
    void Attach(CLiner* liner, machine::CMachine* m);

    platform::MessageTarget* MessageTarget() override { return &console_; }
    platform::MessageTarget* EmergencyButton() override { return &emergency_; }
    uint32_t OptionsWord() override { return options.load(); }
    settings::TimingSettings Timings() override;
    bool IsEmergencyChecked() override { return emergencyChecked.load(); }
    bool IsCycleEndChecked() override { return cycleEndChecked.load(); }
    bool IsTubeEndChecked() override { return tubeEndChecked.load(); }
    bool AskPilotQuestion() override {
        ++pilotAsked;
        return pilotAnswer.load();
    }
    void ConsoleLog(const std::string& text, LogKind kind) override;
    void RequestProjectLoad() override;
    void ReportDeviceOverflow() override;
    int32_t GetZifState() override { return zif.load(); }
    void SetZifState(int32_t state) override;

    void SetTimings(const settings::TimingSettings& t);
    // Forgets everything recorded and every answer, as a fresh host (before a new rig).
    void Clear();
    // The next answers to project loads; when the script runs out, every load succeeds.
    void ScriptLoads(const std::vector<Load>& answers);

    std::vector<Msg> Messages() const;
    int Count(uint32_t id, uintptr_t w = UINTPTR_MAX) const;
    std::string LogText() const;
    std::vector<std::string> Alarms() const;  // the ALM lines, in order
    // Kept also without records: how often each ALM line came, and the last one.
    std::map<std::string, int> AlarmCounts() const;
    std::string LastAlarm() const;
    std::vector<std::pair<uint32_t, std::string>> TimedAlarms() const;  // with their times
    std::vector<std::pair<uint32_t, std::string>> TimedLog() const;     // every line
    std::vector<uint32_t> LoadRequests() const;
    std::vector<Insertion> Insertions() const;
    // The result given to each machine device that was programmed (the last one counts).
    std::map<uint32_t, int32_t> Verdicts() const;
    // The tube bar positions as the console shows them (tube number 1 or 2).
    int32_t ShownCount(int tubeNumber) const;

    std::atomic<uint32_t> options{0};
    std::atomic<bool> emergencyChecked{false}, cycleEndChecked{false}, tubeEndChecked{false};
    std::atomic<bool> pilotAnswer{true};
    std::atomic<int> pilotAsked{0}, overflows{0};
    std::atomic<uint32_t> loadMs{kLoadMs}, programMs{kProgramMs};
    // A console that keeps the time-out code itself in the socket state (the real console
    // stores ZIF_FAIL for it).
    std::atomic<bool> keepTimeoutCode{false};
    // False: keeps counts only (messages by id, alarms by text, the tube bars), no
    // message, log line, load or insertion records, so that a long run does not grow.
    std::atomic<bool> keepRecords{true};
    std::atomic<int32_t> zif{ZIF_EMPTY};
    // The result of each device by machine id; PASS when not set. Set before the run.
    std::function<int32_t(uint32_t device)> verdict;
    // Called on the UI thread for every message to the console, after it was recorded.
    std::function<void(const Msg&)> onMessage;
    // Called on the UI thread with each result the host gives (ZIF_PASS, ZIF_FAIL, ...).
    std::function<void(int32_t result)> onResult;

private:
    using Target = linefakes::FnTarget;
    enum Work : uint32_t { kBegin = msg::WM_USER + 0x900, kResult, kLoadAnswer };

    intptr_t OnConsole(const platform::Message& m);
    intptr_t OnWork(const platform::Message& m);
    void PostWork(Work w, uintptr_t wParam = 0);
    void After(uint32_t ms, Work w, uintptr_t wParam);
    uint32_t LadeDevice() const;  // the machine device in the socket, 0 when none

    mutable std::mutex m_;
    CLiner* liner_ = nullptr;
    machine::CMachine* machine_ = nullptr;
    settings::TimingSettings timings_;
    std::deque<Load> loads_;
    std::vector<Msg> msgs_;
    std::map<std::pair<uint32_t, uintptr_t>, int> counts_;  // messages by id and wParam
    std::map<std::string, int> alarmCounts_;
    std::string lastAlarm_;
    struct LogLine {
        std::string text;
        LogKind kind;
        uint32_t atMs;
    };
    std::vector<LogLine> log_;
    std::vector<uint32_t> loadRequests_;
    std::vector<Insertion> insertions_;
    int32_t shown_[3] = {0, 0, 0};
    int32_t pendingVerdict_ = ZIF_PASS;
    Target console_, emergency_, work_;
};

// Keeps the played prompt paths.
using CRecordingPlayer = linefakes::RecordingPlayer;

}  // namespace seqtest
