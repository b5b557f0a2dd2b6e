// Passwords and the login check, on both engines.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "ConnectedDatabase.h"
#include "TestDatabase.h"
#include "common/DailyLog.h"
#include "records/Login.h"
#include "records/Password.h"
#include "records/Statements.h"
#include "settings/IniFile.h"

namespace records::test {
namespace {

// Checks hashing and password comparison directly, then runs TryLogin against a real database on
// each engine. The fixture stores three members, with a hashed, a plain and a null password, and
// Try() clears the shared member_ before each attempt, so the fields read afterwards come from the
// last attempt alone. The administrator cases rebuild the settings file before each attempt and
// repeat it without a query object. Tables of named cases hold the expected results, and
// SCOPED_TRACE tells which row failed.
TEST(Password, HashAndCheck) {
    const std::string hash = HashPassword("Abc123");
    ASSERT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_NE(hash.find("Abc123"), 0u);
    EXPECT_NE(HashPassword("Abc123"), hash);  // salted
    EXPECT_TRUE(IsPasswordHash(hash));

    struct Case {
        std::string stored, typed;
        PasswordCheck expected;
    };
    // An empty stored or typed value is a Mismatch even when both are empty, so typing nothing
    // cannot open an account without a password. Plain values are compared by case and full
    // length: "plai" does not match "plain".
    const Case cases[] = {
        {hash, "Abc123", PasswordCheck::Match},
        {hash, "abc123", PasswordCheck::Mismatch},
        {hash, "Abc1234", PasswordCheck::Mismatch},
        {"plain", "plain", PasswordCheck::MatchPlain},
        {"Plain", "plain", PasswordCheck::Mismatch},
        {"plain", "plai", PasswordCheck::Mismatch},
        {"", "x", PasswordCheck::Mismatch},
        {"x", "", PasswordCheck::Mismatch},
        {"", "", PasswordCheck::Mismatch},
        {"$argon2id$broken", "$argon2id$broken", PasswordCheck::MatchPlain},  // not a hash of ours
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored + " / " + c.typed);
        EXPECT_EQ(CheckPassword(c.stored, c.typed), c.expected);
    }
}

// Adds three members and a settings file to the connected database of the base fixture, whose q_,
// db_ and log_ the tests use.
class LoginTest : public ConnectedDatabaseTest {
protected:
    void SetUp() override {
        ConnectedDatabaseTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so the
        // inserts need a check of their own.
        if (!Ready()) return;
        ASSERT_TRUE(InsertMember(q_, MemberRow{"kim", HashPassword("Kim-Pw1"), "Kim Minsu", std::nullopt, 0}));
        ASSERT_TRUE(InsertMember(q_, MemberRow{"old", std::string("Plain9"), "Old Row", std::string("12"), 2}));
        ASSERT_TRUE(InsertMember(q_, MemberRow{"nopass", std::nullopt, "No Pass", std::nullopt, 0}));
    }

    // A null q stands for having no database. The reset matters because member_ outlives an
    // attempt: without it, a failed login could show the fields of an earlier good one.
    LoginResult Try(const std::string& id, const std::string& pw, CQuery* q) {
        member_ = LoggedMember{};
        return TryLogin(q, ini_, id, pw, member_);
    }

