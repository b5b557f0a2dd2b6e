#pragma once
// The work report recording: the row of work_report in use (DayRecord) and the date it
// is filed under. The console reads or creates the row when a work project is applied and
// at the first result of a new day, keeps the counts while devices are programmed and
// writes them at pauses, at the end of a run, at exit, at the change of day and, during a
// run, every half minute in which the counts have changed (ConsoleLogic::kReportWriteMs:
// a crash then loses at most half a minute of counts, some ten to twenty devices, for two
// short writes a minute). Rows are recorded only while the remote-control link is in use.
//
// The statements run on the user-interface thread through the console's one CQuery
// (ConsoleLogic::OpenWorkReportRow and UpdateWorkReport, WorkReport.cpp).
//
// Two choices made here:
// - `times` holds the working seconds of the row: each update adds only the whole seconds
//   not yet counted (from the run start, or from the last update in the same run, to now;
//   a part second is carried to the next update). The run start itself is never moved,
//   so the work clock shows the whole run. After the update at the end of a run nothing
//   more is counted until the next run begins.
// - A row created during a run (at the change of day) keeps the operator's remaining
//   target and the running work clock; it starts with zero counts and counts its time
//   from the change on.
#include <cstdint>
#include <memory>
#include <string>

namespace console {

// A civil date and time.
struct CivilTime {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Where the console reads the date: the local date of the work report rows and the UTC time
// of the project log header.
class DateSource {
public:
    virtual ~DateSource() = default;
    virtual CivilTime LocalNow() const = 0;
    virtual CivilTime UtcNow() const = 0;
    // Milliseconds since 1970-01-01 UTC (the device journal's time stamps).
    virtual int64_t UnixMs() const = 0;
};

// The system's clock and time zone.
class SystemDateSource final : public DateSource {
public:
    CivilTime LocalNow() const override;
    CivilTime UtcNow() const override;
    int64_t UnixMs() const override;
};

// A date that a test sets: from the moment of Set it runs on with the program clock
// (platform::NowMs, simulated or real), so midnight passes on the simulated clock.
class SettableDateSource final : public DateSource {
public:
    // local: the local date and time now; utcOffsetSeconds: local minus UTC.
    explicit SettableDateSource(const CivilTime& local, int32_t utcOffsetSeconds = 0);
    void Set(const CivilTime& local, int32_t utcOffsetSeconds = 0);
    CivilTime LocalNow() const override;
    CivilTime UtcNow() const override;
    int64_t UnixMs() const override;

private:
    int64_t baseSeconds_ = 0;  // the local time at baseMs_, as seconds of a UTC calendar
    uint32_t baseMs_ = 0;
    int32_t utcOffset_ = 0;
};

// Seconds since 1970-01-01 of a civil time taken as UTC, and back.
int64_t CivilToSeconds(const CivilTime& t);
CivilTime SecondsToCivil(int64_t seconds);

// The row of the work report in use. The run start and the remaining target of the row's
// record are the console's own (ConsoleLogic::RunStart, the target field): a new row
// keeps both.
struct DayRecord {
    uint16_t day = 0;   // day of the month (1-31) of the row in use, 0 before the first row
    // The year and month of the row: the update after a change of month writes the old
    // month's row rather than looking for its day in the new month.
    int32_t year = 0;
    int32_t month = 0;
    int32_t accumulatedSeconds = 0;  // working seconds of the row, as read back or last written
    int32_t pass = 0;
    int32_t fail = 0;
};

// The working time not yet written into the row. Take() tells the whole seconds to add
// now; Commit() books them once the row has been written.
class UncountedTime {
public:
    // runStart: the console's run start; inRun: the line is running, paused or stopped
    // (not ready); now: the program clock.
    int32_t Take(uint32_t runStart, bool inRun, uint32_t now);
    // The seconds of the last Take are written. After a Take outside a run the counting
    // stops until a run with a later start.
    void Commit();

private:
    bool open_ = false;      // a run is being counted, up to from_
    uint32_t from_ = 0;
    bool closed_ = false;    // a counted run has ended at closedAt_
    uint32_t closedAt_ = 0;
    // The last Take.
    uint32_t takenUpTo_ = 0;
    bool takenInRun_ = false;
    uint32_t takenAt_ = 0;
};

}  // namespace console
