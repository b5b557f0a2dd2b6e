// The device table on the real ODBC drivers (SQLite always, PostgreSQL with ZORV_TEST_PG):
// a record sent twice is kept once, the devices of a work report row and a search by
// serial number or device name, the CSV export; and the forwarder from a real journal.
#include <gtest/gtest.h>

#include "TestDatabase.h"
#include "journal/DeviceJournal.h"
#include "journal/JournalFolder.h"
#include "platform/Clock.h"
#include "records/DeviceForwarder.h"
#include "records/DeviceTable.h"
#include "records/Query.h"

namespace records::test {
namespace {

// Everything varies with seq: each third record is a fail in tube 1, the others pass in tube 0.
// The seconds are 10 + seq % 50, so they have two digits for any seq from 0 up, and the times
// repeat after 50 records.
journal::DeviceRecord Device(int64_t seq, const std::string& serial, const std::string& date = "2024/05/14") {
    journal::DeviceRecord r;
    r.seq = seq;
    r.utc = "2024-05-14T00:30:" + std::to_string(10 + seq % 50) + ".123Z";
    r.handler = "line07";
    r.member = "kim";
    r.project = "A123";
    r.file = "f" + std::to_string(seq) + ".hex";
    r.device = "KV24C16";
    r.checksum = "1FE0";
    r.serial = serial;
    r.operation = "program";
    r.result = seq % 3 ? "pass" : "fail";
    // The failing text holds a comma, double quotes and a line break on purpose: the CSV test
    // needs a field with all three.
    r.resultText = seq % 3 ? "oprGood" : "Verify error, \"0x10\"\nat line 2";
    r.insertion = 40000 + seq;
    r.tube = seq % 3 ? 0 : 1;
    r.tubePosition = static_cast<int>(seq);
    r.cycleMs = 1900;
    for (int i = 0; i < 5; ++i) r.stageMs[i] = 100 * (i + 1);
    r.reportFile = "A123.eprj";
    r.reportDate = date;
    return r;
}

// Counts the table and checks on the way that no uid occurs twice. The checks are EXPECT and not
// ASSERT because a gtest ASSERT can stand only in a function that returns void.
int64_t Rows(CQuery& q) {
    EXPECT_EQ(q.Execute("SELECT count(*) AS n, count(DISTINCT uid) AS u FROM device_record"), 1);
    EXPECT_NE(q.Fetch(), CQuery::kNoData);
    const int64_t n = q.GetInt("n");
    EXPECT_EQ(q.GetInt("u"), n);  // no uid twice
    q.CloseStatement();
    return n;
}

class DeviceTableTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        ZORV_REQUIRE(db_);
        ASSERT_EQ(q_.Connect(db_.ConnectionString()), 1);
    }
    // Declared before the query, so it is built first and destroyed last: the connection is gone
    // before its database is.
    TestDatabase db_{GetParam()};
    CQuery q_;
};

TEST_P(DeviceTableTest, ARecordSentTwiceIsKeptOnce) {
    const journal::DeviceRecord r = Device(1, "SN-00000041");
    ASSERT_TRUE(InsertDeviceRecord(q_, r));
    // The second insert must report success although it adds no row. A sender that replays could
    // not get past the record if a duplicate counted as a failure.
    ASSERT_TRUE(InsertDeviceRecord(q_, r));  // a replay after an outage
    EXPECT_EQ(Rows(q_), 1);
    std::vector<journal::DeviceRecord> rows;
    ASSERT_TRUE(DevicesOfRow(q_, {"KV24C16", "A123.eprj", "2024/05/14"}, rows));
    ASSERT_EQ(rows.size(), 1u);
    const journal::DeviceRecord& b = rows[0];
    EXPECT_EQ(b.Uid(), "line07:1");
    // The tuples compare field by field, so one column that is lost or swapped on the way through
    // the table fails the test. The sequence number is covered by the uid above, which is the
    // handler and seq.
    EXPECT_EQ(std::tie(b.utc, b.member, b.project, b.file, b.device, b.checksum, b.serial, b.operation, b.result,
                       b.resultText, b.reportFile, b.reportDate),
              std::tie(r.utc, r.member, r.project, r.file, r.device, r.checksum, r.serial, r.operation, r.result,
                       r.resultText, r.reportFile, r.reportDate));
    EXPECT_EQ(std::tie(b.insertion, b.tube, b.tubePosition, b.cycleMs), std::tie(r.insertion, r.tube, r.tubePosition, r.cycleMs));
    EXPECT_EQ(b.stageMs[4], 500u);
}

