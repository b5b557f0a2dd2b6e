/*
 * Keeps the alarm stops in a queue in the order they began and adds up their time over a stretch.
 * Begin appends only when no stop is open and End closes the newest, so only the last entry can be
 * open, which IsOpen relies on. The sums work on signed distances from now, where now is 0 and the
 * past is negative, and clip each stop to the stretch.
 */
#include "insight/StopLog.h"

#include <algorithm>
#include <map>

namespace insight {

namespace {

// A moment as its signed distance from now (negative: before).
int64_t Rel(uint32_t ms, uint32_t nowMs) { return static_cast<int32_t>(ms - nowMs); }

}  // namespace

std::string StopLog::AlarmName(const std::string& alarmText) {
    std::string name = alarmText.substr(0, alarmText.find_first_of("\r\n"));
    const std::string tag = "ALM > ";
    if (name.compare(0, tag.size(), tag) == 0) name.erase(0, tag.size());
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    return name;
}

void StopLog::Begin(uint32_t ms, const std::string& alarmText) {
    if (IsOpen()) return;
    // At the limit the oldest stop gives way, and its time is missing from later sums.
    if (stops_.size() >= kMaxStops) stops_.pop_front();
    stops_.push_back(Stop{ms, ms, true, AlarmName(alarmText)});
}

void StopLog::End(uint32_t ms) {
    if (!IsOpen()) return;
    Stop& s = stops_.back();
    s.open = false;
    // An end stamped a moment before the beginning (another thread's clock reading)
    // makes a stop of no length.
    s.endMs = Rel(ms, s.beginMs) > 0 ? ms : s.beginMs;
}

uint64_t StopLog::StoppedMs(uint32_t fromMs, uint32_t toMs, uint32_t nowMs) const {
    const int64_t from = Rel(fromMs, nowMs), to = Rel(toMs, nowMs);
    uint64_t sum = 0;
    for (const Stop& s : stops_) {
        const int64_t b = std::max(Rel(s.beginMs, nowMs), from);
        // For a stretch from -600 to 0, a stop from -900 to -200 adds 400; one wholly outside
        // gives e <= b and adds nothing.
        const int64_t e = std::min(s.open ? 0 : Rel(s.endMs, nowMs), to);
        if (e > b) sum += static_cast<uint64_t>(e - b);
    }
    return sum;
}

// Groups the stops by alarm name, sorts the groups, folds the tail and only then computes the
// shares, so the folded row takes part in them.
std::vector<StopRow> StopLog::Pareto(uint32_t fromMs, uint32_t nowMs, ParetoBy by, std::size_t maxRows) const {
    const int64_t from = Rel(fromMs, nowMs);
    std::map<std::string, StopRow> byAlarm;
    for (const Stop& s : stops_) {
        const int64_t begin = Rel(s.beginMs, nowMs);
        const int64_t end = s.open ? 0 : Rel(s.endMs, nowMs);
        // In the stretch: it reaches into it (a stop of no length: it lies in it).
        if (begin > 0 || end < from || (end == from && begin < from)) continue;
        StopRow& r = byAlarm[s.alarm];
        r.alarm = s.alarm;
        ++r.count;
        r.lostMs += static_cast<uint64_t>(end - std::max(begin, from));
        r.open = r.open || s.open;
    }
    std::vector<StopRow> rows;
    for (auto& [name, row] : byAlarm) rows.push_back(row);
    auto measure = [by](const StopRow& r) {
        return by == ParetoBy::Count ? static_cast<uint64_t>(r.count) : r.lostMs;
    };
    auto other = [by](const StopRow& r) {
        return by == ParetoBy::Count ? r.lostMs : static_cast<uint64_t>(r.count);
    };
    // The name settles equal counts and times, so the same stops come out in the same order each
    // time.
    std::stable_sort(rows.begin(), rows.end(), [&](const StopRow& a, const StopRow& b) {
        if (measure(a) != measure(b)) return measure(a) > measure(b);
        if (other(a) != other(b)) return other(a) > other(b);
        return a.alarm < b.alarm;
    });
    if (maxRows > 0 && rows.size() > maxRows) {
        StopRow rest;
        rest.others = true;
        // Folding starts one row early to leave room for the rest: 8 alarms with maxRows 5 keep 4
        // rows and fold the other 4. The folded row stays last even if it outweighs the ones above
        // it.
        for (std::size_t i = maxRows - 1; i < rows.size(); ++i) {
            rest.count += rows[i].count;
            rest.lostMs += rows[i].lostMs;
            rest.open = rest.open || rows[i].open;
        }
        rows.resize(maxRows - 1);
        rows.push_back(rest);
    }
    // Measures of 6, 3 and 1 give 60, 90 and 100 %. A total of 0, as with stops of no length,
    // leaves the shares at 0.
    uint64_t total = 0, running = 0;
    for (const StopRow& r : rows) total += measure(r);
    for (StopRow& r : rows) {
        running += measure(r);
        r.cumulativePercent = total ? 100.0 * static_cast<double>(running) / static_cast<double>(total) : 0.0;
    }
    return rows;
}

// Works from the oldest stop and halts at the first that is open or ended at fromMs or later, so
// an open stop is never dropped.
void StopLog::Forget(uint32_t fromMs, uint32_t nowMs) {
    const int64_t from = Rel(fromMs, nowMs);
    while (!stops_.empty() && !stops_.front().open && Rel(stops_.front().endMs, nowMs) < from) stops_.pop_front();
}

}  // namespace insight
