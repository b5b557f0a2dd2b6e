#pragma once
// The alarm stops of the line: when each began, when the line ran again and the alarm
// that stopped it, and what they cost over a stretch of time, by alarm (a Pareto: the
// alarms by their count or their lost time, largest first, with the cumulative share).
// A stop that is still open counts until the moment asked for. While the line stands
// stopped, a further alarm does not begin a stop of its own: the stop belongs to the
// alarm that stopped the line. Times are on the program clock and compared as signed
// distances from "now", so the clock's wrap does no harm within 24 days. Not
// thread-safe (ShiftRecord locks it).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace insight {

enum class ParetoBy { LostTime, Count };

struct StopRow {
    std::string alarm;        // the alarm's name (AlarmName); empty for the folded rest
    int32_t count = 0;        // stops of the alarm in the stretch
    uint64_t lostMs = 0;      // their time within the stretch
    double cumulativePercent = 0;  // share of this row and the ones before it, of the measure
    bool open = false;        // one of them still stops the line
    bool others = false;      // the folded rest of the alarms (the last row)
};

class StopLog {
public:
    static constexpr std::size_t kMaxStops = 4096;

    // "ALM > Device jam egress!\r\n" -> "Device jam egress!": the first line, without the
    // tag and the line end.
    static std::string AlarmName(const std::string& alarmText);

    // The line was stopped by the alarm of that log line (nothing when one is open).
    void Begin(uint32_t ms, const std::string& alarmText);
    // The line runs again, was reset or ended its run: the open stop ends.
    void End(uint32_t ms);
    bool IsOpen() const { return !stops_.empty() && stops_.back().open; }
    // The name of the alarm of the open stop (empty when none is open).
    std::string OpenAlarm() const { return IsOpen() ? stops_.back().alarm : std::string(); }

    // The time stopped within [fromMs, toMs]; an open stop lasts until nowMs.
    uint64_t StoppedMs(uint32_t fromMs, uint32_t toMs, uint32_t nowMs) const;
    // The stops that lie in [fromMs, nowMs] by alarm, their time clipped to it, sorted by
    // the measure (largest first; then by the other measure, then by name). With maxRows
    // above 0 and more alarms than that, the smallest are folded into one last row.
    std::vector<StopRow> Pareto(uint32_t fromMs, uint32_t nowMs, ParetoBy by, std::size_t maxRows = 0) const;
    // Drops the stops that ended before fromMs.
    void Forget(uint32_t fromMs, uint32_t nowMs);
    std::size_t Size() const { return stops_.size(); }

private:
    struct Stop {
        uint32_t beginMs = 0, endMs = 0;
        bool open = false;
        std::string alarm;
    };
    std::deque<Stop> stops_;
};

}  // namespace insight
