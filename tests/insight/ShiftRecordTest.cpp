// The shift's record as the line controller feeds it, on the simulated clock: devices per
// quarter hour with their throughput and yield, the time stopped by alarms in each
// quarter, and the stops by alarm as a Pareto, for a table of courses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "insight/ShiftRecord.h"
#include "platform/Clock.h"

using insight::ParetoBy;
using insight::Quarter;
using insight::ShiftRecord;
using insight::StopLog;
using insight::StopRow;
using Ev = CLineObserver::Event;

namespace {

constexpr uint32_t kMin = 60'000;
constexpr uint32_t kQ = insight::QuarterBuckets::kQuarterMs;

// What the line does at a moment of the course (ms after the record began).
struct Step {
    uint32_t atMs;
    enum Kind { Pass, Fail, Alarm, Resume, Begin, End, Init } kind;
    const char* text = "";
    int times = 1;  // devices counted at that moment
};

struct ExpQuarter {
    uint32_t startMs;  // after the record began
    int32_t devices, pass;
    uint32_t coveredMs;
    uint64_t stoppedMs;
    double perHour;
    double yieldPercent;
};

struct ExpRow {
    const char* alarm;
    int32_t count;
    uint64_t lostMs;
    double cumulativePercent;
    bool open;
    bool others = false;
};

struct ShiftCase {
    const char* name;
    int hours;
    uint32_t originMs;  // a quarter hour of the wall clock, after the record began
    std::vector<Step> steps;
    uint32_t nowMs;
    uint32_t fromMs;
    std::vector<ExpQuarter> quarters;
    std::vector<ExpRow> byLostTime;
    std::vector<ExpRow> byCount = {};  // empty: not checked
    size_t maxRows = 0;
};
std::ostream& operator<<(std::ostream& os, const ShiftCase& c) { return os << c.name; }

const char* kJam = "ALM > Device jam egress!\r\n";
const char* kFull = "ALM > Pass-tube full!.\r\n";
const char* kLade = "ALM > Can not push(lade) device!\r\n";
const char* kEmergency = "ALM > user Emergency switch.\r\nrelease emergency switch and press run switch.\r\n";

const ShiftCase kCases[] = {
    {"AStopSpanningAQuarterBoundarySplitsItsTime", 8, 0,
     {{0, Step::Begin}, {5 * kMin, Step::Pass, "", 8}, {6 * kMin, Step::Fail, "", 2}, {14 * kMin, Step::Alarm, kJam},
      {17 * kMin + 30'000, Step::Resume}, {19 * kMin, Step::Pass, "", 5}},
     20 * kMin, 0,
     {{0, 10, 8, kQ, 1 * kMin, 40.0, 80.0}, {kQ, 5, 5, 5 * kMin, 2 * kMin + 30'000, 60.0, 100.0}},
     {{"Device jam egress!", 1, 3 * kMin + 30'000, 100.0, false}}},
    {"ARunWithNoDevices", 8, 0, {{1000, Step::Begin}, {9 * kMin, Step::End}}, 10 * kMin, 0,
     {{0, 0, 0, 10 * kMin, 0, 0.0, -1.0}}, {}},
    // One hour: four quarters, the oldest from 0:15; the jam before it is clipped to it,
    // the full tube still stops the line at the shift's end.
    {"AnAlarmNeverClearedAtTheShiftsEnd", 1, 0,
     {{0, Step::Begin}, {2 * kMin, Step::Pass, "", 3}, {5 * kMin, Step::Alarm, kJam}, {20 * kMin, Step::Resume},
      {25 * kMin, Step::Pass, "", 4}, {50 * kMin, Step::Alarm, kFull}},
     70 * kMin, 15 * kMin,
     {{kQ, 4, 4, kQ, 5 * kMin, 16.0, 100.0},
      {2 * kQ, 0, 0, kQ, 0, 0.0, -1.0},
      {3 * kQ, 0, 0, kQ, 10 * kMin, 0.0, -1.0},
      {4 * kQ, 0, 0, 10 * kMin, 10 * kMin, 0.0, -1.0}},
     {{"Pass-tube full!.", 1, 20 * kMin, 80.0, true}, {"Device jam egress!", 1, 5 * kMin, 100.0, false}}},
    // Three short jams against one long full tube: the measure decides the order.
    {"CountAndLostTimeOrderTheAlarmsTheirOwnWay", 8, 0,
     {{0, Step::Begin}, {1 * kMin, Step::Alarm, kJam}, {2 * kMin, Step::Resume}, {3 * kMin, Step::Alarm, kJam},
      {4 * kMin, Step::Resume}, {5 * kMin, Step::Alarm, kFull}, {15 * kMin, Step::Begin},
      {16 * kMin, Step::Alarm, kJam}, {17 * kMin, Step::Resume}},
     20 * kMin, 0,
     {{0, 0, 0, kQ, 12 * kMin, 0.0, -1.0}, {kQ, 0, 0, 5 * kMin, 1 * kMin, 0.0, -1.0}},
     {{"Pass-tube full!.", 1, 10 * kMin, 10.0 / 13 * 100, false}, {"Device jam egress!", 3, 3 * kMin, 100.0, false}},
     {{"Device jam egress!", 3, 3 * kMin, 75.0, false}, {"Pass-tube full!.", 1, 10 * kMin, 100.0, false}}},
    // A further alarm while the line stands stopped is part of the same stop; a handler
    // reset ends it, and so does the emergency stop's next Start.
    {"TheAlarmThatStoppedTheLineOwnsTheStop", 8, 0,
     {{0, Step::Begin}, {1 * kMin, Step::Alarm, kLade}, {1 * kMin + 10'000, Step::Alarm, kJam},
      {3 * kMin, Step::Init}, {4 * kMin, Step::Begin}, {6 * kMin, Step::Alarm, kEmergency}, {6 * kMin + 45'000, Step::Resume}},
     10 * kMin, 0, {{0, 0, 0, 10 * kMin, 2 * kMin + 45'000, 0.0, -1.0}},
     {{"Can not push(lade) device!", 1, 2 * kMin, 2.0 / 2.75 * 100, false},
      {"user Emergency switch.", 1, 45'000, 100.0, false}}},
    // The wall clock's quarter hours lie 7 minutes after the program clock's: the first
    // quarter is cut by the record's beginning.
    {"QuartersLieOnTheWallClocksGrid", 8, 7 * kMin,
     {{0, Step::Begin}, {7 * kMin - 1, Step::Pass}, {7 * kMin, Step::Fail}, {22 * kMin - 1, Step::Pass}},
     25 * kMin, 0,
     {{7 * kMin - kQ, 1, 1, 7 * kMin, 0, 3600000.0 / (7 * kMin), 100.0},
      {7 * kMin, 2, 1, kQ, 0, 8.0, 50.0},
      {22 * kMin, 0, 0, 3 * kMin, 0, 0.0, -1.0}},
     {}},
    // The first device 10 s into the quarter under way counts over a minute.
    {"AFirstDeviceCountsOverAMinuteAtLeast", 8, 0, {{0, Step::Begin}, {kQ + 10'000, Step::Pass}}, kQ + 10'000, 0,
     {{0, 0, 0, kQ, 0, 0.0, -1.0}, {kQ, 1, 1, 10'000, 0, 60.0, 100.0}}, {}},
    // Two hours of a longer day: eight quarters, the older counts left out.
    {"TheShiftsLengthLimitsItsQuarters", 2, 0,
     {{0, Step::Begin}, {10 * kMin, Step::Pass, "", 50}, {4 * 60 * kMin, Step::Pass, "", 4}}, 4 * 60 * kMin + kMin,
     4 * 60 * kMin - 7 * kQ,
     {{9 * kQ, 0, 0, kQ, 0, 0, -1}, {10 * kQ, 0, 0, kQ, 0, 0, -1}, {11 * kQ, 0, 0, kQ, 0, 0, -1},
      {12 * kQ, 0, 0, kQ, 0, 0, -1}, {13 * kQ, 0, 0, kQ, 0, 0, -1}, {14 * kQ, 0, 0, kQ, 0, 0, -1},
      {15 * kQ, 0, 0, kQ, 0, 0, -1}, {16 * kQ, 4, 4, kMin, 0, 240.0, 100.0}},
     {}},
    // Five alarms and room for four bars: the three largest and the rest in one.
    {"TheSmallestAlarmsAreFoldedIntoOne", 8, 0,
     [] {
         static const char* const names[] = {"ALM > A\r\n", "ALM > B\r\n", "ALM > C\r\n", "ALM > D\r\n",
                                              "ALM > E\r\n"};
         std::vector<Step> s{{0, Step::Begin}};
         uint32_t t = kMin;
         for (int i = 0; i < 5; ++i) {
             s.push_back({t, Step::Alarm, names[i]});
             t += static_cast<uint32_t>(5 - i) * kMin;
             s.push_back({t, Step::Resume});
             t += kMin;
         }
         return s;
     }(),
     30 * kMin, 0, {{0, 0, 0, kQ, 12 * kMin, 0, -1}, {kQ, 0, 0, kQ, 3 * kMin, 0, -1}, {2 * kQ, 0, 0, 0, 0, 0, -1}},
     {{"A", 1, 5 * kMin, 100.0 / 3, false},
      {"B", 1, 4 * kMin, 100.0 * 9 / 15, false},
      {"C", 1, 3 * kMin, 100.0 * 12 / 15, false},
      {"", 2, 3 * kMin, 100.0, false, true}},
     {}, 4},
};

class ShiftRecordCases : public ::testing::TestWithParam<ShiftCase> {
protected:
    void SetUp() override { clock = &platform::SimClock::Install(); }
    void TearDown() override { platform::SimClock::Uninstall(); }
    platform::SimClock* clock = nullptr;
};

void ExpectRows(const std::vector<StopRow>& got, const std::vector<ExpRow>& want, const char* measure) {
    ASSERT_EQ(got.size(), want.size()) << measure;
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(std::string(measure) + " row " + std::to_string(i));
        EXPECT_EQ(got[i].alarm, want[i].alarm);
        EXPECT_EQ(got[i].count, want[i].count);
        EXPECT_EQ(got[i].lostMs, want[i].lostMs);
        EXPECT_NEAR(got[i].cumulativePercent, want[i].cumulativePercent, 1e-9);
        EXPECT_EQ(got[i].open, want[i].open);
        EXPECT_EQ(got[i].others, want[i].others);
    }
}

}  // namespace

TEST_P(ShiftRecordCases, QuartersAndStopsOfTheShift) {
    const ShiftCase& c = GetParam();
    const uint32_t base = platform::NowMs();
    ShiftRecord shift(base, base + c.originMs, c.hours);
    for (const Step& s : c.steps) {
        clock->Advance(static_cast<int64_t>(base + s.atMs - platform::NowMs()));
        const uint32_t now = platform::NowMs();
        switch (s.kind) {
            case Step::Pass:
            case Step::Fail:
                for (int i = 0; i < s.times; ++i) shift.OnLineEvent(Ev::Counted, now, s.kind == Step::Pass ? 0 : 1);
                break;
            case Step::Alarm: shift.OnLineAlarm(now, s.text); break;
            case Step::Resume: shift.OnLineEvent(Ev::Resumed, now, 0); break;
            case Step::Begin: shift.OnLineEvent(Ev::RunBegins, now, 0); break;
            case Step::End: shift.OnLineEvent(Ev::RunEnds, now, 0); break;
            case Step::Init: shift.OnLineEvent(Ev::Initialized, now, 0); break;
        }
    }
    clock->Advance(static_cast<int64_t>(base + c.nowMs - platform::NowMs()));
    const uint32_t now = platform::NowMs();
    EXPECT_EQ(shift.FromMs(now) - base, c.fromMs);

    const std::vector<Quarter> q = shift.Quarters(now);
    ASSERT_EQ(q.size(), c.quarters.size());
    for (size_t i = 0; i < q.size(); ++i) {
        SCOPED_TRACE("quarter " + std::to_string(i));
        const ExpQuarter& e = c.quarters[i];
        EXPECT_EQ(q[i].startMs - base, e.startMs);
        EXPECT_EQ(q[i].devices, e.devices);
        EXPECT_EQ(q[i].pass, e.pass);
        EXPECT_EQ(q[i].coveredMs, e.coveredMs);
        EXPECT_EQ(q[i].stoppedMs, e.stoppedMs);
        EXPECT_NEAR(q[i].perHour, e.perHour, 1e-9);
        EXPECT_NEAR(q[i].yieldPercent, e.yieldPercent, 1e-9);
        EXPECT_EQ(q[i].underWay, i + 1 == q.size());
    }
    ExpectRows(shift.Stops(now, ParetoBy::LostTime, c.maxRows), c.byLostTime, "by lost time");
    if (!c.byCount.empty()) ExpectRows(shift.Stops(now, ParetoBy::Count, c.maxRows), c.byCount, "by count");
    // The record says whether an alarm stops the line now, and which.
    const bool open = !c.byLostTime.empty() &&
                      std::any_of(c.byLostTime.begin(), c.byLostTime.end(), [](const ExpRow& r) { return r.open; });
    std::string alarm;
    EXPECT_EQ(shift.Stopped(&alarm), open);
    if (open) {
        EXPECT_EQ(alarm, "Pass-tube full!.");
    }
}

INSTANTIATE_TEST_SUITE_P(Courses, ShiftRecordCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StopLog, NamesTheAlarmByTheFirstLineOfItsLogLine) {
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"ALM > Device jam egress!\r\n", "Device jam egress!"},
        {"ALM > Programmer defected : 03\r\n\r\n", "Programmer defected : 03"},
        {"ALM > user Emergency switch.\r\nrelease emergency switch and press run switch.\r\n", "user Emergency switch."},
        {"Without a tag\r\n", "Without a tag"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(StopLog::AlarmName(c.text), c.name) << c.text;
}

TEST(StopLog, AStopAcrossTheProgramClocksWrapKeepsItsLength) {
    StopLog log;
    const uint32_t begin = 0xFFFFFFFFu - 60'000u;
    log.Begin(begin, "ALM > Device jam egress!\r\n");
    log.End(60'000);
    const std::vector<StopRow> rows = log.Pareto(begin - 1000, 120'000, ParetoBy::LostTime);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].lostMs, 120'001u);
    EXPECT_EQ(log.StoppedMs(0, 30'000, 120'000), 30'000u);
    // Forgotten once it ended before the stretch asked for.
    log.Forget(70'000, 120'000);
    EXPECT_EQ(log.Size(), 0u);
}
