// The database access layer on a real ODBC driver: SQLite always, PostgreSQL when
// ZORV_TEST_PG names a server.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "LogCapture.h"
#include "TestDatabase.h"
#include "common/Types.h"
#include "records/Query.h"

namespace records::test {
namespace {

// Runs the query layer against a live database, once for each engine. Each case gets its own
// database with a table scratch, a connection q_ under test and a log_ that collects the lines q_
// sends. The usual path is to insert through bound parameters, position on a row with SelectOne,
// read columns by number or name, then close the statement. Cases on limits and refusals also
// check what reached log_. The tests after the fixture cover connecting and locks, so they build
// their own connections.
class QueryTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        ZORV_REQUIRE(db_);
        db_.Exec("CREATE TABLE scratch (t VARCHAR(300), n INTEGER)");
        // Set before Connect, so that the diagnostics of a failed connection are also caught in
        // log_.
        q_.SetNotifyWindow(&log_);
        ASSERT_EQ(q_.Connect(db_.ConnectionString()), 1);
    }

    // A failed ASSERT in a helper returns from the helper only; the calling test runs on with the
    // failure recorded.
    void Insert(const SqlValue& t, const SqlValue& n) {
        ASSERT_EQ(q_.Execute("INSERT INTO scratch (t, n) VALUES (?, ?)", {t, n}), 1);
    }

    // One row of "SELECT t, n FROM scratch" positioned for reading.
    void SelectOne() {
        // There is no WHERE or ORDER BY, so the caller must have exactly one row in scratch for
        // the result to be definite.
        ASSERT_EQ(q_.Execute("SELECT t, n FROM scratch"), 1);
        const CQuery::Return r = q_.Fetch();  // with information when a value was cut
        ASSERT_TRUE(r == CQuery::kSuccess || r == CQuery::kSuccessWithInfo) << r;
    }

    // Members are destroyed in reverse order: q_ goes first, while the log_ it points to and the
    // database still exist. Keep q_ last.
    TestDatabase db_{GetParam()};
    LogCapture log_;
    CQuery q_;
};

// The table is empty, so all three statements touch no row. ODBC may answer that with SQL_NO_DATA
// instead of success; Execute must still return 1 and log nothing.
TEST_P(QueryTest, UpdateOrDeleteMatchingNoRowIsDone) {
    EXPECT_EQ(q_.Execute("UPDATE scratch SET n = ? WHERE t = ?", {5, "nobody"}), 1);
    EXPECT_EQ(q_.Execute("DELETE FROM scratch WHERE t = ?", {"nobody"}), 1);
    EXPECT_EQ(q_.Execute("UPDATE scratch SET n = 1"), 1);
    EXPECT_TRUE(log_.lines.empty()) << log_.All();
}

struct IntCase {
    const char* text;  // null: a null value
    int32_t expected;
};

// Reading stops at the first character that cannot continue the number: "12abc" gives 12 and "3.9"
// gives 3. Text without a leading number gives 0, a null value gives kNull, and 99999999999 is
// held at INT32_MAX (2147483647) instead of wrapping round.
TEST_P(QueryTest, GetIntReadsTheLeadingInteger) {
    const IntCase cases[] = {
        {"12abc", 12}, {"abc", 0}, {nullptr, CQuery::kNull}, {"-7", -7}, {"  42", 42},
        {"", 0},       {"3.9", 3}, {"99999999999", INT32_MAX},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // Leaves the coming insert as the only row, which SelectOne relies on.
        ASSERT_EQ(q_.Execute("DELETE FROM scratch"), 1);
        Insert(c.text ? SqlValue(c.text) : SqlValue::Null(), 1);
        SelectOne();
        EXPECT_EQ(q_.GetInt(1), c.expected);
        EXPECT_EQ(q_.GetInt("T"), c.expected);
        q_.CloseStatement();
    }
}

// Columns count from 1, so with two columns both 0 and 3 are out of range. GetInt reports the
// problem as a status number, GetString as text in place of the value, and that text obeys the
// length limit like any other. The texts are compared letter for letter.
TEST_P(QueryTest, StatusValuesForMissingColumns) {
    Insert("x", SqlValue::Null());
    SelectOne();
    EXPECT_EQ(q_.GetInt(0), CQuery::kNoColumn);
    EXPECT_EQ(q_.GetInt(3), CQuery::kNoColumn);
    EXPECT_EQ(q_.GetInt("nothing"), CQuery::kNoColumn);
    EXPECT_EQ(q_.GetInt("n"), CQuery::kNull);
    EXPECT_EQ(q_.GetString(3), "CQUERYNOCOL");
    EXPECT_EQ(q_.GetString(0), "CQUERYNOCOL");
    EXPECT_EQ(q_.GetString("nothing"), "ERROR:Colume not found");
    EXPECT_EQ(q_.GetString("N"), "NULL");
    EXPECT_EQ(q_.GetString(1), "x");
    // The copy is cut to the caller's field.
    EXPECT_EQ(q_.GetString("nothing", 5), "ERROR");
    q_.CloseStatement();
}

