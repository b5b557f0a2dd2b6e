#include "app/console/ConsoleJournal.h"

#include <unistd.h>

#include <cstdio>

#include "app/console/ConsoleLink.h"
#include "app/console/ConsoleLogic.h"
#include "common/MessageData.h"
#include "common/Messages.h"
#include "platform/Clock.h"
#include "programmer/Site.h"
#include "records/DeviceForwarder.h"
#include "records/Query.h"
#include "records/Statements.h"
#include "settings/Keys.h"

namespace {

std::string Format(const char* fmt, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "handler";
    return name;
}

// How long the console waits for the commits under way before the work report is written
// (a commit takes milliseconds; a disk that hangs longer gets the row written without them,
// and they follow at the next write).
constexpr int64_t kFlushWaitMs = 5000;
constexpr int64_t kMsPerDay = 86400000;
// How long the end waits for the device table to take the last records.
constexpr int kDrainWaitMs = 2000;

}  // namespace

ConsoleJournal::ConsoleJournal(ConsoleLogic& console) : console_(console) {}

ConsoleJournal::~ConsoleJournal() {
    Close();
    if (auto* q = platform::UiQueue::Current()) q->Forget(this);
}

bool ConsoleJournal::Open(const std::string& path, bool writerThread) {
    Close();
    handler_ = settings::keys::JournalHandler.Read();
    if (handler_.empty()) handler_ = HostName();
    days_ = std::max<int32_t>(1, settings::keys::JournalDays.Read());
    minFreeBytes_ = static_cast<int64_t>(std::max<int32_t>(0, settings::keys::JournalMinFreeMB.Read())) * 1024 * 1024;
    auto j = std::make_unique<journal::DeviceJournal>(path);
    if (!j->Open()) {
        console_.LogLineKind("ERR > Device journal: cannot open " + path + " (" + j->LastError() +
                                 "); devices are counted without it.\r\n",
                             LOG_ERROR);
        return false;
    }
    journal_ = std::move(j);
    writer_ = std::make_unique<journal::JournalWriter>(*journal_);
    auto done = [this](const journal::JournalWriter::Written& w) {
        {
            std::lock_guard<std::mutex> lock(m_);
            outcomes_[w.ticket] = Outcome{w.ok, w.record.seq, w.error};
        }
        if (forwarder_ && w.ok) forwarder_->Wake();
        if (auto* q = platform::UiQueue::Current()) q->Post(this, msg::JournalWritten(w.ticket));
    };
    if (writerThread) writer_->Start(done);
    else writer_->SetDone(done);
    return true;
}

void ConsoleJournal::Close() {
    if (writer_) {
        writer_->Stop();  // commits what was handed over
        TakeWritten();
    }
    // The last devices reach the device table now rather than at the next start, unless
    // the records database does not take them.
    if (forwarder_ && journal_) forwarder_->Drain(journal_->LastSeq(), kDrainWaitMs);
    forwarder_.reset();
    writer_.reset();
    journal_.reset();
}

void ConsoleJournal::Record(journal::DeviceRecord record, Count count) {
    if (!writer_) {
        if (count != Count::None) console_.CountDevice(count == Count::Pass, 0);
        return;
    }
    const uint64_t ticket = writer_->Submit(std::move(record));
    handed_.push_back(Handed{ticket, count});
}

intptr_t ConsoleJournal::OnMessage(const platform::Message& m) {
    if (m.id == msg::WMU_JOURNAL_WRITTEN) TakeWritten();
    return 0;
}

void ConsoleJournal::TakeWritten() {
    while (!handed_.empty()) {
        Outcome o;
        {
            std::lock_guard<std::mutex> lock(m_);
            auto it = outcomes_.find(handed_.front().ticket);
            if (it == outcomes_.end()) return;
            o = std::move(it->second);
            outcomes_.erase(it);
        }
        const Handed h = handed_.front();
        handed_.pop_front();
        Apply(h, o);
    }
}

void ConsoleJournal::Apply(const Handed& h, const Outcome& o) {
    if (!o.ok && !writeFailed_) {
        // The device still counts (the handler goes on); the row then holds it only from
        // its next write on.
        console_.LogLineKind("ERR > Device journal: a device could not be written (" + o.error + ").\r\n", LOG_ERROR);
    }
    const bool wasFailed = writeFailed_;
    writeFailed_ = !o.ok;
    if (wasFailed != writeFailed_) console_.ShowStatusNotice();
    if (h.count != Count::None) console_.CountDevice(h.count == Count::Pass, o.ok ? o.seq : 0);
    else if (o.ok) console_.NoteRecordSeq(o.seq);
}

void ConsoleJournal::Flush() {
    if (!writer_ || handed_.empty()) return;
    writer_->WaitWritten(handed_.back().ticket, kFlushWaitMs);
    TakeWritten();
}

