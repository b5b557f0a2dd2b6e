/*
 * Times each device through the line and derives rates, yield and stage means from it. A device's
 * record moves from feeding_ to socket_ to sorting_ as line events arrive, and each step books the
 * time since the last mark. Result must come between Inserted and TakeOut, or the device is not
 * taken over for sorting. Finish then counts it and puts its course into a ring of the latest
 * kHistory devices. One mutex guards all of this, so events and queries may come from different
 * threads.
 */
#include "insight/ProductionMeter.h"

#include <cstdio>

namespace insight {

const char* StageName(int stage) {
    static const char* const kNames[kStages] = {"queue wait", "feed and lade", "programming", "egress wait",
                                                "transfer and sorting"};
    // An unknown stage gives an empty text, which covers the -1 that PaceStage returns without
    // history.
    return stage >= 0 && stage < kStages ? kNames[stage] : "";
}

void CProductionMeter::OnLineEvent(Event event, uint32_t ms, int arg) {
    std::lock_guard<std::mutex> lk(m_);
    switch (event) {
        case Event::RunBegins:
            running_ = true;
            // The run's start also serves as the first free mark, so the first device's queue wait
            // counts from here. The history, insertions_ and fed_ carry on across runs.
            runStartMs_ = freeMarkMs_ = ms;
            devices_ = pass_ = fail_ = 0;
            feeding_ = socket_ = sorting_ = InFlight{};
            break;
        case Event::RunEnds: running_ = false; break;
        case Event::FeedBegins:
            // Further pushes for the same device (feed attempts) keep its first.
            if (feeding_.active) break;
            // The alarm only sets the flag; the count restarts with the next feed. After 50
            // devices and an alarm, the next one fed is number 1.
            if (tubeRanEmpty_) {
                tubeRanEmpty_ = false;
                fed_ = 0;
            }
            ++fed_;
            feeding_ = InFlight{};
            feeding_.active = true;
            // The signed view catches a feed stamped before the free mark: 1000 against 1200 gives
            // -200 and is booked as 0, not as a huge unsigned wait.
            feeding_.course.stageMs[STAGE_QUEUE] = static_cast<int32_t>(ms - freeMarkMs_) > 0 ? ms - freeMarkMs_ : 0;
            feeding_.markMs = ms;
            break;
        case Event::Inserted:
        case Event::Overflow: {
            InFlight d = feeding_;
            if (!d.active) {  // found at the lade already: no feed of its own
                d = InFlight{};
                d.active = true;
                d.markMs = ms;
            }
            d.course.stageMs[STAGE_FEED] = ms - d.markMs;
            d.course.insertion = ++insertions_;
            d.markMs = ms;
            feeding_ = InFlight{};
            socket_ = d;
            break;
        }
        case Event::TakeOut:
            // The gripper also opens at rest; only a device with its result is taken out.
            if (!socket_.active || !socket_.hasResult) break;
            sorting_ = socket_;
            sorting_.course.stageMs[STAGE_EGRESS_WAIT] = ms - socket_.markMs;
            sorting_.markMs = ms;
            socket_ = InFlight{};
            break;
        case Event::SocketFree: freeMarkMs_ = ms; break;
        case Event::Counted: Finish(ms, arg); break;
        case Event::QueueAlarm: tubeRanEmpty_ = true; break;
        case Event::Resumed:
        case Event::Initialized: break;
    }
}

void CProductionMeter::Result(uint32_t ms, bool pass) {
    std::lock_guard<std::mutex> lk(m_);
    // Cleared first, so that a result without a waiting device, or a second one for the same
    // device, leaves ResultCourse with nothing instead of an older course.
    resultValid_ = false;
    if (!socket_.active || socket_.hasResult) return;
    socket_.hasResult = true;
    socket_.pass = pass;
    socket_.course.stageMs[STAGE_PROGRAM] = ms - socket_.markMs;
    socket_.markMs = ms;
    // Kept here: the egress may take the device out before the console asks.
    result_ = socket_.course;
    result_.pass = pass;
    resultValid_ = true;
}

bool CProductionMeter::ResultCourse(DeviceCourse& course) const {
    std::lock_guard<std::mutex> lk(m_);
    if (!resultValid_) return false;
    course = result_;
    return true;
}

// Runs with m_ already held by OnLineEvent; locking it again here would deadlock. For a device
// without a course, tube 0 counts as a pass and any other tube as a fail.
void CProductionMeter::Finish(uint32_t ms, int tube) {
    const bool known = sorting_.active;
    const bool pass = known ? sorting_.pass : tube == 0;
    // One slot more than kRecent, because the span of kRecent devices starts at the count before
    // them. With kRecent 4 and 7 devices counted, the last is in slot 1 and the far end in slot 2.
    countTimes_[devices_ % (kRecent + 1)] = ms;
    ++devices_;
    (pass ? pass_ : fail_) += 1;
    if (!known) return;  // counted without a course of its own (already under way at the start)
    DeviceCourse c = sorting_.course;
    c.stageMs[STAGE_SORT] = ms - sorting_.markMs;
    c.pass = pass;
    c.countedMs = ms;
    history_[historyNext_] = c;
    historyNext_ = (historyNext_ + 1) % kHistory;
    if (historyCount_ < kHistory) ++historyCount_;
    sorting_ = InFlight{};
}

double CProductionMeter::PerHour(int devices, uint32_t spanMs) {
    // 20 devices in 60000 ms give 1200 per hour; a zero span gives 0 rather than a division by
    // zero.
    return spanMs == 0 ? 0.0 : devices * 3600000.0 / spanMs;
}

Figures CProductionMeter::Current(int32_t targetRemaining) const {
    std::lock_guard<std::mutex> lk(m_);
    Figures f;
    f.running = running_;
    f.devices = devices_;
    f.pass = pass_;
    f.fail = fail_;
    // Without a counted device there is no last time to look up and the yield would divide by
    // zero.
    if (devices_ == 0) return f;
    const uint32_t last = countTimes_[(devices_ - 1) % (kRecent + 1)];
    // Measured up to the last count, not to the present, so the rate holds still while no device
    // is counted.
    f.perHourRun = PerHour(devices_, last - runStartMs_);
    // The last kRecent devices; with fewer, the run's start is the window's far end.
    const uint32_t from = devices_ > kRecent ? countTimes_[(devices_ - 1 - kRecent) % (kRecent + 1)] : runStartMs_;
    f.perHourRecent = PerHour(devices_ > kRecent ? kRecent : devices_, last - from);
    f.yieldPercent = 100.0 * pass_ / devices_;
    // 100 devices left at 1200 per hour give 300 s; the 0.5 rounds to the nearest second.
    if (targetRemaining > 0 && f.perHourRecent > 0)
        f.secondsToTarget = static_cast<int64_t>(targetRemaining * 3600.0 / f.perHourRecent + 0.5);
    return f;
}

std::vector<DeviceCourse> CProductionMeter::History() const {
    std::lock_guard<std::mutex> lk(m_);
    std::vector<DeviceCourse> out;
    out.reserve(historyCount_);
    // Once the ring is full, the next slot to be overwritten holds the oldest course, so the
    // result runs from oldest to newest.
    const int first = historyCount_ < kHistory ? 0 : historyNext_;
    for (int i = 0; i < historyCount_; ++i) out.push_back(history_[(first + i) % kHistory]);
    return out;
}

std::array<double, kStages> CProductionMeter::Means() const {
    std::array<double, kStages> m{};
    // History locks and copies, so m_ must not be held here; the sums then run without blocking
    // line events.
    const std::vector<DeviceCourse> h = History();
    if (h.empty()) return m;
    for (const DeviceCourse& c : h)
        for (int s = 0; s < kStages; ++s) m[s] += c.stageMs[s];
    for (double& v : m) v /= static_cast<double>(h.size());
    return m;
}

int CProductionMeter::PaceStage() const {
    const std::vector<DeviceCourse> h = History();
    if (h.empty()) return -1;
    const std::array<double, kStages> m = Means();
    int best = 0;
    // The strict comparison lets the earlier stage win when two means are equal.
    for (int s = 1; s < kStages; ++s)
        if (m[s] > m[best]) best = s;
    return best;
}

uint64_t CProductionMeter::Insertions() const {
    std::lock_guard<std::mutex> lk(m_);
    return insertions_;
}

int32_t CProductionMeter::FedSinceRefill() const {
    std::lock_guard<std::mutex> lk(m_);
    // Reads 0 from the alarm on, although fed_ keeps its old value until the next feed or
    // Refilled.
    return tubeRanEmpty_ ? 0 : fed_;
}

void CProductionMeter::Refilled() {
    std::lock_guard<std::mutex> lk(m_);
    tubeRanEmpty_ = false;
    fed_ = 0;
}

std::string CProductionMeter::RunLogText(const Figures& f) {
    char text[128];
    std::snprintf(text, sizeof text, "LOG > Run: %d devices, %.0f /h, %.1f %%\r\n", f.devices, f.perHourRun,
                  f.yieldPercent);
    return text;
}

std::string CProductionMeter::StatusText(const Figures& f) {
    char text[160];
    int n = std::snprintf(text, sizeof text, "Run %d \xC2\xB7 %.0f /h \xC2\xB7 last %d: %.0f /h \xC2\xB7 %.1f %%",
                          f.devices, f.perHourRun, f.devices < kRecent ? f.devices : kRecent, f.perHourRecent,
                          f.yieldPercent);
    // snprintf returns the length it wanted, which can exceed the buffer, so n is checked before
    // it serves as an offset. A negative time means no target to show; 3725 s appears as 1:02:05.
    if (f.secondsToTarget >= 0 && n > 0 && n < static_cast<int>(sizeof text)) {
        const int64_t s = f.secondsToTarget;
        std::snprintf(text + n, sizeof text - n, " \xC2\xB7 target %lld:%02lld:%02lld",
                      static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60),
                      static_cast<long long>(s % 60));
    }
    return text;
}

}  // namespace insight
