/*
 * Appends device records to a SQLite table and works out from it what each forwarder and each work
 * report row has not yet taken in. Append gives a record its seq; ReadAfter, the cursors and the
 * report counts all compare against that number, and Prune deletes only what they have passed. One
 * mutex guards the connection, the cached statements and the last error, so the private helpers
 * expect it to be held already. Open has to succeed first: until then reads give 0 or nothing and
 * writes fail.
 */
#include "journal/DeviceJournal.h"

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

namespace journal {

namespace {

// Kept in the file's user_version. Open refuses a file with a higher number and stamps any other
// with this one.
constexpr int kSchemaVersion = 1;

// One table of records; seq never comes back, even after the newest were pruned
// (AUTOINCREMENT), so a record's uid stays unique for the life of the journal.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS record (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  utc TEXT NOT NULL, handler TEXT NOT NULL, member TEXT NOT NULL,
  project TEXT NOT NULL, file TEXT NOT NULL, device TEXT NOT NULL, checksum TEXT NOT NULL,
  serial TEXT NOT NULL, operation TEXT NOT NULL, result TEXT NOT NULL, result_text TEXT NOT NULL,
  insertion INTEGER NOT NULL, tube INTEGER NOT NULL, tube_position INTEGER NOT NULL,
  cycle_ms INTEGER NOT NULL, queue_ms INTEGER NOT NULL, feed_ms INTEGER NOT NULL,
  program_ms INTEGER NOT NULL, egress_ms INTEGER NOT NULL, sort_ms INTEGER NOT NULL,
  alarm TEXT NOT NULL, report_file TEXT NOT NULL, report_date TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS record_row ON record(device, report_file, report_date, seq);
CREATE INDEX IF NOT EXISTS record_utc ON record(utc);
CREATE TABLE IF NOT EXISTS cursor (consumer TEXT PRIMARY KEY, seq INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS report (
  device TEXT NOT NULL, file TEXT NOT NULL, date TEXT NOT NULL,
  pass INTEGER NOT NULL, fail INTEGER NOT NULL, seq INTEGER NOT NULL, utc TEXT NOT NULL,
  PRIMARY KEY (device, file, date)) WITHOUT ROWID;
)sql";

// The order of these 23 columns is the order in which Append binds its values; change both
// together, and kSelectAfter with ReadAfter as well.
const char* const kInsert =
    "INSERT INTO record (utc, handler, member, project, file, device, checksum, serial, operation, result,"
    " result_text, insertion, tube, tube_position, cycle_ms, queue_ms, feed_ms, program_ms, egress_ms, sort_ms,"
    " alarm, report_file, report_date) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
const char* const kSelectAfter =
    "SELECT seq, utc, handler, member, project, file, device, checksum, serial, operation, result,"
    " result_text, insertion, tube, tube_position, cycle_ms, queue_ms, feed_ms, program_ms, egress_ms, sort_ms,"
    " alarm, report_file, report_date FROM record WHERE seq > ? ORDER BY seq LIMIT ?";
// sqlite_sequence remembers the highest seq ever given, so the answer stands even when Prune has
// emptied the table, where max(seq) would find nothing. Before the first insert there is no entry
// and the result is 0.
const char* const kLastSeq = "SELECT COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'record'), 0)";
const char* const kCount = "SELECT count(*) FROM record";
const char* const kCursor = "SELECT seq FROM cursor WHERE consumer = ?";
// The upsert keeps the larger number: with 40 stored, setting 25 leaves 40, so a late or repeated
// call cannot make a forwarder read old records again.
const char* const kSetCursor =
    "INSERT INTO cursor (consumer, seq) VALUES (?1, ?2)"
    " ON CONFLICT (consumer) DO UPDATE SET seq = max(seq, excluded.seq)";
const char* const kWritten = "SELECT pass, fail, seq FROM report WHERE device = ? AND file = ? AND date = ?";
// A comparison yields 1 or 0 in SQLite, so sum() counts the matches. Without matching records sum
// and max are NULL, which COALESCE turns into 0. max(seq) covers skips and alarms too, so they
// move the row on without changing its counts.
const char* const kAfterWritten =
    "SELECT COALESCE(sum(result = 'pass'), 0), COALESCE(sum(result = 'fail'), 0), COALESCE(max(seq), 0)"
    " FROM record WHERE device = ? AND report_file = ? AND report_date = ? AND seq > ?";
// Counts are replaced, not added, and only when the new seq is at least the stored one. With 43
// stored, a store for 40 changes nothing and still succeeds; one for 43 overwrites.
const char* const kSetWritten =
    "INSERT INTO report (device, file, date, pass, fail, seq, utc) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
    " ON CONFLICT (device, file, date) DO UPDATE SET pass = excluded.pass, fail = excluded.fail,"
    " seq = max(seq, excluded.seq), utc = excluded.utc WHERE excluded.seq >= seq";
// A row without an entry in report counts as written up to 0, so its first record already puts it
// behind. Records with an empty report_file belong to no row and are left out.
const char* const kRowsBehind =
    "SELECT DISTINCT r.device, r.report_file, r.report_date FROM record r"
    " LEFT JOIN report w ON w.device = r.device AND w.file = r.report_file AND w.date = r.report_date"
    " WHERE r.report_file <> '' AND r.seq > COALESCE(w.seq, 0)"
    " ORDER BY r.report_date, r.device, r.report_file";
// A record goes once every cursor and its row's written counts have passed it.
const char* const kPrune =
    "DELETE FROM record WHERE utc < ?1"
    " AND seq <= COALESCE((SELECT min(seq) FROM cursor), seq)"
    " AND (report_file = '' OR seq <= COALESCE((SELECT w.seq FROM report w WHERE w.device = record.device"
    "      AND w.file = record.report_file AND w.date = record.report_date), 0))";
// Run after kPrune in the same transaction, so it also sees rows whose last record has just gone.
// While a record remains, the entry must stay: without it the written seq would read as 0 and the
// row would look behind again.
const char* const kPruneRows =
    "DELETE FROM report WHERE utc < ?1 AND NOT EXISTS (SELECT 1 FROM record r WHERE r.device = report.device"
    " AND r.report_file = report.file AND r.report_date = report.date)";

// The length is asked for after the text, since fetching the text may convert the value; taking
// the byte count also keeps embedded zero bytes. NULL becomes an empty string.
std::string Text(sqlite3_stmt* st, int col) {
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, col)) : std::string();
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as the UtcText result in
// StoreWrittenCounts may be gone before the statement is stepped.
void Bind(sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// A work report's key as the statement's first three parameters.
void BindKey(sqlite3_stmt* st, const journal::ReportKey& key) {
    Bind(st, 1, key.device);
    Bind(st, 2, key.file);
    Bind(st, 3, key.date);
}

// Resets a cached statement when it goes out of scope, so that it never holds a read
// transaction open between calls.
struct Reset {
    sqlite3_stmt* st;
    ~Reset() {
        // Prune sets up a Reset before it checks its second statement, so null has to be let
        // through here.
        if (st) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    }
};

}  // namespace

DeviceJournal::DeviceJournal(std::string path, std::string vfs) : path_(std::move(path)), vfs_(std::move(vfs)) {}

DeviceJournal::~DeviceJournal() { Close(); }

bool DeviceJournal::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_);
    return db_ != nullptr;
}

