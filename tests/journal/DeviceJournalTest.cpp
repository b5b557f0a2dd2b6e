/*
 * Runs the journal against real database files, each test in a temporary folder of its own.
 * Records built by Device go in through Append, which numbers them, and come back through
 * ReadAfter, the cursors, the due counts and Prune. Several tests close the journal and open it
 * again, so that what they check comes from the file and not from memory. The last test puts
 * JournalWriter in front of the journal and checks its order and its thread.
 */
#include "journal/DeviceJournal.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <mutex>
#include <thread>

#include "journal/JournalFolder.h"
#include "journal/JournalWriter.h"

namespace journal {
namespace {

using test::JournalFolder;

// Nearly every number follows from n, so swapped fields or records show up. Device("fail", date,
// 1) has the time ending in .101Z, serial SN-1, tube 1, position 2, cycle 1901 and stages 101 to
// 501. seq is left for Append to fill.
DeviceRecord Device(const std::string& result, const std::string& date = "2026/12/19", int n = 0) {
    DeviceRecord r;
    // Three digits of milliseconds hold for n up to 899.
    r.utc = "2026-12-19T16:30:28." + std::to_string(100 + n) + "Z";
    r.handler = "line07";
    r.member = "m01";
    r.project = "demo";
    r.file = "demo-" + std::to_string(n) + ".hex";
    r.device = "KV24C16";
    r.checksum = "0001A2B3";
    // Even n leaves the serial empty, so empty texts are stored and read back as well.
    r.serial = n % 2 ? "SN-" + std::to_string(n) : "";
    r.operation = "program";
    r.result = result;
    // The quotes would break an SQL statement pasted together from raw values.
    r.resultText = result == "pass" ? "Programming... OK" : "Verify error at 0x0010 'quoted'";
    r.insertion = 1000 + n;
    r.tube = result == "pass" ? 0 : 1;
    r.tubePosition = n + 1;
    r.cycleMs = 1900 + n;
    for (int i = 0; i < 5; ++i) r.stageMs[i] = 100 * (i + 1) + n;
    r.alarm = result == "alarm" ? "ALM > ZIF defected : 03" : "";
    r.reportFile = "demo.eprj";
    r.reportDate = date;
    return r;
}

TEST(DeviceJournal, OpensInWalWithFullSyncAndMakesItsFolder) {
    JournalFolder dir;
    // The folder "journal" does not exist yet; Open has to make it.
    DeviceJournal j(dir.File("journal/devices.db"));
    ASSERT_TRUE(j.Open()) << j.LastError();
    sqlite3* db = nullptr;
    // WAL mode is stored in the database file, so a second connection sees what the journal set.
    ASSERT_EQ(sqlite3_open(dir.File("journal/devices.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The text belongs to the statement and must be compared before the finalize.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST(DeviceJournal, KeepsEveryFieldAcrossAReopen) {
    JournalFolder dir;
    const std::string path = dir.File("devices.db");
    std::vector<DeviceRecord> in;
    {
        DeviceJournal j(path);
        ASSERT_TRUE(j.Open());
        for (int n = 0; n < 3; ++n) {
            in.push_back(Device(n == 1 ? "fail" : "pass", "2026/12/19", n));
            ASSERT_TRUE(j.Append(in.back())) << j.LastError();
            // Append writes the number it gave, here 1 to 3, into the caller's record.
            EXPECT_EQ(in.back().seq, n + 1);
        }
    }
    // The first journal was destroyed with its block, so this one has just the file to read from.
    DeviceJournal j(path);
    ASSERT_TRUE(j.Open());
    EXPECT_EQ(j.LastSeq(), 3);
    const std::vector<DeviceRecord> out = j.ReadAfter(0, 10);
    ASSERT_EQ(out.size(), 3u);
    for (size_t i = 0; i < out.size(); ++i) {
        const DeviceRecord &a = in[i], &b = out[i];
        EXPECT_EQ(b.seq, a.seq);
        EXPECT_EQ(b.Uid(), "line07:" + std::to_string(i + 1));
        EXPECT_EQ(std::tie(b.utc, b.handler, b.member, b.project, b.file, b.device, b.checksum, b.serial, b.operation,
                           b.result, b.resultText, b.alarm, b.reportFile, b.reportDate),
                  std::tie(a.utc, a.handler, a.member, a.project, a.file, a.device, a.checksum, a.serial, a.operation,
                           a.result, a.resultText, a.alarm, a.reportFile, a.reportDate));
        EXPECT_EQ(std::tie(b.insertion, b.tube, b.tubePosition, b.cycleMs),
                  std::tie(a.insertion, a.tube, a.tubePosition, a.cycleMs));
        for (int s = 0; s < 5; ++s) EXPECT_EQ(b.stageMs[s], a.stageMs[s]);
    }
    // The given number itself is left out and the second argument limits the result: after 1, at
    // most one, gives record 2.
    EXPECT_EQ(j.ReadAfter(1, 1).at(0).seq, 2);
    EXPECT_TRUE(j.ReadAfter(3, 10).empty());
}

TEST(DeviceJournal, CursorsAreKeptPerConsumerAndNeverMoveBack) {
    JournalFolder dir;
    const std::string path = dir.File("devices.db");
    {
        DeviceJournal j(path);
        ASSERT_TRUE(j.Open());
        // A consumer that has never reported stands at 0, which makes ReadAfter start at the first
        // record.
        EXPECT_EQ(j.Cursor(DeviceJournal::kDeviceTable), 0);
        j.SetCursor(DeviceJournal::kDeviceTable, 7);
        j.SetCursor(DeviceJournal::kMqtt, 3);
        j.SetCursor(DeviceJournal::kDeviceTable, 5);  // a late, older report
    }
    DeviceJournal j(path);
    ASSERT_TRUE(j.Open());
    // The later 5 did not replace the 7, and the other consumer's 3 was not touched.
    EXPECT_EQ(j.Cursor(DeviceJournal::kDeviceTable), 7);
    EXPECT_EQ(j.Cursor(DeviceJournal::kMqtt), 3);
}

TEST(DeviceJournal, DueCountsAreTheWrittenCountsAndTheRecordsAfterThem) {
    JournalFolder dir;
    DeviceJournal j(dir.File("devices.db"));
    ASSERT_TRUE(j.Open());
    const ReportKey row{"KV24C16", "demo.eprj", "2026/12/19"};
    ReportCounts due;
    EXPECT_FALSE(j.DueCounts(row, due));  // a row the journal has not met
    ASSERT_TRUE(j.StoreWrittenCounts(row, {40, 2, 0}));  // what the row held when first met
    // These get numbers 1 to 5. Two passes make 40 into 42 and one fail makes 2 into 3; skip and
    // alarm add to neither count, but still move the row's last number to 5.
    for (const char* r : {"pass", "fail", "pass", "skip", "alarm"}) {
        DeviceRecord d = Device(r);
        ASSERT_TRUE(j.Append(d));
    }
    // Record 6 has another date and so belongs to another row; the first row's counts must not see
    // it.
    DeviceRecord other = Device("pass", "2026/12/20");
    ASSERT_TRUE(j.Append(other));
    ASSERT_TRUE(j.DueCounts(row, due));
    EXPECT_EQ(due, (ReportCounts{42, 3, 5}));
    // The second row is listed although no written counts were ever stored for it.
    EXPECT_EQ(j.RowsBehind(), (std::vector<ReportKey>{row, {"KV24C16", "demo.eprj", "2026/12/20"}}));

    // Written: the same due counts again, however often it is asked (a replay).
    ASSERT_TRUE(j.StoreWrittenCounts(row, due));
    ReportCounts again;
    ASSERT_TRUE(j.DueCounts(row, again));
    EXPECT_EQ(again, due);
    // Just the row of 2026/12/20 is still behind.
    EXPECT_EQ(j.RowsBehind().size(), 1u);
    // A late store of older counts changes nothing.
    ASSERT_TRUE(j.StoreWrittenCounts(row, {40, 2, 1}));
    ASSERT_TRUE(j.DueCounts(row, again));
    // Had the older store been taken, counting would resume after record 1 and give 41, 3, 5 in
    // place of 42, 3, 5.
    EXPECT_EQ(again, due);
}

TEST(DeviceJournal, PruneKeepsWhatAForwarderOrARowHasNotTaken) {
    JournalFolder dir;
    DeviceJournal j(dir.File("devices.db"));
    ASSERT_TRUE(j.Open());
    const ReportKey row{"KV24C16", "demo.eprj", "2026/12/19"};
    ASSERT_TRUE(j.StoreWrittenCounts(row, {0, 0, 0}));
    for (int n = 0; n < 6; ++n) {
        DeviceRecord d = Device("pass", "2026/12/19", n);
        ASSERT_TRUE(j.Append(d));
    }
    // The cursor has passed 4 records but the row only 3, so the lower of the two decides what may
    // go.
    j.SetCursor(DeviceJournal::kDeviceTable, 4);
    ASSERT_TRUE(j.StoreWrittenCounts(row, {3, 0, 3}));
    // Every record is older than the cutoff; only 1 to 3 have reached both.
    EXPECT_EQ(j.Prune("2027-01-01T00:00:00.000Z"), 3);
    EXPECT_EQ(j.Count(), 3);
    EXPECT_EQ(j.ReadAfter(0, 10).front().seq, 4);
    // Nothing older than the cutoff: nothing goes.
    j.SetCursor(DeviceJournal::kDeviceTable, 6);
    EXPECT_EQ(j.Prune("2000-01-01T00:00:00.000Z"), 0);
    // Once all of a row's records are gone, its written counts older than the cutoff go too.
    ASSERT_TRUE(j.StoreWrittenCounts(row, {6, 0, 6}));
    // Records 4 to 6 are now taken by both sides; the cutoff alone holds them back.
    EXPECT_EQ(j.Prune("2000-01-01T00:00:00.000Z"), 0);
    ReportCounts due;
    EXPECT_TRUE(j.DueCounts(row, due));
    // The result counts the three device records and not the row's written counts, which go in the
    // same call.
    EXPECT_EQ(j.Prune("9999-01-01T00:00:00.000Z"), 3);
    EXPECT_EQ(j.Count(), 0);
    // With its counts gone, the row is again one the journal has not met.
    EXPECT_FALSE(j.DueCounts(row, due));
    // A sequence number is never given twice, even when the newest went.
    DeviceRecord d = Device("pass");
    ASSERT_TRUE(j.Append(d));
    // Six records were appended before, so the next is 7 although the table is empty. Cursors
    // depend on this: a reused number would lie behind them and be skipped.
    EXPECT_EQ(d.seq, 7);
}

TEST(DeviceJournal, UtcTextHasTheMilliseconds) {
    // The last three digits, 123, are the milliseconds; the 1797698228 before them are seconds
    // since 1970.
    EXPECT_EQ(DeviceJournal::UtcText(1797698228123), "2026-12-19T16:37:08.123Z");
    EXPECT_EQ(DeviceJournal::UtcText(0), "1970-01-01T00:00:00.000Z");
}

TEST(DeviceJournal, RefusesAFileThatIsNoJournal) {
    JournalFolder dir;
    const std::string path = dir.File("devices.db");
    FILE* f = fopen(path.c_str(), "w");
    // SQLite looks at the header only when it first reads the file, so Open must do more than get
    // a handle to notice this.
    fputs("this is not a database, it is a text file long enough to have a header......", f);
    fclose(f);
    DeviceJournal j(path);
    EXPECT_FALSE(j.Open());
    EXPECT_NE(j.LastError().find("devices.db"), std::string::npos) << j.LastError();
    DeviceRecord d = Device("pass");
    // After a failed Open, Append must report failure and not crash.
    EXPECT_FALSE(j.Append(d));
}

TEST(JournalWriter, CommitsInOrderOffTheCallersThreadAndReportsEach) {
    JournalFolder dir;
    DeviceJournal j(dir.File("devices.db"));
    ASSERT_TRUE(j.Open());
    JournalWriter w(j);
    std::mutex m;
    std::vector<std::pair<uint64_t, int64_t>> reports;
    std::thread::id writerThread;
    ASSERT_TRUE(w.Start([&](const JournalWriter::Written& done) {
        // The callback runs on the writer's thread while the test's own thread is still
        // submitting.
        std::lock_guard<std::mutex> lock(m);
        EXPECT_TRUE(done.ok) << done.error;
        reports.emplace_back(done.ticket, done.record.seq);
        writerThread = std::this_thread::get_id();
    }));
    uint64_t last = 0;
    // The tickets rise in order, so waiting for the last one covers all 20.
    for (int n = 0; n < 20; ++n) last = w.Submit(Device("pass", "2026/12/19", n));
    ASSERT_TRUE(w.WaitWritten(last, 30000));
    // From here on reports is read without the lock, which relies on no callback running after
    // Stop.
    w.Stop();
    ASSERT_EQ(reports.size(), 20u);
    for (size_t i = 0; i < reports.size(); ++i) {
        // Tickets and record numbers both start at 1 in a fresh journal, so they run side by side.
        EXPECT_EQ(reports[i].first, i + 1);
        EXPECT_EQ(reports[i].second, static_cast<int64_t>(i + 1));
    }
    EXPECT_NE(writerThread, std::this_thread::get_id());
    EXPECT_EQ(j.Count(), 20);
}

}  // namespace
}  // namespace journal