bool ConsoleJournal::WaitForCommits(int64_t timeoutMs) {
    return !writer_ || handed_.empty() || writer_->WaitWritten(handed_.back().ticket, timeoutMs);
}

size_t ConsoleJournal::Pending() const { return handed_.size(); }

bool ConsoleJournal::OpenRow(const journal::ReportKey& key, int64_t& pass, int64_t& fail, int64_t& lastSeq) {
    if (!journal_) return false;
    journal::ReportCounts due;
    if (journal_->DueCounts(key, due)) {
        pass = due.pass;
        fail = due.fail;
        lastSeq = due.lastSeq;
        return true;
    }
    // Met for the first time: what the row holds now is its start. No record of it can be
    // in the journal yet (a device is recorded for a row only once the row is open).
    lastSeq = journal_->LastSeq();
    journal_->StoreWrittenCounts(key, {pass, fail, lastSeq});
    return false;
}

void ConsoleJournal::RowWritten(const journal::ReportKey& key, int64_t pass, int64_t fail, int64_t lastSeq) {
    if (journal_) journal_->StoreWrittenCounts(key, {pass, fail, lastSeq});
}

int ConsoleJournal::RecoverWorkReport(records::CQuery& query) {
    if (!journal_) return 0;
    int recovered = 0;
    bool failed = false;
    for (const journal::ReportKey& key : journal_->RowsBehind()) {
        journal::ReportCounts due;
        if (!journal_->DueCounts(key, due)) {
            // A row whose start the journal never learnt (its first write was lost): the
            // records are all it knows.
            due = {};
            journal_->StoreWrittenCounts(key, {0, 0, 0});
            if (!journal_->DueCounts(key, due)) continue;
        }
        const records::WorkReportKey row{key.device, key.file, key.date};
        records::WorkReportRow current;
        int32_t times = 0;
        switch (records::FindWorkReport(query, row, current)) {
            case records::Lookup::Failed: failed = true; continue;
            case records::Lookup::Found:
                times = current.times;
                query.CloseStatement();
                break;
            case records::Lookup::NotFound: {
                // The row was never written (or was deleted): made again for its devices.
                const std::vector<journal::DeviceRecord> last = journal_->ReadAfter(due.lastSeq - 1, 1);
                const std::string checksum = last.empty() ? std::string() : last.front().checksum;
                const std::string worker = last.empty() ? std::string() : last.front().member;
                if (!records::InsertWorkReport(query, row, checksum, worker, static_cast<int32_t>(platform::NowMs()))) {
                    failed = true;
                    continue;
                }
                query.CloseStatement();
                current = {};
                break;
            }
        }
        if (!records::UpdateWorkReportCounts(query, row, static_cast<int32_t>(due.pass + due.fail),
                                             static_cast<int32_t>(due.pass), static_cast<int32_t>(due.fail), times)) {
            failed = true;
            continue;
        }
        query.CloseStatement();
        // Only after the row holds them: a crash before this line writes the same
        // absolute counts again at the next start.
        journal_->StoreWrittenCounts(key, due);
        const int64_t missing = (due.pass + due.fail) - (static_cast<int64_t>(current.pass) + current.fail);
        if (missing > 0) recovered += static_cast<int>(missing);
    }
    if (failed) {
        console_.LogLineKind(Format("ERR > Device journal: %d devices recovered into the work report; the records "
                                    "database refused a row, it is tried again at the next start.\r\n",
                                    recovered),
                             LOG_ERROR);
        return -1;
    }
    console_.LogLineKind(Format("LOG > Device journal: %d devices recovered into the work report.\r\n", recovered),
                         LOG_NOTIFY);
    return recovered;
}

void ConsoleJournal::StartDeviceTable(const std::string& connectionString) {
    if (!journal_ || settings::keys::JournalDeviceTable.Read() == 0) return;
    records::DeviceForwarder::Options o;
    o.connection = connectionString;
    ConsoleLogic* console = &console_;
    forwarder_ = std::make_unique<records::DeviceForwarder>(
        *journal_, o, [console](const std::string& text, bool error) {
            // From the forwarder's thread: posted, so it never waits for the window.
            if (auto* q = platform::UiQueue::Current())
                q->Notify(console, [console, text, error] { console->LogLineKind(text, error ? LOG_ERROR : LOG_NOTIFY); });
        });
    forwarder_->Start();
}

void ConsoleJournal::Maintain() {
    if (!journal_) return;
    const int64_t cutoffMs = console_.Dates().UnixMs() - static_cast<int64_t>(days_) * kMsPerDay;
    journal_->Prune(journal::DeviceJournal::UtcText(cutoffMs));
    CheckDisk();
}