TEST_P(DeviceTableTest, TheDevicesOfARowAndASearchBySerialNumberOrDeviceName) {
    // Records 1 to 4 get the 14th and records 5 and 6 the 15th, so a row of the 14th must hold
    // four devices.
    for (int64_t s = 1; s <= 6; ++s) ASSERT_TRUE(InsertDeviceRecord(q_, Device(s, "SN-0000004" + std::to_string(s), s > 4 ? "2024/05/15" : "2024/05/14")));
    journal::DeviceRecord other = Device(7, "X'9");
    // The single quotes in the serial number and the device name would break a statement that
    // pasted them in as text. This record has the date of the 14th too, but its other device name
    // keeps it out of the row asked for below.
    other.device = "KV25O'Brien";
    ASSERT_TRUE(InsertDeviceRecord(q_, other));
    std::vector<journal::DeviceRecord> rows;
    ASSERT_TRUE(DevicesOfRow(q_, {"KV24C16", "A123.eprj", "2024/05/14"}, rows));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.front().seq, 1);  // oldest first
    // The serial number was stored with a capital SN, so this also checks that case does not
    // matter. Only record 3 ends in 43.
    ASSERT_TRUE(FindDevices(q_, "sn-00000043", 100, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].seq, 3);
    ASSERT_TRUE(FindDevices(q_, "o'brien", 100, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].seq, 7);
    // All seven device names contain KV2, so the limit does the cutting: of 7 down to 1, only the
    // three newest may come back.
    ASSERT_TRUE(FindDevices(q_, "KV2", 3, rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].seq, 7);  // newest first, at most the limit
}

INSTANTIATE_TEST_SUITE_P(Engines, DeviceTableTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

TEST(DeviceCsv, HasAHeaderRowAndQuotesAsRfc4180Wants) {
    // With seq 3 the record is a fail: 3 % 3 is 0, so tube is 1 and is written as FAIL, the
    // insertion is 40003 and the seconds are 13. The alarm is left empty, which is why the
    // expected line ends in a comma.
    journal::DeviceRecord r = Device(3, "SN,1");
    r.project = "프로젝트";
    const std::string csv = DevicesCsv({r});
    const std::string header =
        "uid,utc,date,handler,member,project,eprj_file,file,device,checksum,serial,operation,result,result_text,"
        "insertion,tube,tube_position,cycle_ms,queue_ms,feed_ms,program_ms,egress_ms,sort_ms,alarm\r\n";
    ASSERT_EQ(csv.substr(0, header.size()), header);
    EXPECT_EQ(csv.substr(header.size()),
              "line07:3,2024-05-14T00:30:13.123Z,2024/05/14,line07,kim,프로젝트,A123.eprj,f3.hex,KV24C16,1FE0,"
              "\"SN,1\",program,fail,\"Verify error, \"\"0x10\"\"\nat line 2\",40003,FAIL,3,1900,100,200,300,400,500,\r\n");
    EXPECT_EQ(CsvField("plain"), "plain");
    // A carriage return alone is enough to need quotes, even with no line feed after it.
    EXPECT_EQ(CsvField("a\rb"), "\"a\rb\"");
    EXPECT_EQ(DevicesCsv({}), header);
}

// The forwarder takes what the journal holds, once, also after a restart from an old
// cursor (a crash before the cursor was stored).
TEST(DeviceForwarder, ForwardsEveryRecordOnceAndResumesFromItsCursor) {
    TestDatabase db(Engine::SQLite);
    ZORV_REQUIRE(db);
    journal::test::JournalFolder dir;
    journal::DeviceJournal j(dir.File("devices.db"));
    ASSERT_TRUE(j.Open());
    for (int64_t s = 1; s <= 250; ++s) {
        journal::DeviceRecord r = Device(s, "SN" + std::to_string(s));
        ASSERT_TRUE(j.Append(r));
    }
    // The simulated clock goes in before the first forwarder is made and comes out after the
    // second is gone, so neither sees the clock change while it runs.
    platform::SimClock& clock = platform::SimClock::Install();
    {
        DeviceForwarder f(j, {db.ConnectionString()});
        ASSERT_TRUE(f.Start());
        ASSERT_TRUE(clock.AdvanceUntil([&] { return f.Forwarded() == 250; }, 60000, 10));
        f.Stop();
    }
    EXPECT_EQ(j.Cursor(DeviceForwarder::kConsumer), 250);
    // The cursor lost (a crash before it was stored): everything is sent again, and kept once.
    journal::DeviceJournal fresh(dir.File("other.db"));
    // This journal has no stored cursor, so a forwarder on it starts from the first record, while
    // the table already holds all 250.
    ASSERT_TRUE(fresh.Open());
    // The copies go in by the old order, so each keeps its handler and sequence number and with
    // them its uid. The limit of 1000 is well above the 250 records there are.
    for (const journal::DeviceRecord& r : j.ReadAfter(0, 1000)) {
        journal::DeviceRecord copy = r;
        ASSERT_TRUE(fresh.Append(copy));
    }
    {
        DeviceForwarder f(fresh, {db.ConnectionString()});
        ASSERT_TRUE(f.Start());
        // Waits for the cursor and not for a count of new rows: the forwarder has to get past
        // records that the table already has.
        ASSERT_TRUE(clock.AdvanceUntil([&] { return f.Cursor() == 250; }, 60000, 10));
        f.Stop();
    }
    platform::SimClock::Uninstall();
    CQuery q;
    ASSERT_EQ(q.Connect(db.ConnectionString()), 1);
    // 250 and not 500: the second pass added nothing.
    EXPECT_EQ(Rows(q), 250);
}

}  // namespace
}  // namespace records::test