// A copy taken under the lock. Only a successful Open clears the text, so it means something only
// straight after a call that failed.
std::string DeviceJournal::LastError() const {
    std::lock_guard<std::mutex> lock(m_);
    return error_;
}

// Returns false so that callers can write "return Fail(...)". It reads the connection's latest
// error and so has to run before any further SQLite call, a ROLLBACK for instance, replaces it.
bool DeviceJournal::Fail(const char* what) {
    error_ = std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "no journal");
    return false;
}

// For SQL without parameters or wanted rows. The message is allocated by SQLite and must be
// released with sqlite3_free.
bool DeviceJournal::Exec(const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    error_ = std::string(path_) + ": " + (msg ? msg : sqlite3_errmsg(db_));
    sqlite3_free(msg);
    return false;
}

// The cache key is the pointer, not the characters behind it: pass the constants above, never a
// buffer built at run time. The statements stay owned by the cache until Close, so callers only
// reset them.
sqlite3_stmt* DeviceJournal::Prepare(const char* sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
        Fail("prepare");
        return nullptr;
    }
    statements_.emplace(sql, st);
    return st;
}

bool DeviceJournal::Open() {
    std::lock_guard<std::mutex> lock(m_);
    if (db_) return true;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    // A failure here is not checked; the open below then fails and gives the error.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    // NOMUTEX turns off SQLite's own locking of the connection; m_ takes its place, so each use of
    // db_ must hold it.
    const int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   vfs_.empty() ? nullptr : vfs_.c_str());
    if (rc != SQLITE_OK) {
        Fail("open");
        // SQLite usually hands back a handle even when opening fails. It carries the error text
        // and still has to be closed.
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Another connection on the same file (a forwarder of its own) holds the write lock
    // only for one short commit.
    sqlite3_busy_timeout(db_, 5000);
    // WAL: a commit appends to the write-ahead log and syncs it (FULL: also the folder
    // entry of a new log), readers do not block the writer.
    bool ok = Exec("PRAGMA journal_mode=WAL") && Exec("PRAGMA synchronous=FULL");
    if (ok) {
        // The mode must really be WAL (a file system without shared memory refuses it).
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const std::string mode = Text(st, 0);
            if (mode != "wal") {
                error_ = path_ + ": journal mode " + mode + " instead of wal";
                ok = false;
            }
        }
        sqlite3_finalize(st);
    }
    // The write lock is taken before the schema and version are touched, so two programs opening
    // the same file do this one after the other, and a failure undoes all of it.
    ok = ok && Exec("BEGIN IMMEDIATE") && Exec(kSchema);
    if (ok) {
        // A new file reports 0 and is stamped 1 below. A file with version 2 is refused, and the
        // rollback also takes back whatever the schema statements created.
        const int64_t version = ScalarLocked("PRAGMA user_version", 0);
        if (version > kSchemaVersion) {
            error_ = path_ + ": written by a newer program (version " + std::to_string(version) + ")";
            ok = false;
        } else {
            ok = Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
        }
    }
    ok = ok && Exec("COMMIT");
    if (!ok) {
        // Called directly rather than through Exec, so that error_ keeps the real cause. If no
        // transaction was begun, the ROLLBACK merely fails and is ignored.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    error_.clear();
    return true;
}

