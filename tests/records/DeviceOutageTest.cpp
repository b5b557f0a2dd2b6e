// A PostgreSQL server lost under the records code. The device table on a server that goes
// down for an hour: the journal goes on taking a device every two seconds, the forwarder
// tries again now and then (a wait that doubles up to a minute, on the simulated clock),
// and when the server is back every record arrives, once. The console's one connection
// comes back by itself at the next statement. The server is one of the test's own
// (OwnPostgres.h), stopped and started again with pg_ctl, so the suite's shared server is
// not touched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "journal/DeviceJournal.h"
#include "journal/JournalFolder.h"
#include "platform/Clock.h"
#include "records/DeviceForwarder.h"
#include "records/DeviceTable.h"
#include "records/Query.h"
#include "tools/provision/Provision.h"
#include "OwnPostgres.h"

namespace records::test {
namespace {

journal::DeviceRecord Device(int n) {
    journal::DeviceRecord r;
    r.utc = journal::DeviceJournal::UtcText(1715646600000 + int64_t{n} * 2000);
    r.handler = "line07";
    r.member = "kim";
    r.project = "A123";
    r.file = "f.hex";
    r.device = "KV24C16";
    r.checksum = "1FE0";
    r.serial = "SN-" + std::to_string(n);
    r.operation = "program";
    r.result = "pass";
    r.resultText = "oprGood";
    r.tube = 0;
    r.tubePosition = n % 50 + 1;
    r.reportFile = "A123.eprj";
    r.reportDate = "2024/05/14";
    return r;
}

TEST(DeviceTableOutage, AServerDownForAnHourCostsNothingAndGetsEveryRecordOnce) {
    OwnPostgres pg;
    if (!pg.Ready()) GTEST_SKIP() << "no PostgreSQL server could be started (tools/start-postgres.sh)";
    {
        CQuery q;
        ASSERT_EQ(q.Connect(pg.connection), 1);
        std::string message;
        ASSERT_EQ(provision::CreateSchema(q, nullptr, message), provision::Result::Created) << message;
    }
    journal::test::JournalFolder folder;
    journal::DeviceJournal j(folder.File("devices.db"));
    ASSERT_TRUE(j.Open());
    constexpr int kBefore = 100, kDuring = 1800;  // a device every 2 s for an hour
    int n = 0;
    for (; n < kBefore; ++n) {
        journal::DeviceRecord r = Device(n);
        ASSERT_TRUE(j.Append(r));
    }
    platform::SimClock& clock = platform::SimClock::Install();
    std::vector<std::string> notices;
    std::mutex noticesLock;
    DeviceForwarder f(j, {pg.connection}, [&](const std::string& text, bool) {
        std::lock_guard<std::mutex> lock(noticesLock);
        notices.push_back(text);
    });
    ASSERT_TRUE(f.Start());
    EXPECT_TRUE(clock.AdvanceUntil([&] { return f.Forwarded() == kBefore; }, 60000, 10));

    ASSERT_TRUE(pg.Stop());
    for (int i = 0; i < kDuring; ++i, ++n) {
        journal::DeviceRecord r = Device(n);
        ASSERT_TRUE(j.Append(r));  // the handler goes on
        f.Wake();
        clock.Advance(2000);
    }
    EXPECT_TRUE(f.Down());
    EXPECT_EQ(f.Forwarded(), kBefore);
    // It tried again now and then, not at every record: the back-off reaches a minute.
    EXPECT_GT(f.Failures(), 30);
    EXPECT_LT(f.Failures(), 100);
    std::printf("an hour down: %d devices kept in the journal, %lld attempts to reach the server\n", kDuring,
                static_cast<long long>(f.Failures()));

    ASSERT_TRUE(pg.Start());
    EXPECT_TRUE(clock.AdvanceUntil([&] { return f.Forwarded() == kBefore + kDuring; }, 300000, 100));
    EXPECT_FALSE(f.Down());
    f.Stop();
    platform::SimClock::Uninstall();
    EXPECT_EQ(j.Cursor(DeviceForwarder::kConsumer), kBefore + kDuring);

    CQuery q;
    ASSERT_EQ(q.Connect(pg.connection), 1);
    ASSERT_EQ(q.Execute("SELECT count(*) AS n, count(DISTINCT uid) AS u, min(seq) AS lo, max(seq) AS hi FROM device_record"), 1);
    ASSERT_NE(q.Fetch(), CQuery::kNoData);
    EXPECT_EQ(q.GetInt("n"), kBefore + kDuring);
    EXPECT_EQ(q.GetInt("u"), kBefore + kDuring);
    EXPECT_EQ(q.GetInt("lo"), 1);
    EXPECT_EQ(q.GetInt("hi"), kBefore + kDuring);
    q.CloseStatement();
    std::lock_guard<std::mutex> lock(noticesLock);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].rfind("ERR > Device table: the records database does not take the devices", 0), 0u) << notices[0];
    EXPECT_EQ(notices[1], "LOG > Device table: the records database takes the devices again.\r\n");
}

}  // namespace
}  // namespace records::test

namespace records::test {
namespace {

// The console's one connection when its server restarts under it: the statements fail
// while the server is gone (the connection is marked lost), and the first statement after
// the server is back connects anew and runs, on the same CQuery, with no restart.
TEST(ServerRestart, TheConnectionIsMadeAgainAtTheNextStatement) {
    OwnPostgres pg;
    if (!pg.Ready()) GTEST_SKIP() << "no PostgreSQL server could be started (tools/start-postgres.sh)";
    CQuery q;
    ASSERT_EQ(q.Connect(pg.connection), 1);
    ASSERT_EQ(q.Execute("CREATE TABLE kept (n INTEGER)"), 1);
    ASSERT_EQ(q.Execute("INSERT INTO kept (n) VALUES (?)", {SqlValue(1)}), 1);
    EXPECT_FALSE(q.LinkLost());

    ASSERT_TRUE(pg.Stop());
    EXPECT_EQ(q.Execute("INSERT INTO kept (n) VALUES (?)", {SqlValue(2)}), 0);
    EXPECT_TRUE(q.LinkLost());
    EXPECT_EQ(q.Execute("SELECT count(*) AS c FROM kept"), 0) << "still gone: the new connection fails too";
    EXPECT_TRUE(q.LinkLost());

    ASSERT_TRUE(pg.Start());
    ASSERT_EQ(q.Execute("INSERT INTO kept (n) VALUES (?)", {SqlValue(3)}), 1);
    EXPECT_FALSE(q.LinkLost());
    ASSERT_EQ(q.Execute("SELECT count(*) AS c, sum(n) AS s FROM kept"), 1);
    ASSERT_NE(q.Fetch(), CQuery::kNoData);
    EXPECT_EQ(q.GetInt("c"), 2);
    EXPECT_EQ(q.GetInt("s"), 4);
    q.CloseStatement();
}

}  // namespace
}  // namespace records::test
