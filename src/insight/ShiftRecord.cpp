/*
 * Turns line events and alarms into quarter-hour rows and stop lists for a shift that slides with
 * the clock. Counted devices go to the quarter buckets and alarms to the stop log; the two lists
 * first ask FromLocked for the shift's start and cut their data to it. FromLocked expects the
 * mutex to be held already, since a std::mutex must not be locked twice by one thread.
 */
#include "insight/ShiftRecord.h"

#include <algorithm>

namespace insight {

ShiftRecord::ShiftRecord(uint32_t beginMs, uint32_t originMs, int hours)
    : beginMs_(beginMs), buckets_(originMs) {
    SetHours(hours);
}

void ShiftRecord::SetHours(int hours) {
    std::lock_guard<std::mutex> lk(m_);
    hours_ = std::clamp(hours, 1, kMaxHours);
}

int ShiftRecord::Hours() const {
    std::lock_guard<std::mutex> lk(m_);
    return hours_;
}

void ShiftRecord::OnLineEvent(Event event, uint32_t ms, int arg) {
    std::lock_guard<std::mutex> lk(m_);
    switch (event) {
        // An arg of 0 counts the device as a pass, another value only as a device.
        case Event::Counted: buckets_.Count(ms, arg == 0); break;
        // The line runs again, or stands no longer stopped by its alarm.
        case Event::Resumed:
        case Event::RunBegins:
        case Event::RunEnds:
        case Event::Initialized: stops_.End(ms); break;
        default: break;
    }
}

void ShiftRecord::OnLineAlarm(uint32_t ms, const std::string& alarmText) {
    std::lock_guard<std::mutex> lk(m_);
    // Stops that ended before the shift are dropped as each alarm arrives, so a longer shift set
    // later does not bring them back.
    stops_.Forget(FromLocked(ms), ms);
    stops_.Begin(ms, alarmText);
}

uint32_t ShiftRecord::QuarterStart(uint32_t ms) const {
    std::lock_guard<std::mutex> lk(m_);
    return buckets_.QuarterStart(ms);
}

uint32_t ShiftRecord::FromLocked(uint32_t nowMs) const {
    buckets_.Follow(nowMs);
    const uint32_t quarters = static_cast<uint32_t>(hours_) * 4;
    // The quarter under way is one of the number: 8 hours make 32 quarters, so the oldest begins
    // 31 quarters before the current one.
    const uint32_t oldest = buckets_.QuarterStart(nowMs) - (quarters - 1) * QuarterBuckets::kQuarterMs;
    const uint32_t sinceBegin = nowMs - beginMs_;
    if (!beginPassed_ && sinceBegin > static_cast<uint32_t>(kMaxHours) * 3'600'000u) beginPassed_ = true;
    if (beginPassed_) return oldest;
    if (static_cast<int32_t>(sinceBegin) < 0) return nowMs;  // asked for a moment before the beginning
    return sinceBegin < nowMs - oldest ? beginMs_ : oldest;
}

uint32_t ShiftRecord::FromMs(uint32_t nowMs) const {
    std::lock_guard<std::mutex> lk(m_);
    return FromLocked(nowMs);
}

std::vector<Quarter> ShiftRecord::Quarters(uint32_t nowMs) const {
    std::lock_guard<std::mutex> lk(m_);
    const uint32_t from = FromLocked(nowMs);
    const uint32_t last = buckets_.QuarterStart(nowMs);
    std::vector<Quarter> out;
    uint32_t q = buckets_.QuarterStart(from);
    for (int i = 0; i <= QuarterBuckets::kMaxQuarters; ++i, q += QuarterBuckets::kQuarterMs) {
        Quarter r;
        r.startMs = q;
        r.underWay = q == last;
        // The covered part: from the later of the quarter's start and the shift's, to the
        // earlier of its end and now (as distances back from now).
        const uint32_t back = std::min(nowMs - q, nowMs - from);
        // With now at 10:20 and the shift from 10:05, the 10:00 quarter has back = 15 min and end
        // = 5 min, so 10 min are covered.
        const uint32_t end = r.underWay ? 0 : nowMs - (q + QuarterBuckets::kQuarterMs);
        r.coveredMs = back - end;
        const QuarterBuckets::Counts c = buckets_.At(q);
        r.devices = c.devices;
        r.pass = c.pass;
        r.stoppedMs = stops_.StoppedMs(nowMs - back, nowMs - end, nowMs);
        // One device after 10 s is divided by 60 s and reads as 60 an hour, not 360.
        r.perHour = r.coveredMs ? r.devices * 3'600'000.0 / std::max(r.coveredMs, kMinRateSpanMs) : 0.0;
        if (r.devices) r.yieldPercent = 100.0 * r.pass / r.devices;
        out.push_back(r);
        if (r.underWay) break;
    }
    return out;
}

std::vector<StopRow> ShiftRecord::Stops(uint32_t nowMs, ParetoBy by, std::size_t maxRows) const {
    std::lock_guard<std::mutex> lk(m_);
    return stops_.Pareto(FromLocked(nowMs), nowMs, by, maxRows);
}

bool ShiftRecord::Stopped(std::string* alarm) const {
    std::lock_guard<std::mutex> lk(m_);
    if (alarm) *alarm = stops_.OpenAlarm();
    return stops_.IsOpen();
}

}  // namespace insight