    // The base class is constructed first, so db_ already has its folder when this initializer
    // runs.
    settings::IniFile ini_{db_.Folder() + "/ZorvCons.ini"};
    TraceCapture trace_;
    LoggedMember member_;
};

TEST_P(LoginTest, Members) {
    struct Case {
        const char* name;
        std::string id, pw;
        bool withDatabase;
        LoginResult expected;
    };
    // "Kim-Pw1-and-more" cut to 11 characters is "Kim-Pw1-and", still not "Kim-Pw1", so it is
    // refused. The member with a null password is refused as WrongPassword, not as an unknown ID.
    const Case cases[] = {
        {"good", "kim", "Kim-Pw1", true, LoginResult::LoggedIn},
        {"case matters in the password", "kim", "kim-pw1", true, LoginResult::WrongPassword},
        {"case matters in the ID", "KIM", "Kim-Pw1", true, LoginResult::UnknownId},
        {"unknown", "lee", "x", true, LoginResult::UnknownId},
        {"null password matches nothing", "nopass", "NULL", true, LoginResult::WrongPassword},
        {"empty ID", "", "Kim-Pw1", true, LoginResult::Empty},
        {"empty password", "kim", "", true, LoginResult::Empty},
        {"only the first 11 characters count", "kim", "Kim-Pw1-and-more", true, LoginResult::WrongPassword},
        {"no database", "kim", "Kim-Pw1", false, LoginResult::NoDatabase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Try(c.id, c.pw, c.withDatabase ? &q_ : nullptr), c.expected);
        if (c.expected != LoginResult::LoggedIn) {
            EXPECT_EQ(member_.id, "");  // filled only on success
        }
    }
    // The last case of the table ran without a database and left member_ empty, so the login is
    // repeated before its fields are read.
    ASSERT_EQ(Try("kim", "Kim-Pw1", &q_), LoginResult::LoggedIn);
    EXPECT_EQ(member_.id, "kim");
    EXPECT_EQ(member_.name, "Kim Minsu");
    EXPECT_EQ(member_.number, "");  // null m_no
    EXPECT_EQ(member_.level, 0);
    EXPECT_STREQ(LoggedLevelText(member_.level), "Worker");
}

TEST_P(LoginTest, PlainPasswordIsAcceptedOnceAndRewrittenAsHash) {
    // The wrong-case attempt must come first, while the stored value is still plain; after the
    // next line it would be tested against the hash instead.
    ASSERT_EQ(Try("old", "plain9", &q_), LoginResult::WrongPassword);
    ASSERT_EQ(Try("old", "Plain9", &q_), LoginResult::LoggedIn);
    EXPECT_EQ(member_.name, "Old Row");
    EXPECT_EQ(member_.number, "12");
    EXPECT_EQ(member_.level, 2);
    EXPECT_STREQ(LoggedLevelText(member_.level), "Worker");  // the title says Admin. for level 1 only

    // The row is read back from the table, since member_ does not show whether the stored password
    // was rewritten.
    MemberRow row;
    ASSERT_EQ(FindMemberForLogin(q_, "old", row), Lookup::Found);
    ASSERT_TRUE(row.pass);
    EXPECT_TRUE(IsPasswordHash(*row.pass)) << *row.pass;
    EXPECT_EQ(CheckPassword(*row.pass, "Plain9"), PasswordCheck::Match);
    EXPECT_EQ(Try("old", "Plain9", &q_), LoginResult::LoggedIn);  // and logs in by the hash
    EXPECT_EQ(Try("old", *row.pass, &q_), LoginResult::WrongPassword);  // the hash is no password
    // No password went anywhere it could be read.
    EXPECT_EQ((log_.All() + TraceCapture::Text()).find("Plain9"), std::string::npos);
}

// The connection succeeds but the database has no tables, so the member look-up itself fails. That
// must come out as NoDatabase and not as UnknownId, which would blame the user's ID.
TEST_P(LoginTest, RefusedLookUpIsALostDatabase) {
    TestDatabase empty(GetParam(), /*withTables=*/false);
    CQuery q;
    q.SetNotifyWindow(&log_);
    ASSERT_EQ(q.Connect(empty.ConnectionString()), 1);
    EXPECT_EQ(Try("kim", "Kim-Pw1", &q), LoginResult::NoDatabase);
}

TEST_P(LoginTest, Administrator) {
    const std::string hash = HashPassword("Boss!");
    struct Case {
        const char* name;
        const char* configuredId;        // null: key missing
        std::optional<std::string> configuredPassword;
        std::string id, pw;
        LoginResult expected;
    };
    // Typed text is cut to 11 characters before the check: "Kolvar7100-Line2" becomes
    // "Kolvar7100-". A plain configured value is cut the same way and matches, but a hash cannot
    // be cut, so only the hash of "Kolvar7100-" matches.
    const Case cases[] = {
        {"not configured cannot log in", nullptr, std::nullopt, "Admin", "x", LoginResult::WrongPassword},
        {"empty password cannot log in", nullptr, std::string(""), "Admin", "x", LoginResult::WrongPassword},
        {"plain password", nullptr, std::string("Boss!"), "Admin", "Boss!", LoginResult::LoggedIn},
        {"plain, wrong case", nullptr, std::string("Boss!"), "Admin", "boss!", LoginResult::WrongPassword},
        {"hashed password", nullptr, hash, "Admin", "Boss!", LoginResult::LoggedIn},
        {"hashed, wrong", nullptr, hash, "Admin", "Boss", LoginResult::WrongPassword},
        {"the ID is exact", nullptr, std::string("Boss!"), "admin", "Boss!", LoginResult::UnknownId},
        {"configured ID", "chief", std::string("Boss!"), "chief", "Boss!", LoginResult::LoggedIn},
        {"the default ID is then a member ID", "chief", std::string("Boss!"), "Admin", "Boss!", LoginResult::UnknownId},
        // A plain value counts with its first 11 characters, as many as the box takes.
        {"long plain password, as the box holds it", nullptr, std::string("Kolvar7100-Line2"), "Admin",
         "Kolvar7100-", LoginResult::LoggedIn},
        {"long plain password, typed whole", nullptr, std::string("Kolvar7100-Line2"), "Admin", "Kolvar7100-Line2",
         LoginResult::LoggedIn},
        {"long plain password, 11 characters wrong", nullptr, std::string("Kolvar7100-Line2"), "Admin",
         "Kolvar7100x", LoginResult::WrongPassword},
        {"plain password of 11 characters", nullptr, std::string("Kolvar7100-"), "Admin", "Kolvar7100-",
         LoginResult::LoggedIn},
        {"plain password of 10 is not 11", nullptr, std::string("Kolvar7100"), "Admin", "Kolvar7100-",
         LoginResult::WrongPassword},
        // A hash is checked whole against what the box holds.
        {"hash of an 11-character password", nullptr, HashPassword("Kolvar7100-"), "Admin", "Kolvar7100-Line2",
         LoginResult::LoggedIn},
        {"hash of a longer password cannot match", nullptr, HashPassword("Kolvar7100-Line2"), "Admin",
         "Kolvar7100-Line2", LoginResult::WrongPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null configuredId means the key is missing, which holds only if nothing remains of the
        // case before. On the first pass there may be no file to remove, and the result is
        // ignored.
        std::remove(ini_.Path().c_str());
        if (c.configuredId) ini_.WriteString("Administrator", "ID", c.configuredId);
        if (c.configuredPassword) ini_.WriteString("Administrator", "Password", *c.configuredPassword);
        // An ID other than the administrator's goes on to the member table, so its UnknownId
        // becomes NoDatabase when the query is null. The administrator's own results stay the
        // same.
        EXPECT_EQ(Try(c.id, c.pw, &q_), c.expected);
        // Without a database row, and without a database at all.
        EXPECT_EQ(Try(c.id, c.pw, nullptr),
                  c.expected == LoginResult::UnknownId ? LoginResult::NoDatabase : c.expected);
        // member_ now holds the outcome of the second attempt, the one with a null query, so these
        // fields cannot have come from a member row.
        if (c.expected == LoginResult::LoggedIn) {
            EXPECT_EQ(member_.id, c.id);
            EXPECT_EQ(member_.name, "Admin.");
            EXPECT_EQ(member_.number, "0000");
            EXPECT_EQ(member_.level, 1);
            EXPECT_STREQ(LoggedLevelText(member_.level), "Admin.");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LoginTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

}  // namespace
}  // namespace records::test