void DeviceJournal::Close() {
    std::lock_guard<std::mutex> lock(m_);
    // Statements go first: sqlite3_close refuses to close a connection that still has some.
    // Clearing the map also lets a later Open prepare them afresh on the new connection.
    for (auto& [sql, st] : statements_) sqlite3_finalize(st);
    statements_.clear();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

// Needs m_ held and an open db_. An error gives dflt just as a missing row does, so callers cannot
// tell the two apart.
int64_t DeviceJournal::ScalarLocked(const char* sql, int64_t dflt) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return dflt;
    int64_t v = dflt;
    if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

bool DeviceJournal::Append(DeviceRecord& rec) {
    std::lock_guard<std::mutex> lock(m_);
    if (!db_) return Fail("append");
    sqlite3_stmt* st = Prepare(kInsert);
    if (!st) return false;
    Reset reset{st};
    int i = 1;
    for (const std::string* s : {&rec.utc, &rec.handler, &rec.member, &rec.project, &rec.file, &rec.device,
                                 &rec.checksum, &rec.serial, &rec.operation, &rec.result, &rec.resultText})
        Bind(st, i++, *s);
    // i runs on from the 11 texts: 4 numbers, 5 stage times and 3 more texts make up the 23
    // parameters.
    sqlite3_bind_int64(st, i++, rec.insertion);
    sqlite3_bind_int(st, i++, rec.tube);
    sqlite3_bind_int(st, i++, rec.tubePosition);
    sqlite3_bind_int64(st, i++, rec.cycleMs);
    for (uint32_t ms : rec.stageMs) sqlite3_bind_int64(st, i++, ms);
    Bind(st, i++, rec.alarm);
    Bind(st, i++, rec.reportFile);
    Bind(st, i++, rec.reportDate);
    // One statement is one transaction: on the disk when step returns.
    if (sqlite3_step(st) != SQLITE_DONE) return Fail("append");
    // The rowid is per connection and m_ is still held, so this is the record just inserted. On a
    // failure rec.seq keeps its old value.
    rec.seq = sqlite3_last_insert_rowid(db_);
    return true;
}

int64_t DeviceJournal::LastSeq() {
    std::lock_guard<std::mutex> lock(m_);
    return db_ ? ScalarLocked(kLastSeq, 0) : 0;
}

int64_t DeviceJournal::Count() {
    std::lock_guard<std::mutex> lock(m_);
    return db_ ? ScalarLocked(kCount, 0) : 0;
}

std::vector<DeviceRecord> DeviceJournal::ReadAfter(int64_t afterSeq, size_t max) {
    std::vector<DeviceRecord> out;
    std::lock_guard<std::mutex> lock(m_);
    if (!db_ || max == 0) return out;
    sqlite3_stmt* st = Prepare(kSelectAfter);
    if (!st) return out;
    Reset reset{st};
    sqlite3_bind_int64(st, 1, afterSeq);
    // Without the clamp a huge max would turn negative in the cast, and SQLite reads a negative
    // LIMIT as no limit.
    sqlite3_bind_int64(st, 2, static_cast<int64_t>(std::min<size_t>(max, INT32_MAX)));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        DeviceRecord r;
        int c = 0;
        r.seq = sqlite3_column_int64(st, c++);
        // Columns are read by position through c, so this order has to match kSelectAfter.
        for (std::string* s : {&r.utc, &r.handler, &r.member, &r.project, &r.file, &r.device, &r.checksum,
                               &r.serial, &r.operation, &r.result, &r.resultText})
            *s = Text(st, c++);
        r.insertion = sqlite3_column_int64(st, c++);
        r.tube = sqlite3_column_int(st, c++);
        r.tubePosition = sqlite3_column_int(st, c++);
        r.cycleMs = static_cast<uint32_t>(sqlite3_column_int64(st, c++));
        for (uint32_t& ms : r.stageMs) ms = static_cast<uint32_t>(sqlite3_column_int64(st, c++));
        r.alarm = Text(st, c++);
        r.reportFile = Text(st, c++);
        r.reportDate = Text(st, c++);
        out.push_back(std::move(r));
    }
    // Records read before the error are still returned, in order and without a gap, so a caller
    // can pass them on and ask again after the last one.
    if (rc != SQLITE_DONE) Fail("read");
    return out;
}

