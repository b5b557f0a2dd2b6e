#pragma once
// What the console form's state banner shows: the machine's state in one word, the alarm
// that stands and whether the machine is the simulated one. The console decides it from
// the line controller's state and the alarm lines it has shown; the form only draws it.
#include <cstdint>
#include <string>

class LineStatus;

namespace console {

enum class MachineState {
    Starting,  // the line controller has not reported ready yet
    Ready,
    Running,
    Paused,    // paused by the operator's Start
    CycleEnd,  // running until the devices under way are out
    TubeEnd,   // running until the input tube is used up
    Alarm,     // stopped by an alarm or an emergency, or a Start refused with an alarm line
    NoCard,    // no I/O card: nothing can start
};

struct BannerState {
    MachineState state = MachineState::Starting;
    std::string alarm;  // Alarm: the alarm's log line as the console logged it (may be empty)
    bool simulated = false;
    bool operator==(const BannerState&) const = default;
};

// The alarm lines the console has shown, and which of them still stands: the last one
// since the line was last started, paused, reset or ended its run.
class AlarmStand {
public:
    // An "ALM > " line shown in the log. Other lines are ignored.
    void Note(const std::string& logText);
    // The line runs again, was paused, reset or ended its run: what stood is over. Only
    // the alarms noted up to mark (a Count() taken before the command) are cleared, so an
    // alarm line written by the command itself stays.
    void ClearUpTo(uint64_t mark);
    void Clear() { ClearUpTo(count_); }
    uint64_t Count() const { return count_; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    uint64_t count_ = 0;
    uint64_t textAt_ = 0;  // the count at which text_ was noted
};

// The queue alarm that option "Alarm queuess." raises while the line goes on waiting.
bool IsQueueAlarm(const std::string& logText);

// The banner for the line's state, the alarm that stands and the operator's pause.
BannerState BannerFor(const LineStatus& line, const std::string& standingAlarm, bool pausedByOperator,
                      bool simulated);

}  // namespace console
