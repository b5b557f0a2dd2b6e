// The provisioning of a records database, as a library and as the zorv-provision command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TestDatabase.h"
#include "records/Password.h"
#include "records/Query.h"
#include "records/Statements.h"
#include "tools/provision/Provision.h"

namespace records::test {
namespace {

class ProvisionTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override { ZORV_REQUIRE(db_); }
    TestDatabase db_{GetParam(), /*withTables=*/false};
};

TEST_P(ProvisionTest, CreatesBothTablesAndTheAdministratorOnce) {
    const provision::FirstAdmin admin{"boss", "The Boss", "0001", "Boss-Pw1"};
    std::string message;
    ASSERT_EQ(provision::Provision(db_.ConnectionString(), &admin, message), provision::Result::Created) << message;

    CQuery q;
    ASSERT_EQ(q.Connect(db_.ConnectionString()), 1);
    EXPECT_TRUE(provision::TableExists(q, "member"));
    EXPECT_TRUE(provision::TableExists(q, "work_report"));
    EXPECT_TRUE(provision::TableExists(q, "device_record"));
    MemberRow row;
    ASSERT_EQ(FindMemberForLogin(q, "boss", row), Lookup::Found);
    EXPECT_EQ(row.memberClass, 1);
    ASSERT_TRUE(row.pass);
    EXPECT_EQ(CheckPassword(*row.pass, "Boss-Pw1"), PasswordCheck::Match);

    // The count columns default to 0; every limit of the handler fits.
    const WorkReportKey key{std::string(49, 'd'), std::string(259, 'f'), "2024/01/31"};
    ASSERT_TRUE(InsertWorkReport(q, key, "FFFFFFFF", std::string(51, 'w'), 2147483647));
    WorkReportRow report;
    ASSERT_EQ(FindWorkReport(q, key, report), Lookup::Found);
    EXPECT_EQ(report.total + report.pass + report.fail + report.times, 0);
    EXPECT_TRUE(InsertMember(q, MemberRow{std::string(29, 'i'), HashPassword("x"), std::string(50, 'n'),
                                          std::string(11, '1'), 0}));

    // A second run refuses and changes nothing.
    EXPECT_EQ(provision::Provision(db_.ConnectionString(), &admin, message), provision::Result::TablesExist);
    std::vector<MemberRow> members;
    ASSERT_TRUE(ListMembers(q, members));
    EXPECT_EQ(members.size(), 2u);
}

TEST_P(ProvisionTest, RefusesWhenEitherTableExists) {
    db_.Exec("CREATE TABLE work_report (device VARCHAR(49))");
    std::string message;
    EXPECT_EQ(provision::Provision(db_.ConnectionString(), nullptr, message), provision::Result::TablesExist);
    EXPECT_NE(message.find("work_report"), std::string::npos);
    CQuery q;
    ASSERT_EQ(q.Connect(db_.ConnectionString()), 1);
    EXPECT_FALSE(provision::TableExists(q, "member"));
}

TEST_P(ProvisionTest, RefusesAnAdministratorOutsideTheLimits) {
    const provision::FirstAdmin bad[] = {
        {"", "Boss", "", "pw"},
        {"thirteen-char", "Boss", "", "pw"},
        {"boss", "", "", "pw"},
        {"boss", "Boss", "123456789012", "pw"},
        {"boss", "Boss", "", ""},
        {"boss", "Boss", "", "twelve-chars"},  // the login dialog takes 11
    };
    for (const auto& a : bad) {
        SCOPED_TRACE(a.id + "/" + a.name + "/" + a.number + "/" + a.password);
        std::string message;
        EXPECT_EQ(provision::Provision(db_.ConnectionString(), &a, message), provision::Result::BadInput);
    }
    CQuery q;
    ASSERT_EQ(q.Connect(db_.ConnectionString()), 1);
    EXPECT_FALSE(provision::TableExists(q, "member"));  // nothing was created
}

TEST_P(ProvisionTest, MakesTheDeviceTableAndAddsItToAnOlderDatabase) {
    std::string message;
    // A database of before the device table: the two tables alone.
    {
        CQuery q;
        ASSERT_EQ(q.Connect(db_.ConnectionString()), 1);
        for (const std::string& ddl : provision::SchemaStatements()) ASSERT_TRUE(q.Execute(ddl)) << ddl;
        ASSERT_FALSE(provision::TableExists(q, "device_record"));
        ASSERT_TRUE(InsertWorkReport(q, {"KV24C16", "A123.eprj", "2024/05/14"}, "1FE0", "Lee", 0));
    }
    ASSERT_EQ(provision::Provision(db_.ConnectionString(), nullptr, message), provision::Result::Created) << message;
    EXPECT_EQ(message, "added the table device_record; member and work_report were left as they are");
    CQuery q;
    ASSERT_EQ(q.Connect(db_.ConnectionString()), 1);
    EXPECT_TRUE(provision::TableExists(q, "device_record"));
    WorkReportRow row;
    EXPECT_EQ(FindWorkReport(q, {"KV24C16", "A123.eprj", "2024/05/14"}, row), Lookup::Found);
    // Its widths hold what the journal's records carry, and the uid is its key.
    EXPECT_TRUE(q.Execute("INSERT INTO device_record (uid, handler, seq, utc, date1, device, serial, insertion) "
                          "VALUES ('h:1', 'h', 9000000000, '2024-05-14T00:30:10.123Z', '2024/05/14', '" +
                          std::string(49, 'd') + "', '" + std::string(64, 's') + "', 9000000000)"));
    EXPECT_FALSE(q.Execute("INSERT INTO device_record (uid, handler, seq, utc, date1) "
                           "VALUES ('h:1', 'h', 1, '2024-05-14T00:30:10.123Z', '2024/05/14')"));
    // Now all three are there: a further run refuses.
    EXPECT_EQ(provision::Provision(db_.ConnectionString(), nullptr, message), provision::Result::TablesExist);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProvisionTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

// The command itself, as an installer runs it in a new workspace.
TEST(ProvisionCommand, MakesTheDefaultDatabaseOfAWorkspace) {
    TestDatabase scratch(Engine::SQLite, false);
    const std::string ws = scratch.Folder() + "/workspace";
    std::filesystem::create_directories(ws);
    const std::string run = "cd '" + ws + "' && umask 000 && printf 'Boss-Pw1\\n' | '" ZORV_PROVISION "' --admin-id boss --admin-name Boss";
    EXPECT_EQ(std::system((run + " >/dev/null").c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(ws + "/DB/ZorvCons.db"));
    // It holds the members' password hashes: readable by its owner only, also under a
    // lax umask.
    struct stat st {};
    ASSERT_EQ(stat((ws + "/DB/ZorvCons.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(WEXITSTATUS(std::system((run + " 2>/dev/null").c_str())), 4);  // tables exist

    // The handler's own connection string (with NoCreat=1) reaches the new file.
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(ws);
    CQuery q;
    const bool connected = q.Connect("DRIVER={SQLite3};Database=DB/ZorvCons.db;Timeout=5000;NoCreat=1;") == 1;
    MemberRow row;
    const Lookup found = connected ? FindMemberForLogin(q, "boss", row) : Lookup::Failed;
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(connected);
    EXPECT_EQ(found, Lookup::Found);

    EXPECT_EQ(WEXITSTATUS(std::system(("'" ZORV_PROVISION "' --connection 'DRIVER={SQLite3};Database=" + ws +
                                        "/nowhere/x/../../DB/ZorvCons.db;NoCreat=1;' --bogus 2>/dev/null")
                                           .c_str())),
              2);  // a wrong command line, told apart from "tables exist"
}

}  // namespace
}  // namespace records::test

namespace records::test {
namespace {

// An existing database file keeps the mode its owner gave it.
TEST(ProvisionCommand, AnExistingDatabaseFileKeepsItsMode) {
    TestDatabase scratch(Engine::SQLite, false);
    const std::string file = scratch.Folder() + "/kept.db";
    { std::ofstream(file, std::ios::binary); }
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(provision::PrepareDatabaseFile("DRIVER={SQLite3};Database=" + file + ";", error)) << error;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A new database and its folder follow the folder they are made in: a group's workspace
// (its group may write there, others may not) gives both to that group, read and write for
// it, the folder setgid so that SQLite's journal files stay in the group; any other folder
// keeps the file to its owner and the folder to the umask.
TEST(ProvisionCommand, NewFilesFollowTheWorkspace) {
    struct Case {
        const char* name;
        mode_t workspace;
        mode_t premadeDb;  // 0: DB/ is made by the provisioning
        mode_t db, file;
    };
    const Case cases[] = {
        {"private", 0700, 0, 0755, 0600},
        {"readable by all", 0755, 0, 0755, 0600},
        {"a group's", 0770, 0, 02770, 0660},
        {"a group's, setgid (the package's)", 02770, 0, 02770, 0660},
        {"writable by all", 0777, 0, 0755, 0600},
        {"sticky and writable by all (like /tmp)", 01777, 0, 0755, 0600},
        {"a private workspace with a group's DB/", 0755, 02770, 02770, 0660},
    };
    const mode_t umaskBefore = umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase scratch(Engine::SQLite, false);
        const std::string ws = scratch.Folder() + "/workspace";
        ASSERT_EQ(mkdir(ws.c_str(), 0700), 0);
        ASSERT_EQ(chmod(ws.c_str(), c.workspace), 0);
        if (c.premadeDb) {
            ASSERT_EQ(mkdir((ws + "/DB").c_str(), 0700), 0);
            ASSERT_EQ(chmod((ws + "/DB").c_str(), c.premadeDb), 0);
        }
        std::string error;
        ASSERT_TRUE(provision::PrepareDatabaseFile("DRIVER={SQLite3};Database=" + ws + "/DB/ZorvCons.db;", error))
            << error;
        struct stat w {}, db {}, file {};
        ASSERT_EQ(stat(ws.c_str(), &w), 0);
        ASSERT_EQ(stat((ws + "/DB").c_str(), &db), 0);
        ASSERT_EQ(stat((ws + "/DB/ZorvCons.db").c_str(), &file), 0);
        EXPECT_EQ(db.st_mode & 07777, c.db);
        EXPECT_EQ(file.st_mode & 07777, c.file);
        EXPECT_EQ(file.st_gid, w.st_gid);
    }
    umask(umaskBefore);
}

}  // namespace
}  // namespace records::test
