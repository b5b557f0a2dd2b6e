#pragma once
// The device journal: every device that reached a result, committed to a small SQLite
// database in the workspace (journal/devices.db) before the console counts it. SQLite's
// own library in WAL mode with synchronous=FULL: a commit is on the disk when Append
// returns, and a crash or a power loss at any moment leaves the journal as it was after
// the last commit (SQLite's journal recovery, tested by its makers far beyond what a file
// format of our own could be).
//
// Beside the records the journal keeps
// - one cursor per forwarder ("devicetable", "mqtt"): the last sequence number it has
//   passed on, so that it resumes after a restart;
// - per work report row, the counts the row held at its last write and the last sequence
//   number they include. The row's counts are then always "as written + the records
//   after", an absolute value that a replay after a crash cannot count twice.
//
// Thread-safe: one connection behind a mutex. A forwarder may share the instance or open
// its own on the same file (WAL lets readers go on while a commit is written).
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "journal/DeviceRecord.h"

struct sqlite3;
struct sqlite3_stmt;

namespace journal {

// A work report row: work_report's device, eprj_file and date1.
struct ReportKey {
    std::string device, file, date;
    bool operator==(const ReportKey&) const = default;
    auto operator<=>(const ReportKey&) const = default;
};

struct ReportCounts {
    int64_t pass = 0;
    int64_t fail = 0;
    int64_t lastSeq = 0;  // the newest record they include (0: none)
    bool operator==(const ReportCounts&) const = default;
};

class DeviceJournal : public RecordSource {
public:
    static constexpr const char* kDefaultPath = "journal/devices.db";
    static constexpr const char* kDeviceTable = "devicetable";
    static constexpr const char* kMqtt = "mqtt";

    // Nothing is opened yet. vfs: an SQLite VFS name (tests give a crashing one); empty
    // for the default.
    explicit DeviceJournal(std::string path, std::string vfs = {});
    ~DeviceJournal() override;
    DeviceJournal(const DeviceJournal&) = delete;
    DeviceJournal& operator=(const DeviceJournal&) = delete;

    // Opens the file, making it and its folder when missing; false with LastError().
    bool Open();
    bool IsOpen() const;
    void Close();
    const std::string& Path() const { return path_; }
    std::string LastError() const;

    // Commits one record and gives it the next sequence number (rec.seq). True once it is
    // on the disk; on false nothing of it was kept.
    bool Append(DeviceRecord& rec);
    // The newest sequence number (0 when the journal was never written).
    int64_t LastSeq();
    // Records in the journal, for a look at the whole.
    int64_t Count();

    // RecordSource. A cursor that was never set is 0. SetCursor never moves a cursor back.
    std::vector<DeviceRecord> ReadAfter(int64_t afterSeq, size_t max) override;
    int64_t Cursor(const std::string& consumer) override;
    void SetCursor(const std::string& consumer, int64_t seq) override;
    // As SetCursor, with the outcome.
    bool StoreCursor(const std::string& consumer, int64_t seq);

    // --- Work report rows --------------------------------------------------------------
    // The counts last written into the row; false when the journal does not know the row.
    bool WrittenCounts(const ReportKey& key, ReportCounts& counts);
    // The counts the row must hold: those written plus the passes and failures recorded
    // for it after them. False when the journal does not know the row.
    bool DueCounts(const ReportKey& key, ReportCounts& counts);
    // Records that the row now holds these counts (after a successful write of the row, or
    // when a row is first met). Never moves lastSeq back.
    bool StoreWrittenCounts(const ReportKey& key, const ReportCounts& counts);
    // The rows with records after their last write.
    std::vector<ReportKey> RowsBehind();

    // --- Keeping the journal small ---------------------------------------------------------
    // Deletes the records older than cutoffUtc (the record's utc form) that every cursor
    // and their row's written counts have passed, and the rows' counts older than the
    // cutoff with no record left. Returns the records deleted, -1 on an error.
    int64_t Prune(const std::string& cutoffUtc);
    // Free bytes on the journal's file system (-1 when unknown).
    int64_t FreeBytes() const;

    // "2026-12-19T16:30:28.123Z" for a time in ms since 1970.
    static std::string UtcText(int64_t unixMs);
    static int64_t UnixMsNow();

private:
    bool Exec(const char* sql);
    bool Fail(const char* what);
    sqlite3_stmt* Prepare(const char* sql);
    int64_t ScalarLocked(const char* sql, int64_t dflt);

    std::string path_;
    std::string vfs_;
    mutable std::mutex m_;
    sqlite3* db_ = nullptr;
    std::string error_;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;  // prepared once, by their text
};

}  // namespace journal
