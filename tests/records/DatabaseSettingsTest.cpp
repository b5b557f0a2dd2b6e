// The connection string as messages show it: every password value masked, the rest kept.
#include <gtest/gtest.h>

#include "records/DatabaseSettings.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// A connection string and the form of it that messages may show.
struct MaskCase {
    const char* in;
    const char* out;
};

class MaskPasswords : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskPasswords, HidesEveryPasswordValue) { EXPECT_EQ(records::MaskPasswords(GetParam().in), GetParam().out); }

// The harder cases: in "{se;cr}}et}" the semicolon belongs to the braced value and "}}" stands for
// one brace, so the mask must reach to the closing brace. Keys keep their case and blanks, an
// empty password is masked like any other, and "pwd" as a value is left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaskPasswords,
    ::testing::Values(
        MaskCase{"DRIVER={SQLite3};Database=DB/ZorvCons.db;Timeout=5000;NoCreat=1;",
                 "DRIVER={SQLite3};Database=DB/ZorvCons.db;Timeout=5000;NoCreat=1;"},
        MaskCase{"DRIVER={PostgreSQL Unicode};Server=db;Uid=handler;Pwd=s3cret;",
                 "DRIVER={PostgreSQL Unicode};Server=db;Uid=handler;Pwd=***;"},
        MaskCase{"Server=db;PWD=s3cret", "Server=db;PWD=***"},
        MaskCase{"Server=db; password = s3cret ;Port=5432", "Server=db; password =***;Port=5432"},
        MaskCase{"PASSWORD=a;pwd=b;Uid=u", "PASSWORD=***;pwd=***;Uid=u"},
        MaskCase{"Pwd={se;cr}}et};Uid=u;", "Pwd=***;Uid=u;"},
        MaskCase{"Pwd=;Uid=u", "Pwd=***;Uid=u"},
        MaskCase{"Uid=pwd;Database=password", "Uid=pwd;Database=password"},
        MaskCase{"NoValue;Pwd=x", "NoValue;Pwd=***"}, MaskCase{"", ""}));

// An unprovisioned workspace is told from a configured one by its SQLite file only.
TEST(MissingDatabaseFile, NamesAnAbsentSQLiteFileOnly) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("zorv-missing-db-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string present = (dir / "there.db").string();
    // An empty file is enough, since only its existence is asked for.
    std::ofstream(present) << "";
    // Here even the DB folder is missing, as in a workspace that was never set up.
    const std::string absent = (dir / "DB" / "ZorvCons.db").string();
    struct Case {
        std::string connection, missing;
    } cases[] = {
        {"DRIVER={SQLite3};Database=" + absent + ";Timeout=5000;NoCreat=1;", absent},
        {"driver={sqlite3 odbc driver};DATABASE={" + absent + "};", absent},
        {"DRIVER={SQLite3};Database=" + present + ";NoCreat=1;", ""},
        {"DRIVER={PostgreSQL Unicode};Server=127.0.0.1;Database=zorv;Uid=op;", ""},
        {"DRIVER={SQLite3};NoCreat=1;", ""},
    };
    // An empty result means nothing is missing, which also holds for a server database and for a
    // string that names no file. EXPECT lets the loop run on to the clean-up after a failure.
    for (const Case& c : cases) EXPECT_EQ(records::MissingDatabaseFile(c.connection), c.missing) << c.connection;
    fs::remove_all(dir);
}

}  // namespace