void ConsoleJournal::CheckDiskIfDue() {
    const uint32_t now = platform::NowMs();
    if (journal_ && now - lastDiskCheckMs_ >= kDiskCheckMs) CheckDisk();
}

void ConsoleJournal::CheckDisk() {
    if (!journal_) return;
    lastDiskCheckMs_ = platform::NowMs();
    freeBytes_ = journal_->FreeBytes();
    const bool low = freeBytes_ >= 0 && freeBytes_ < minFreeBytes_;
    if (low && !diskLow_)
        console_.LogLineKind(Format("ERR > Device journal: only %lld MB left on its disk.\r\n",
                                    static_cast<long long>(freeBytes_ / (1024 * 1024))),
                             LOG_ERROR);
    diskLow_ = low;
}

std::string ConsoleJournal::WarningText() const {
    if (writeFailed_) return "DEVICE JOURNAL NOT WRITING";
    if (diskLow_) return Format("JOURNAL DISK LOW - %lld MB left", static_cast<long long>(freeBytes_ / (1024 * 1024)));
    return {};
}

// --- The console's side ------------------------------------------------------------------

namespace {

const char* OperationName(int32_t operation) {
    switch (operation) {
        case 5: return "verify";
        case 6: return "program";
        case 7: return "erase";
        default: return "none";
    }
}

// "ALM > ZIF defected : 03\r\n\r\n" is kept as "ZIF defected : 03".
std::string AlarmName(const std::string& line) {
    std::string s = line.rfind("ALM > ", 0) == 0 ? line.substr(6) : line;
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
    return s;
}

}  // namespace

void ConsoleLogic::TakeDevice(DeviceResult result, const std::string& resultText, const std::string& alarm) {
    journal::DeviceRecord r;
    r.utc = journal::DeviceJournal::UtcText(dates_->UnixMs());
    r.handler = journal_->Handler();
    r.member = member_.id;
    r.project = project_.projectName;
    r.file = files_.currentFile;
    r.device = project_.deviceName;
    r.checksum = project_.checksumText;
    const bool serialLinkOnly = !LinkInUse();
    r.operation = serialLinkOnly || running_.together > 0 ? "program" : OperationName(operation_);
    r.result = result == DeviceResult::Pass ? "pass" : result == DeviceResult::Fail ? "fail" : "skip";
    // The serial number the programmer reported for the device it has just programmed (its
    // serialization data; the number for the next device follows the result).
    if (result == DeviceResult::Pass && r.operation == "program" && link_ && link_->Site())
        r.serial = link_->Site()->SerializationData();
    r.resultText = resultText;
    r.insertion = static_cast<int64_t>(insight_->Wear().Count());
    r.tube = result == DeviceResult::Fail ? 1 : 0;
    // Its place in the tube: the tube's count, the devices already on their way to it, and
    // itself.
    r.tubePosition = line_->TubeCount(r.tube + 1) + bound_[r.tube] + 1;
    ++bound_[r.tube];
    insight::DeviceCourse course;
    if (insight_->Meter().ResultCourse(course)) {
        for (int s = 0; s < insight::kStages; ++s) r.stageMs[s] = course.stageMs[s];
        r.cycleMs = course.stageMs[insight::STAGE_QUEUE] + course.stageMs[insight::STAGE_FEED] +
                    course.stageMs[insight::STAGE_PROGRAM];
    }
    r.alarm = AlarmName(alarm);
    // The row the device counts in: the record's own (its day), while one is kept.
    const console::CivilTime today = dates_->LocalNow();
    r.reportDate = day_.day != 0 ? records::ReportDate(day_.year != 0 ? day_.year : today.year,
                                                       day_.month != 0 ? day_.month : today.month, day_.day)
                                 : records::ReportDate(today.year, today.month, today.day);
    if (LinkInUse() && query_ && day_.day != 0 && project_.loaded) r.reportFile = project_.projectLogName;
    const ConsoleJournal::Count count = result == DeviceResult::Pass   ? ConsoleJournal::Count::Pass
                                        : result == DeviceResult::Fail ? ConsoleJournal::Count::Fail
                                                                       : ConsoleJournal::Count::None;
    journal_->Record(std::move(r), count);
}

void ConsoleLogic::CountDevice(bool pass, int64_t seq) {
    if (pass) ++day_.pass;
    else ++day_.fail;
    ShowCounts(day_.pass, day_.fail);
    NoteRecordSeq(seq);
}

void ConsoleLogic::NoteRecordSeq(int64_t seq) {
    if (seq > rowSeq_) rowSeq_ = seq;
}

void ConsoleLogic::NoteTubeCount(int tube, int32_t count) {
    if (tube != 1 && tube != 2) return;
    const int i = tube - 1;
    if (count > lastTubeCount_[i]) bound_[i] = std::max(0, bound_[i] - (count - lastTubeCount_[i]));
    lastTubeCount_[i] = count;
}