int64_t DeviceJournal::Cursor(const std::string& consumer) {
    std::lock_guard<std::mutex> lock(m_);
    if (!db_) return 0;
    sqlite3_stmt* st = Prepare(kCursor);
    if (!st) return 0;
    Reset reset{st};
    Bind(st, 1, consumer);
    return sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
}

// Drops the outcome, as the interface has no place for it; StoreCursor reports it.
void DeviceJournal::SetCursor(const std::string& consumer, int64_t seq) { StoreCursor(consumer, seq); }

bool DeviceJournal::StoreCursor(const std::string& consumer, int64_t seq) {
    std::lock_guard<std::mutex> lock(m_);
    if (!db_) return Fail("cursor");
    sqlite3_stmt* st = Prepare(kSetCursor);
    if (!st) return false;
    Reset reset{st};
    Bind(st, 1, consumer);
    sqlite3_bind_int64(st, 2, seq);
    return sqlite3_step(st) == SQLITE_DONE || Fail("cursor");
}

bool DeviceJournal::WrittenCounts(const ReportKey& key, ReportCounts& counts) {
    std::lock_guard<std::mutex> lock(m_);
    if (!db_) return Fail("report");
    sqlite3_stmt* st = Prepare(kWritten);
    if (!st) return false;
    Reset reset{st};
    BindKey(st, key);
    // An unknown row is no error: counts and LastError stay as they were.
    if (sqlite3_step(st) != SQLITE_ROW) return false;
    counts.pass = sqlite3_column_int64(st, 0);
    counts.fail = sqlite3_column_int64(st, 1);
    counts.lastSeq = sqlite3_column_int64(st, 2);
    return true;
}