TEST_P(QueryTest, NamesMatchWithoutRegardToCase) {
    // The quotes keep the column name in lower case as written, so a match on "PASS" or "Pass"
    // must come from the lookup itself.
    db_.Exec("CREATE TABLE pw (\"pass\" VARCHAR(20))");
    ASSERT_EQ(q_.Execute("INSERT INTO pw (\"pass\") VALUES (?)", {"s3cret"}), 1);
    ASSERT_EQ(q_.Execute("SELECT * FROM pw"), 1);
    ASSERT_EQ(q_.Fetch(), CQuery::kSuccess);
    EXPECT_EQ(q_.FindColumn("PASS"), 1);
    EXPECT_EQ(q_.GetString("PASS"), "s3cret");
    EXPECT_EQ(q_.GetString("Pass"), "s3cret");
    EXPECT_EQ(q_.Fetch(), CQuery::kNoData);
    q_.CloseStatement();
}

// Names are compared without case, so a and A are the same name and the lookup stops at column 1.
// The third column, value 3, is reachable by number only.
TEST_P(QueryTest, DuplicateColumnNamesFindTheFirst) {
    ASSERT_EQ(q_.Execute("SELECT 1 AS a, 2 AS b, 3 AS A"), 1);
    ASSERT_EQ(q_.Fetch(), CQuery::kSuccess);
    EXPECT_EQ(q_.FindColumn("a"), 1);
    EXPECT_EQ(q_.GetInt("A"), 1);
    EXPECT_EQ(q_.GetInt(3), 3);
    q_.CloseStatement();
}

// The 36-character name is kept as its first 29, ending in "xyz012". A lookup compares with the
// kept name, so the full name finds nothing and the caller must pass the shortened one.
TEST_P(QueryTest, ColumnNamesKeepTwentyNineCharacters) {
    const std::string longName = "abcdefghijklmnopqrstuvwxyz0123456789";  // 36
    ASSERT_EQ(q_.Execute("SELECT 5 AS " + longName), 1);
    ASSERT_EQ(q_.Fetch(), CQuery::kSuccess);
    EXPECT_EQ(q_.ColumnName(1), longName.substr(0, 29));
    EXPECT_EQ(q_.GetInt(longName.substr(0, 29)), 5);
    EXPECT_EQ(q_.FindColumn(longName), -1);
    q_.CloseStatement();
}

TEST_P(QueryTest, LongValueReadsAsItsFirst254Characters) {
    std::string value;
    // The running alphabet makes the place of the cut visible: the last character kept has index
    // 253, and 253 % 26 = 19 is 't'.
    for (int i = 0; i < 300; ++i) value += static_cast<char>('a' + i % 26);
    Insert(value, 1);
    SelectOne();
    EXPECT_EQ(q_.GetString(1), value.substr(0, 254));
    q_.CloseStatement();
}

// "SELECT 1 AS c1, 2 AS c2, ..., n AS cn"
std::string WideSelect(int n) {
    std::string sql = "SELECT ";
    for (int i = 1; i <= n; ++i) sql += (i > 1 ? ", " : "") + std::to_string(i) + " AS c" + std::to_string(i);
    return sql;
}

// Each column's value equals its position, so reading 100 from c100 shows that the last allowed
// column is bound to the right place.
TEST_P(QueryTest, HundredColumnsAreBoundAndHundredOneRefused) {
    ASSERT_EQ(q_.Execute(WideSelect(100)), 1);
    EXPECT_EQ(q_.ColumnCount(), 100);
    ASSERT_EQ(q_.Fetch(), CQuery::kSuccess);
    EXPECT_EQ(q_.GetInt("c100"), 100);
    EXPECT_EQ(q_.GetInt(100), 100);
    q_.CloseStatement();
    EXPECT_TRUE(log_.lines.empty()) << log_.All();

    // Without a notice handler the notice is a console log line.
    EXPECT_EQ(q_.Execute(WideSelect(101)), 0);
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_EQ(log_.lines[0].first, LOG_DATABASE);
    EXPECT_EQ(log_.lines[0].second, "Over max. column\r\n");
    EXPECT_EQ(q_.ColumnCount(), 0);

    // With a handler (the console's box) the handler gets text and caption.
    std::vector<std::string> notices;
    // The lambda refers to the local notices, while q_ lives until the fixture is destroyed.
    // Nothing that raises a notice may run on q_ after this body ends.
    q_.SetNoticeHandler([&](const std::string& text, const std::string& caption) { notices.push_back(caption + "|" + text); });
    EXPECT_EQ(q_.Execute(WideSelect(101)), 0);
    EXPECT_EQ(notices, std::vector<std::string>{"CQuery error|Over max. column"});

    // The refused result leaves no open cursor behind.
    ASSERT_EQ(q_.Execute("SELECT 7 AS seven"), 1);
    ASSERT_EQ(q_.Fetch(), CQuery::kSuccess);
    EXPECT_EQ(q_.GetInt("seven"), 7);
    q_.CloseStatement();
}

