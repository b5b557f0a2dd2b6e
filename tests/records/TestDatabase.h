#pragma once
// A fresh records database for one test, on SQLite (always) or on the PostgreSQL server
// named by ZORV_TEST_PG (tools/start-postgres.sh), each in a place of its own: a new
// folder with a new file, or a new schema that is dropped afterwards.
#include <gtest/gtest.h>

#include <string>

namespace records::test {

enum class Engine { SQLite, PostgreSQL };

std::string EngineName(const ::testing::TestParamInfo<Engine>& info);

class TestDatabase {
public:
    // withTables: the two tables as the provisioning command makes them.
    explicit TestDatabase(Engine engine, bool withTables = true);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    bool Ready() const { return skip_.empty(); }
    const std::string& SkipReason() const { return skip_; }
    const std::string& ConnectionString() const { return connection_; }
    // A scratch folder of the test (the SQLite file lives there; data logs may too).
    const std::string& Folder() const { return folder_; }

    // Runs a set-up statement on a connection of its own; fails the test when refused.
    void Exec(const std::string& sql) const;

private:
    Engine engine_;
    std::string skip_;
    std::string connection_;
    std::string folder_;
    std::string schema_;
};

}  // namespace records::test

// Skips the test (with the reason) when its engine is not available.
#define ZORV_REQUIRE(db)                                   \
    do {                                                   \
        if (!(db).Ready()) GTEST_SKIP() << (db).SkipReason(); \
    } while (0)