// Example: written 10 pass, 2 fail up to seq 40, then records 41 pass, 42 fail and 43 skip give
// 11, 3 and 43. Storing that result makes the next call start after 43, so nothing is added twice.
bool DeviceJournal::DueCounts(const ReportKey& key, ReportCounts& counts) {
    ReportCounts written;
    if (!WrittenCounts(key, written)) return false;
    std::lock_guard<std::mutex> lock(m_);
    sqlite3_stmt* st = Prepare(kAfterWritten);
    if (!st) return false;
    Reset reset{st};
    BindKey(st, key);
    sqlite3_bind_int64(st, 4, written.lastSeq);
    if (sqlite3_step(st) != SQLITE_ROW) return Fail("report");
    counts.pass = written.pass + sqlite3_column_int64(st, 0);
    counts.fail = written.fail + sqlite3_column_int64(st, 1);
    counts.lastSeq = std::max<int64_t>(written.lastSeq, sqlite3_column_int64(st, 2));
    return true;
}

bool DeviceJournal::StoreWrittenCounts(const ReportKey& key, const ReportCounts& counts) {
    std::lock_guard<std::mutex> lock(m_);
    if (!db_) return Fail("report");
    sqlite3_stmt* st = Prepare(kSetWritten);
    if (!st) return false;
    Reset reset{st};
    BindKey(st, key);
    sqlite3_bind_int64(st, 4, counts.pass);
    sqlite3_bind_int64(st, 5, counts.fail);
    sqlite3_bind_int64(st, 6, counts.lastSeq);
    // The time of this write, not of a record; kPruneRows measures the entry's age by it.
    Bind(st, 7, UtcText(UnixMsNow()));
    return sqlite3_step(st) == SQLITE_DONE || Fail("report");
}

std::vector<ReportKey> DeviceJournal::RowsBehind() {
    std::vector<ReportKey> out;
    std::lock_guard<std::mutex> lock(m_);
    if (!db_) return out;
    sqlite3_stmt* st = Prepare(kRowsBehind);
    if (!st) return out;
    Reset reset{st};
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(ReportKey{Text(st, 0), Text(st, 1), Text(st, 2)});
    return out;
}

int64_t DeviceJournal::Prune(const std::string& cutoffUtc) {
    std::lock_guard<std::mutex> lock(m_);
    if (!db_) return -1;
    if (!Exec("BEGIN IMMEDIATE")) return -1;
    int64_t deleted = -1;
    sqlite3_stmt* st = Prepare(kPrune);
    if (st) {
        Reset reset{st};
        Bind(st, 1, cutoffUtc);
        // Read at once, because the second delete would replace the number of changes.
        if (sqlite3_step(st) == SQLITE_DONE) deleted = sqlite3_changes64(db_);
    }
    if (deleted >= 0) {
        sqlite3_stmt* rows = Prepare(kPruneRows);
        Reset reset{rows};
        if (!rows) {
            deleted = -1;
        } else {
            Bind(rows, 1, cutoffUtc);
            if (sqlite3_step(rows) != SQLITE_DONE) deleted = -1;
        }
    }
    if (deleted < 0) {
        // Before the ROLLBACK, which would overwrite the connection's error message.
        Fail("prune");
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return -1;
    }
    if (!Exec("COMMIT")) return -1;
    return deleted;
}

// Takes no lock, since path_ does not change after construction. A bare file name has no parent
// folder, so the current one is measured.
int64_t DeviceJournal::FreeBytes() const {
    std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    if (folder.empty()) folder = ".";
    struct statvfs vfs {};
    if (statvfs(folder.c_str(), &vfs) != 0) return -1;
    // Blocks open to ordinary users times the fragment size: 1000 blocks of 4096 bytes give
    // 4096000.
    return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

// The fixed width makes text order equal time order for four-digit years, which Prune's comparison
// with the cutoff relies on.
std::string DeviceJournal::UtcText(int64_t unixMs) {
    int64_t secs = unixMs / 1000;
    int ms = static_cast<int>(unixMs % 1000);
    // Division rounds toward zero, so times before 1970 need a borrow: -1 ms gives second 0 and ms
    // -1, corrected to second -1 and ms 999, that is 1969-12-31T23:59:59.999Z.
    if (ms < 0) {
        ms += 1000;
        --secs;
    }
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

int64_t DeviceJournal::UnixMsNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace journal