TEST_P(QueryTest, RefusedStatementSendsDiagnosticLines) {
    EXPECT_EQ(q_.Execute("SELECT * FROM no_such_table"), 0);
    ASSERT_FALSE(log_.lines.empty());
    // One refusal can carry several diagnostic records, so each line is checked for its form, and
    // the table's name is looked for in all of them together.
    for (const auto& [kind, text] : log_.lines) {
        EXPECT_EQ(kind, LOG_DATABASE);
        EXPECT_EQ(text.rfind("SQLSTATE : ", 0), 0u) << text;
        EXPECT_NE(text.find(", 진단정보 : "), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
    EXPECT_NE(log_.All().find("no_such_table"), std::string::npos) << log_.All();
    // The connection goes on.
    EXPECT_EQ(q_.Execute("INSERT INTO scratch (t) VALUES (?)", {"after"}), 1);
}

// The second connection gets no notify window. The log_ belonging to q_ must stay empty, which
// shows that the target is kept per object.
TEST_P(QueryTest, WithoutTargetDiagnosticsGoToTheTrace) {
    TraceCapture trace;
    CQuery alone;
    ASSERT_EQ(alone.Connect(db_.ConnectionString()), 1);
    EXPECT_EQ(alone.Execute("SELEC nonsense"), 0);
    EXPECT_NE(TraceCapture::Text().find("SQLSTATE : "), std::string::npos);
    EXPECT_TRUE(log_.lines.empty());
}

TEST_P(QueryTest, ExecuteClosesAnOpenResultFirst) {
    Insert("one", 1);
    Insert("two", 2);
    ASSERT_EQ(q_.Execute("SELECT t FROM scratch"), 1);
    ASSERT_EQ(q_.Fetch(), CQuery::kSuccess);
    // The next statement runs although the first result was not read to its end.
    ASSERT_EQ(q_.Execute("SELECT n FROM scratch WHERE t = ?", {"two"}), 1);
    ASSERT_EQ(q_.Fetch(), CQuery::kSuccess);
    EXPECT_EQ(q_.GetInt("n"), 2);
    // Only the row "two" matches, so a second row here would be a leftover of the first result.
    EXPECT_EQ(q_.Fetch(), CQuery::kNoData);
    q_.CloseStatement();
}

// Each value goes through a parameter twice, when stored and when searched for, so finding it
// shows that both ways agree. The empty string must be stored as empty and not as null, because t
// = '' matches no null.
TEST_P(QueryTest, ParametersTravelUnchanged) {
    const char* values[] = {"O'Brien", "50% off_", "x'); DROP TABLE scratch; --", "\"quoted\"", "back\\slash",
                            "홍길동", "?", ""};
    for (const char* v : values) {
        SCOPED_TRACE(v);
        ASSERT_EQ(q_.Execute("DELETE FROM scratch"), 1);
        Insert(v, 3);
        ASSERT_EQ(q_.Execute("SELECT t, n FROM scratch WHERE t = ?", {v}), 1);
        ASSERT_EQ(q_.Fetch(), CQuery::kSuccess);
        EXPECT_EQ(q_.GetString("t"), v);
        EXPECT_EQ(q_.Fetch(), CQuery::kNoData);
        q_.CloseStatement();
    }
    ASSERT_EQ(q_.Execute("SELECT n FROM scratch"), 1);  // the table survived
    q_.CloseStatement();
}

// The limit counts characters, not bytes: each of these syllables takes three bytes in UTF-8, so a
// limit of 2 returns six bytes. A limit above the length returns the whole value.
TEST_P(QueryTest, GetStringCutsWholeCharacters) {
    Insert("가나다라", 1);
    SelectOne();
    EXPECT_EQ(q_.GetString(1, 2), "가나");
    EXPECT_EQ(q_.GetString(1, 10), "가나다라");
    q_.CloseStatement();
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

// Connecting ------------------------------------------------------------------------

TEST(QueryConnect, MissingSQLiteFileIsNotConnected) {
    LogCapture log;
    CQuery q;
    q.SetNotifyWindow(&log);
    EXPECT_EQ(q.Connect("DRIVER={SQLite3};Database=/nonexistent-folder/ZorvCons.db;Timeout=5000;NoCreat=1;"), 0);
    EXPECT_FALSE(q.IsConnected());
    // Without a connection a statement is refused with 0, like any other failure.
    EXPECT_EQ(q.Execute("SELECT 1"), 0);
    EXPECT_NE(log.All().find("SQLSTATE : "), std::string::npos);
}

TEST(QueryConnect, UnknownDriverIsNotConnected) {
    CQuery q;
    EXPECT_EQ(q.Connect("DRIVER={No Such Driver};Database=x;"), 0);
    EXPECT_FALSE(q.IsConnected());
}

// A database that another connection holds locked refuses a statement within a moment,
// whatever busy wait the connection string asks for; the refusal is reported as always,
// and the statement goes through once the lock is gone.
void ExpectALockedDatabaseRefusesWithinTheBound(Engine engine, std::initializer_list<const char*> lock,
                                                std::chrono::seconds bound) {
    TestDatabase db(engine);
    ZORV_REQUIRE(db);
    db.Exec("CREATE TABLE scratch (n INTEGER)");
    CQuery locker;
    ASSERT_EQ(locker.Connect(db.ConnectionString()), 1);
    // The last of these statements must leave a transaction open on locker, since the lock is held
    // until the COMMIT below.
    for (const char* statement : lock) ASSERT_EQ(locker.Execute(statement), 1) << statement;
    LogCapture log;
    CQuery q;
    q.SetNotifyWindow(&log);
    ASSERT_EQ(q.Connect(db.ConnectionString()), 1);
    // The clock starts after Connect, so only the refused statement is measured.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(q.Execute("UPDATE scratch SET n = ?", {1}), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, bound);
    EXPECT_TRUE(q.LastRefusedBusy()) << log.All();
    EXPECT_NE(log.All().find("SQLSTATE : "), std::string::npos);
    ASSERT_EQ(locker.Execute("COMMIT"), 1);
    // The same statement now succeeds although scratch is empty, since an update matching no row
    // counts as done. Success must also clear the busy mark left by the refusal.
    EXPECT_EQ(q.Execute("UPDATE scratch SET n = ?", {1}), 1) << log.All();
    EXPECT_FALSE(q.LastRefusedBusy());
}

TEST(QueryBusy, ALockedSQLiteFileRefusesWithinTheBound) {
    // The connection string asks for Timeout=5000.
    ExpectALockedDatabaseRefusesWithinTheBound(Engine::SQLite, {"BEGIN EXCLUSIVE"}, std::chrono::seconds(2));
}

// On a central server a table that another handler holds locked refuses the statement
// after the one-second query time-out instead of waiting for the lock. The server ends
// the locker by itself after 4 s, so the test ends also without the bound.
TEST(QueryBusy, ALockedPostgreSQLTableRefusesWithinTheBound) {
    // The bound of 3 s lies between the 1 s query time-out and the 4 s after which the server ends
    // the locker, so a pass cannot come from the locker being ended. ACCESS EXCLUSIVE conflicts
    // with every other table lock, including the one UPDATE takes. The COMMIT must arrive before
    // the 4 s are over.
    ExpectALockedDatabaseRefusesWithinTheBound(Engine::PostgreSQL,
                                               {"SET idle_in_transaction_session_timeout = 4000", "BEGIN",
                                                "LOCK TABLE scratch IN ACCESS EXCLUSIVE MODE"},
                                               std::chrono::seconds(3));
}

// For SQLite, a Timeout entry is taken out wherever it stands and Timeout=50 is put at the end,
// with a missing semicolon added first. The driver and the key are recognised in any case and with
// spaces around the key, and a Timeout of 0 is replaced too. A string for another driver comes
// back unchanged.
TEST(QueryBusy, OnlyTheSQLiteBusyWaitIsCut) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"DRIVER={SQLite3};Database=a.db;Timeout=5000;NoCreat=1;", "DRIVER={SQLite3};Database=a.db;NoCreat=1;Timeout=50;"},
        {"DRIVER={SQLite3};Database=a.db", "DRIVER={SQLite3};Database=a.db;Timeout=50;"},
        {"driver={sqlite3}; timeout = 0;Database=a.db;", "driver={sqlite3};Database=a.db;Timeout=50;"},
        {"DRIVER={PostgreSQL Unicode};Server=h;Timeout=5000;", "DRIVER={PostgreSQL Unicode};Server=h;Timeout=5000;"},
    };
    for (const auto& c : cases) EXPECT_EQ(BoundBusyWait(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace records::test
