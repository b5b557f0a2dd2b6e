// The device table on a PostgreSQL server that goes down for an hour: the journal goes on
// taking a device every two seconds, the forwarder tries again now and then (a wait that
// doubles up to a minute, on the simulated clock), and when the server is back every
// record arrives, once. The server is one of this test's own (tools/start-postgres.sh),
// stopped and started again with pg_ctl, so the suite's shared server is not touched.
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

namespace records::test {
namespace {

std::string Run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string Quoted(const std::string& exports, const std::string& name) {
    const std::string key = "export " + name + "='";
    const size_t at = exports.find(key);
    if (at == std::string::npos) return {};
    const size_t from = at + key.size();
    return exports.substr(from, exports.find('\'', from) - from);
}

class OwnPostgres {
public:
    OwnPostgres() {
        const std::string exports =
            Run("env -u ZORV_PG_DIR -u ZORV_PG_PORT bash '" ZORV_SOURCE "/tools/start-postgres.sh' 2>/dev/null");
        connection = Quoted(exports, "ZORV_TEST_PG");
        dir = Quoted(exports, "ZORV_PG_DIR");
        std::ifstream port(dir + "/port");
        port >> port_;
        struct stat st {};
        if (::stat((dir + "/data").c_str(), &st) == 0 && getuid() == 0 && st.st_uid != 0)
            runAs_ = "runuser -u \"$(stat -c %U '" + dir + "/data')\" -- ";
    }
    ~OwnPostgres() {
        if (!dir.empty()) Run("ZORV_PG_DIR='" + dir + "' bash '" ZORV_SOURCE "/tools/stop-postgres.sh' 2>/dev/null");
    }
    bool Ready() const { return !connection.empty() && port_ > 0; }
    bool Stop() { return PgCtl("-m fast -w -t 30 stop"); }
    bool Start() {
        return PgCtl("-l '" + dir + "/server.log' -w -t 30 -o '-c listen_addresses=127.0.0.1 -c port=" +
                     std::to_string(port_) + " -c unix_socket_directories=" + dir + " -c fsync=off' start");
    }
    std::string connection, dir;

private:
    bool PgCtl(const std::string& args) {
        return std::system(("cd /tmp && " + runAs_ + "/usr/lib/postgresql/15/bin/pg_ctl -D '" + dir + "/data' " + args +
                            " >/dev/null 2>&1")
                               .c_str()) == 0;
    }
    int port_ = 0;
    std::string runAs_;
};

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
