#include "app/console/BannerState.h"

#include "app/console/LineStatus.h"
#include "common/Types.h"
#include "line/IoMap.h"

#include <string_view>

namespace console {

namespace {
constexpr std::string_view kAlarmTag = "ALM > ";
// The texts after the tag (the alarm help's test reads every tagged text in the sources
// as an alarm the console raises).
constexpr std::string_view kQueueAlarm = "Not found device at queue-sensor.";
// One device that took too long: it is counted as failed and the line goes on, so the
// line does not stand for it.
constexpr std::string_view kProgramTimeout = "Program timeout";

bool IsAlarm(const std::string& s) { return s.rfind(kAlarmTag, 0) == 0; }
bool AlarmStartsWith(const std::string& s, std::string_view text) {
    return IsAlarm(s) && std::string_view(s).substr(kAlarmTag.size()).rfind(text, 0) == 0;
}
}  // namespace

void AlarmStand::Note(const std::string& logText) {
    if (!IsAlarm(logText) || AlarmStartsWith(logText, kProgramTimeout)) return;
    text_ = logText;
    textAt_ = ++count_;
}

void AlarmStand::ClearUpTo(uint64_t mark) {
    if (textAt_ <= mark) text_.clear();
}

bool IsQueueAlarm(const std::string& logText) { return AlarmStartsWith(logText, kQueueAlarm); }

BannerState BannerFor(const LineStatus& line, const std::string& standingAlarm, bool pausedByOperator,
                      bool simulated) {
    BannerState b;
    b.simulated = simulated;
    auto alarm = [&] {
        b.state = MachineState::Alarm;
        b.alarm = standingAlarm;
        return b;
    };
    if (!line.CardOpen()) {
        b.state = MachineState::NoCard;
        return b;
    }
    const int32_t state = line.State();
    if (state & LINE_EMERGENCY) return alarm();
    if (state & LINE_STOP) {
        if (!pausedByOperator || !standingAlarm.empty()) return alarm();
        b.state = MachineState::Paused;
        return b;
    }
    if (state & LINE_RUN) {
        // The queue alarm sounds while the line waits for a device; it ends when one comes.
        if (IsQueueAlarm(standingAlarm) && !line.GetInput(DI_QUEUE)) return alarm();
        const uint32_t flags = line.Flags();
        b.state = (flags & LF_TUBE_END)    ? MachineState::TubeEnd
                  : (flags & LF_CYCLE_END) ? MachineState::CycleEnd
                                           : MachineState::Running;
        return b;
    }
    if (state & LINE_READY) {
        // Ready, but the last Start was refused with an alarm line (an emergency held).
        if (!standingAlarm.empty()) return alarm();
        b.state = MachineState::Ready;
        return b;
    }
    return b;  // Starting
}

}  // namespace console
