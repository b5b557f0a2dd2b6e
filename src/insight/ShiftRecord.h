#pragma once
// The shift's record for its charts: the devices counted per quarter hour (with their
// throughput and yield) and the alarm stops (their lost time per quarter and by alarm),
// fed by the line controller's events. The shift is the last `hours` hours in quarter
// hours of the clock: the quarter under way and the hours * 4 - 1 before it, not reaching
// back before the record began (the console's start). Thread-safe: events come from the
// sequencer threads and the user-interface thread.
//
// A quarter's throughput is its devices over its time in the shift up to now, at least
// one minute (so the first device of a quarter does not read as thousands an hour).
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "insight/QuarterBuckets.h"
#include "insight/StopLog.h"
#include "line/LineObserver.h"

namespace insight {

struct Quarter {
    uint32_t startMs = 0;    // the program clock at the quarter's beginning
    uint32_t coveredMs = 0;  // its time inside the shift, up to now
    int32_t devices = 0, pass = 0;
    uint64_t stoppedMs = 0;  // its time with the line stopped by an alarm
    double perHour = 0;      // devices per hour over the covered time (at least a minute)
    double yieldPercent = -1;  // -1: no device in it
    bool underWay = false;   // the quarter that holds now
};

class ShiftRecord : public CLineObserver {
public:
    static constexpr int kDefaultHours = 8;
    static constexpr int kMaxHours = QuarterBuckets::kMaxQuarters / 4;
    static constexpr uint32_t kMinRateSpanMs = 60'000;

    // beginMs: the record's beginning; originMs: a moment on the quarter-hour grid.
    explicit ShiftRecord(uint32_t beginMs = 0, uint32_t originMs = 0, int hours = kDefaultHours);

    // The shift's length in hours (1 to kMaxHours; others are taken as the nearest).
    void SetHours(int hours);
    int Hours() const;

    void OnLineEvent(Event event, uint32_t ms, int arg) override;
    void OnLineAlarm(uint32_t ms, const std::string& alarmText) override;

    // The shift's beginning as of nowMs.
    uint32_t FromMs(uint32_t nowMs) const;
    // Its quarters, oldest first; the last holds nowMs.
    std::vector<Quarter> Quarters(uint32_t nowMs) const;
    // Its stops by alarm (StopLog::Pareto over the shift).
    std::vector<StopRow> Stops(uint32_t nowMs, ParetoBy by, std::size_t maxRows = 0) const;
    // True while an alarm stops the line; its name in alarm.
    bool Stopped(std::string* alarm = nullptr) const;
    uint32_t QuarterStart(uint32_t ms) const;

private:
    uint32_t FromLocked(uint32_t nowMs) const;

    mutable std::mutex m_;
    uint32_t beginMs_;
    // Set once the beginning lies further back than any shift: from then on only the
    // shift's length decides (and the clock's wrap cannot bring the beginning back).
    mutable bool beginPassed_ = false;
    int hours_ = kDefaultHours;
    mutable QuarterBuckets buckets_;  // its origin follows the clock, also on a look
    StopLog stops_;
};

}  // namespace insight
