#include "app/console/WorkReport.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "app/console/ConsoleLogic.h"
#include "platform/Clock.h"
#include "records/Statements.h"

namespace console {

namespace {

CivilTime FromTm(const std::tm& tm) {
    return CivilTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

CivilTime SystemDateSource::LocalNow() const {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return FromTm(tm);
}

CivilTime SystemDateSource::UtcNow() const {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    return FromTm(tm);
}

int64_t SystemDateSource::UnixMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t CivilToSeconds(const CivilTime& t) {
    using namespace std::chrono;
    const sys_days day = year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                                        std::chrono::day{static_cast<unsigned>(t.day)}};
    return day.time_since_epoch().count() * int64_t{86400} + t.hour * 3600 + t.minute * 60 + t.second;
}

CivilTime SecondsToCivil(int64_t seconds) {
    using namespace std::chrono;
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const year_month_day ymd{sys_days{std::chrono::days{days}}};
    return CivilTime{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                     static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(rest / 3600),
                     static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

SettableDateSource::SettableDateSource(const CivilTime& local, int32_t utcOffsetSeconds) {
    Set(local, utcOffsetSeconds);
}

void SettableDateSource::Set(const CivilTime& local, int32_t utcOffsetSeconds) {
    baseSeconds_ = CivilToSeconds(local);
    baseMs_ = platform::NowMs();
    utcOffset_ = utcOffsetSeconds;
}

CivilTime SettableDateSource::LocalNow() const {
    return SecondsToCivil(baseSeconds_ + (platform::NowMs() - baseMs_) / 1000);
}

int64_t SettableDateSource::UnixMs() const {
    return (baseSeconds_ - utcOffset_) * 1000 + static_cast<uint32_t>(platform::NowMs() - baseMs_);
}

CivilTime SettableDateSource::UtcNow() const {
    return SecondsToCivil(baseSeconds_ + (platform::NowMs() - baseMs_) / 1000 - utcOffset_);
}

int32_t UncountedTime::Take(uint32_t runStart, bool inRun, uint32_t now) {
    uint32_t from = now;  // nothing to count unless a run is (or was) under way
    if (open_ && runStart <= from_) {
        from = from_;
    } else if (!closed_ || runStart >= closedAt_ || (open_ && runStart > from_)) {
        // A run that has not been counted yet (the first one, or one begun after the last
        // counted run ended): counted from its start.
        from = runStart;
    }
    const uint32_t seconds = now - from >= 0x80000000u ? 0 : (now - from) / 1000;
    takenUpTo_ = from + seconds * 1000;
    takenInRun_ = inRun;
    takenAt_ = now;
    return static_cast<int32_t>(seconds);
}

void UncountedTime::Commit() {
    if (takenInRun_) {
        open_ = true;
        from_ = takenUpTo_;
    } else {
        open_ = false;
        closed_ = true;
        closedAt_ = takenAt_;
    }
}

}  // namespace console

// --- The console's work report row ----------------------------------------------------------

using console::CivilTime;

namespace {
constexpr int kUpdateAttempts = 5;
}  // namespace

void ConsoleLogic::SetDateSource(std::unique_ptr<console::DateSource> dates) {
    dates_ = dates ? std::move(dates) : std::make_unique<console::SystemDateSource>();
}

bool ConsoleLogic::OpenWorkReportRow() {
    // With the serial link alone no row is read or written.
    if (!LinkInUse() || !query_) return false;
    if (project_.deviceName.empty() || project_.projectLogName.empty()) {
        LogLineKind("ERR > Unknow device or filename!\r\n", LOG_ERROR);
        return false;
    }
    // The devices whose commits are under way count in the row in use, not in this one.
    journal_->Flush();
    const CivilTime today = dates_->LocalNow();
    const records::WorkReportKey key{project_.deviceName, project_.projectLogName,
                                     records::ReportDate(today.year, today.month, today.day)};
    records::WorkReportRow row;
    bool created = false;
    switch (records::FindWorkReport(*query_, key, row)) {
        case records::Lookup::Failed: return false;  // the statement is in the data log
        case records::Lookup::Found:
            day_.pass = row.pass;
            day_.fail = row.fail;
            day_.accumulatedSeconds = row.times;
            break;
        case records::Lookup::NotFound:
            if (!records::InsertWorkReport(*query_, key, project_.checksumText, member_.name,
                                           static_cast<int32_t>(platform::NowMs())))
                return false;
            query_->CloseStatement();
            day_.pass = 0;
            day_.fail = 0;
            day_.accumulatedSeconds = 0;
            created = true;
            break;
    }
    // The journal's view of the row: a row it knows holds its written counts and the
    // devices recorded after them (those a crash or a refused write kept out of it); a new
    // row, or one it meets for the first time, starts from what the table holds.
    const journal::ReportKey journalKey{key.device, key.eprjFile, key.date1};
    int64_t pass = day_.pass, fail = day_.fail, lastSeq = 0;
    if (created) {
        if (journal_->Journal()) lastSeq = journal_->Journal()->LastSeq();
        journal_->RowWritten(journalKey, 0, 0, lastSeq);
    } else if (journal_->OpenRow(journalKey, pass, fail, lastSeq) && (pass != day_.pass || fail != day_.fail)) {
        day_.pass = static_cast<int32_t>(pass);
        day_.fail = static_cast<int32_t>(fail);
        countsChanged_ = true;  // the row is behind: the next write brings it up to date
    }
    rowSeq_ = lastSeq;
    day_.year = today.year;
    day_.month = today.month;
    day_.day = static_cast<uint16_t>(today.day);
    writtenPass_ = day_.pass;
    writtenFail_ = day_.fail;
    return true;
}

bool ConsoleLogic::UpdateWorkReport(bool flush) {
    if (!LinkInUse() || !query_) return false;
    if (flush) journal_->Flush();
    lastReportTryMs_ = platform::NowMs();
    for (int attempt = 0; attempt < kUpdateAttempts; ++attempt) {
        if (UpdateWorkReportAttempt()) {
            NoteReportWritten(true);
            return true;
        }
        if (!countsChanged_) return false;  // nothing to write yet
        // Another try now would wait on the same lock again: the next write tries later.
        if (query_->LastRefusedBusy()) break;
    }
    NoteReportWritten(false);
    return false;
}

void ConsoleLogic::NoteReportWritten(bool written) {
    if (written) {
        writtenPass_ = day_.pass;
        writtenFail_ = day_.fail;
    }
    if (written == !reportBehind_) return;
    reportBehind_ = !written;
    if (reportBehind_) LogLineKind("ERR > Work report not written, it is tried again.\r\n", LOG_ERROR);
    ShowStatusNotice();
}

void ConsoleLogic::WriteWorkReportIfDue() {
    if (!LinkInUse() || !query_ || !countsChanged_ || !project_.loaded) return;
    if (!reportBehind_ && day_.pass == writtenPass_ && day_.fail == writtenFail_) return;
    const uint32_t now = platform::NowMs();
    const uint32_t since = std::min(now - lastReportTryMs_, now - runStartMs_);
    if (since < (reportBehind_ ? kReportRetryMs : kReportWriteMs)) return;
    UpdateWorkReport(false);
}

bool ConsoleLogic::UpdateWorkReportAttempt() {
    if (!countsChanged_) return false;
    // The row of the record's own date; before any row the year and month are today's.
    const CivilTime today = dates_->LocalNow();
    const int year = day_.year != 0 ? day_.year : today.year;
    const int month = day_.month != 0 ? day_.month : today.month;
    const records::WorkReportKey key{project_.deviceName, project_.projectLogName,
                                     records::ReportDate(year, month, day_.day)};
    records::WorkReportRow row;
    switch (records::FindWorkReport(*query_, key, row)) {
        case records::Lookup::Failed: return false;
        case records::Lookup::NotFound: return OpenWorkReportRow();
        case records::Lookup::Found: break;
    }
    const bool inRun = (line_->State() & (LINE_RUN | LINE_STOP | LINE_EMERGENCY)) != 0;
    const int32_t times = day_.accumulatedSeconds + uncounted_.Take(runStartMs_, inRun, platform::NowMs());
    if (!records::UpdateWorkReportCounts(*query_, key, day_.pass + day_.fail, day_.pass, day_.fail, times))
        return false;
    query_->CloseStatement();
    // Only once the row holds them: the journal then counts from these on.
    journal_->RowWritten({key.device, key.eprjFile, key.date1}, day_.pass, day_.fail, rowSeq_);
    day_.accumulatedSeconds = times;
    uncounted_.Commit();
    return true;
}

void ConsoleLogic::StartNewDayIfDue() {
    const CivilTime today = dates_->LocalNow();
    if (day_.day == today.day && day_.month == today.month && day_.year == today.year) return;
    UpdateWorkReport();
    if (OpenWorkReportRow()) ShowCounts(day_.pass, day_.fail);
}
