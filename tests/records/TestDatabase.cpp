/*
 * Builds a database for one test and takes it away again. The constructor makes a scratch folder,
 * then either a SQLite file in it or a new PostgreSQL schema, and leaves a connection string that
 * leads there. When a step fails, it stores a skip reason, which makes Ready() false. The
 * destructor drops the schema and removes the folder.
 */
#include "TestDatabase.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "records/Query.h"
#include "tools/provision/Provision.h"

namespace records::test {

namespace {

std::atomic<int> g_counter{0};

// mkdtemp replaces the X's in the string itself, so pattern then holds the real path.
std::string MakeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorv-records-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

}  // namespace

std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

TestDatabase::TestDatabase(Engine engine, bool withTables) : engine_(engine), folder_(MakeFolder()) {
    if (engine == Engine::SQLite) {
        const std::string file = folder_ + "/ZorvCons.db";
        connection_ = "DRIVER={SQLite3};Database=" + file + ";Timeout=5000;";
        std::string error;
        if (!provision::PrepareDatabaseFile(connection_, error)) {
            skip_ = "cannot make the SQLite file: " + error;
            return;
        }
        // Added only after the file has been made, since this option keeps the driver from
        // creating one.
        connection_ += "NoCreat=1;";
    } else {
        const char* base = std::getenv("ZORV_TEST_PG");
        if (!base || !*base) {
            skip_ = "PostgreSQL case skipped: ZORV_TEST_PG is not set (see tools/start-postgres.sh)";
            return;
        }
        // The process id separates parallel runs, the counter the databases within one run.
        schema_ = "zt_" + std::to_string(getpid()) + "_" + std::to_string(g_counter++);
        CQuery admin;
        if (!admin.Connect(base) || !admin.Execute("CREATE SCHEMA " + schema_)) {
            ADD_FAILURE() << "ZORV_TEST_PG is set but the server refused the connection or the schema";
            skip_ = "PostgreSQL server not usable";
            // Cleared so that the destructor does not try to drop it.
            schema_.clear();
            return;
        }
        // Appended without a separator, so the variable's value must end with a semicolon.
        connection_ = std::string(base) + "ConnSettings={SET search_path TO " + schema_ + "};";
    }
    if (withTables) {
        CQuery q;
        std::string message;
        if (!q.Connect(connection_) || provision::CreateSchema(q, nullptr, message) != provision::Result::Created) {
            ADD_FAILURE() << "cannot create the tables: " << message;
            skip_ = "no tables";
        }
    }
}

TestDatabase::~TestDatabase() {
    if (!schema_.empty()) {
        CQuery admin;
        if (admin.Connect(std::getenv("ZORV_TEST_PG"))) admin.Execute("DROP SCHEMA " + schema_ + " CASCADE");
    }
    if (!folder_.empty()) {
        std::error_code ec;
        // The error_code form reports failure without throwing, as a destructor needs.
        std::filesystem::remove_all(folder_, ec);
    }
}

void TestDatabase::Exec(const std::string& sql) const {
    CQuery q;
    ASSERT_TRUE(q.Connect(connection_));
    EXPECT_TRUE(q.Execute(sql)) << sql;
}

}  // namespace records::test
