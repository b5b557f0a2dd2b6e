#pragma once
// The console's production insight: the production figures and the cycle-time breakdown
// (fed by the line controller's events and the console's results), the shift's record
// (devices per quarter hour and the alarm stops, fed by the same events), the socket's
// wear kept in the workspace, and the tube warnings. It shows its figures and warnings in
// the status bar and logs the run's figures at its end; nothing of it stops the line or
// changes the console's own course. User-interface thread, except the line's events.
#include <cstdint>
#include <memory>
#include <string>

#include "insight/ProductionMeter.h"
#include "insight/ShiftRecord.h"
#include "insight/SocketWear.h"
#include "insight/TubeWarnings.h"

class CLiner;
class ConsoleLogic;

class ConsoleInsight {
public:
    // The voice of a tube warning: one the handler's own prompts do not use.
    static constexpr int kTubeWarningVoice = 19;
    static constexpr const char* kWearFile = "socket-wear.txt";
    static constexpr const char* kTraceFolder = "logs";

    // Where the line is, as the Production window tells it.
    enum class RunState { NoRun, LastRun, Running, Paused, AlarmStop, Emergency };

    explicit ConsoleInsight(ConsoleLogic& console);

    // The [INSIGHT] settings and the socket's count (at the running settings).
    void ReadSettings();
    // The line controller reports to the meter and the shift's record and writes alarm
    // traces into logs/.
    void AttachLine(CLiner& liner);

    // The verdict on the device in the socket (pass, fail or time-out) for the meter,
    // before the egress can see it.
    void NoteResult(bool pass);
    // The same verdict (pass or fail) for the socket's wear, once it is shown.
    void OnResult(bool pass);
    // A tick of the cycle timer or a tube count: wear, warnings and figures brought up to date.
    void Refresh();
    // The run has ended: its figures go to the log.
    void OnRunEnded();
    // The socket was changed (level 1): its count starts again, logged.
    void SocketChanged();

    insight::CProductionMeter& Meter() { return meter_; }
    insight::ShiftRecord& Shift() { return shift_; }
    // The wall clock time (ms since the epoch) of a moment of the program clock, as the
    // two clocks stood together at the console's start (the shift's quarters are quarter
    // hours of it).
    int64_t WallMsAt(uint32_t ms) const;
    // What the line controller reports to: the meter and the shift's record.
    CLineObserver& Observer() { return watchers_; }
    // What the line is doing, from its state and the shift's open stop (the alarm's name
    // in alarm while an alarm stops it).
    RunState CurrentRunState(std::string* alarm = nullptr) const;
    const insight::CSocketWear& Wear() const { return *wear_; }
    const insight::TubeWarnings& Warnings() const { return warnings_; }
    // The status bar's warnings (socket, tubes) and figures (while a run goes).
    std::string WarningText() const { return warningText_; }
    std::string FiguresText() const { return figuresText_; }

private:
    // Adds the insertions counted since the last look to the socket's wear; true if there
    // were any (the caller saves the wear file once).
    bool TakeInsertions();
    // Writes the wear file; a failure is logged once, and so is the next success.
    void SaveWear();

    // The line controller's one observer place, handed on to the meter and the shift.
    class Watchers : public CLineObserver {
    public:
        Watchers(CLineObserver& a, CLineObserver& b) : a_(a), b_(b) {}
        void OnLineEvent(Event e, uint32_t ms, int arg) override {
            a_.OnLineEvent(e, ms, arg);
            b_.OnLineEvent(e, ms, arg);
        }
        void OnLineAlarm(uint32_t ms, const std::string& text) override {
            a_.OnLineAlarm(ms, text);
            b_.OnLineAlarm(ms, text);
        }

    private:
        CLineObserver &a_, &b_;
    };

    ConsoleLogic& console_;
    // A moment of the program clock and the wall clock's time then.
    mutable uint32_t originMs_;
    mutable int64_t originWallMs_;
    insight::CProductionMeter meter_;
    insight::ShiftRecord shift_;
    Watchers watchers_{meter_, shift_};
    std::unique_ptr<insight::CSocketWear> wear_;
    uint64_t insertionsTaken_ = 0;
    int32_t distance_ = 5;
    int32_t inputCapacity_ = 0;
    bool voice_ = false;
    bool wearSaveFailed_ = false;
    insight::TubeWarnings warnings_;
    std::string warningText_, figuresText_;
};
