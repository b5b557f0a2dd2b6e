#pragma once
// The console's device journal: each device that reaches a result is committed to the
// journal in the workspace (journal/devices.db) before the console counts it. The commit
// runs on the journal's writer thread; the console counts the device when the commit is
// reported (WMU_JOURNAL_WRITTEN), so the user-interface thread never waits for the disk.
// Before the work report row is written the console waits for the commits under way
// (Flush), so the row holds every device counted.
//
// The work report row is kept exact from the journal: the journal knows, per row, the
// counts of its last write and the records after them. At start-up the rows with records
// after their last write are set to "written + records after" (an absolute value: a
// replay after a crash in between writes the same counts again) and the console logs how
// many devices that brought back.
//
// The journal also keeps its size (records older than [JOURNAL] Days go once the work
// report and every forwarder have them) and watches its disk ([JOURNAL] MinFreeMB).
// User-interface thread, except the writer's report.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "journal/DeviceJournal.h"
#include "journal/JournalWriter.h"
#include "platform/UiQueue.h"

class ConsoleLogic;
namespace records {
class CQuery;
class DeviceForwarder;
}  // namespace records

class ConsoleJournal : public platform::MessageTarget {
public:
    enum class Count { None, Pass, Fail };

    explicit ConsoleJournal(ConsoleLogic& console);
    ~ConsoleJournal() override;
    ConsoleJournal(const ConsoleJournal&) = delete;
    ConsoleJournal& operator=(const ConsoleJournal&) = delete;

    // Opens the journal of the workspace with the [JOURNAL] settings and starts its
    // writer (writerThread false: each commit runs on the caller's thread, for a
    // comparison). False, with one error line, when it cannot be opened: the console then
    // counts as it did without a journal.
    bool Open(const std::string& path = journal::DeviceJournal::kDefaultPath, bool writerThread = true);
    // Commits what was handed over and stops the writer and the forwarder.
    void Close();
    bool IsOpen() const { return journal_ != nullptr; }
    journal::DeviceJournal* Journal() { return journal_.get(); }
    // The handler's name in the records: [JOURNAL] Handler, or the host name.
    const std::string& Handler() const { return handler_; }

    // A device's record: committed, then counted (Count::None for a simulated step).
    // Without a journal the device is counted at once.
    void Record(journal::DeviceRecord record, Count count);
    // Counts the devices whose commits were reported so far, in order.
    void TakeWritten();
    // Waits for the commits under way (bounded) and counts them.
    void Flush();
    // Waits for the commits under way, at most timeoutMs of real time, without counting.
    bool WaitForCommits(int64_t timeoutMs);
    // Records handed over and not counted yet.
    size_t Pending() const;

    // The rows with records after their last write are brought up to date; returns the
    // devices that were missing from them (-1 when a row could not be written; the rest is
    // then tried at the next start). Logs one line.
    int RecoverWorkReport(records::CQuery& query);
    // The row's counts as the journal sees them, for the row being opened: true when the
    // journal knows the row (counts then hold its due counts); otherwise the journal
    // takes the row's counts as they are and false is returned.
    bool OpenRow(const journal::ReportKey& key, int64_t& pass, int64_t& fail, int64_t& lastSeq);
    // The row now holds these counts, which include the records up to lastSeq.
    void RowWritten(const journal::ReportKey& key, int64_t pass, int64_t fail, int64_t lastSeq);

    // Forwards the records to the records database's device table (own connection).
    void StartDeviceTable(const std::string& connectionString);
    records::DeviceForwarder* Forwarder() { return forwarder_.get(); }

    // Prunes old records and looks at the free space: at start-up and at each run's end.
    void Maintain();
    // The free space, looked at once a minute during a run (a run can fill a disk).
    void CheckDiskIfDue();
    static constexpr uint32_t kDiskCheckMs = 60000;
    // The status bar's warning: empty, or the journal's disk running full, or the journal
    // not writing.
    std::string WarningText() const;
    int64_t MinFreeBytes() const { return minFreeBytes_; }

    intptr_t OnMessage(const platform::Message& m) override;

private:
    struct Outcome {
        bool ok = false;
        int64_t seq = 0;
        std::string error;
    };
    struct Handed {
        uint64_t ticket = 0;
        Count count = Count::None;
    };
    void Apply(const Handed& h, const Outcome& o);
    void CheckDisk();

    ConsoleLogic& console_;
    std::string handler_;
    int32_t days_ = 30;
    int64_t minFreeBytes_ = 0;
    std::unique_ptr<journal::DeviceJournal> journal_;
    std::unique_ptr<journal::JournalWriter> writer_;
    std::unique_ptr<records::DeviceForwarder> forwarder_;
    std::deque<Handed> handed_;                // UI thread
    mutable std::mutex m_;                     // outcomes_ (the writer reports into it)
    std::map<uint64_t, Outcome> outcomes_;
    bool writeFailed_ = false;                 // a commit was refused (until one succeeds)
    bool diskLow_ = false;
    int64_t freeBytes_ = -1;
    uint32_t lastDiskCheckMs_ = 0;
};
