// Statements per second of the work report recording: the look-up of the day's row
// (statement 7) and the update of its counts (statement 9), on SQLite and, when
// ZORV_TEST_PG names a server (tools/start-postgres.sh), on PostgreSQL.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "records/Query.h"
#include "records/Statements.h"
#include "tools/provision/Provision.h"

namespace {

using namespace records;

// A fresh database with a realistic table: a year of rows for 20 devices, and today's row.
class BenchDatabase {
public:
    // An empty pgBase selects SQLite in a new temporary folder; any other value is the connection
    // string of a PostgreSQL server, where the tables get a schema of their own. Failure is not
    // thrown but left in ok_, which callers must check through Ok().
    explicit BenchDatabase(const std::string& pgBase) {
        if (pgBase.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "zorv-bench-XXXXXX").string();
            folder_ = mkdtemp(pattern.data()) ? pattern : "";
            connection_ = "DRIVER={SQLite3};Database=" + folder_ + "/ZorvCons.db;Timeout=5000;";
            std::string error;
            provision::PrepareDatabaseFile(connection_, error);
        } else {
            pgBase_ = pgBase;
            // The process id keeps benchmarks running at the same time on one server out of each
            // other's tables.
            schema_ = "zb_" + std::to_string(getpid());
            CQuery admin;
            if (admin.Connect(pgBase)) {
                // A schema of the same name can remain from a run that ended without its
                // destructor, so it is dropped first.
                admin.Execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
                admin.Execute("CREATE SCHEMA " + schema_);
            }
            // Unqualified table names now resolve to this schema. The text is appended directly,
            // so pgBase must already end with a semicolon.
            connection_ = pgBase + "ConnSettings={SET search_path TO " + schema_ + "};";
        }
        std::string message;
        // Only Created is accepted: the tables must be new, or the row count would not be the
        // intended one.
        ok_ = query_.Connect(connection_) && provision::CreateSchema(query_, nullptr, message) == provision::Result::Created;
        if (!ok_) return;
        // One transaction for the filling (the drivers run in autocommit mode otherwise).
        query_.Execute("BEGIN");
        // Adds 365 * 20 = 7300 rows. Day 60, for example, becomes month 1 + 60 / 31 = 2 and day 1
        // + 60 % 28 = 5 of 2004. The day stays within 1 to 28, so it exists in every month. The
        // first failed insert ends both loops.
        for (int day = 1; day <= 365 && ok_; ++day) {
            for (int d = 0; d < 20 && ok_; ++d) {
                const WorkReportKey key{"DEV" + std::to_string(d), "project" + std::to_string(d) + ".eprj",
                                        ReportDate(2004 + day / 366, 1 + (day / 31) % 12, 1 + day % 28)};
                ok_ = InsertWorkReport(query_, key, "1A2B3C4D", "Kim", day);
            }
        }
        // This is the row both benchmarks work on. Its device name differs from the DEV0 to DEV19
        // of the filling.
        ok_ = ok_ && InsertWorkReport(query_, Today(), "1A2B3C4D", "Kim", 0);
        // COMMIT is sent even after a failed insert, to end the transaction; the earlier failure
        // still keeps ok_ false.
        ok_ = query_.Execute("COMMIT") && ok_;
    }
    ~BenchDatabase() {
        // The schema is dropped over a second connection while query_ is still connected, so its
        // statement is closed first: one left open could hold locks that DROP SCHEMA waits for.
        query_.CloseStatement();
        if (!schema_.empty()) {
            CQuery admin;
            if (admin.Connect(pgBase_)) admin.Execute("DROP SCHEMA " + schema_ + " CASCADE");
        }
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    static WorkReportKey Today() { return {"AT29C010A", "flash.eprj", "2024/06/30"}; }
    bool Ok() const { return ok_; }
    CQuery& Query() { return query_; }

private:
    std::string folder_, schema_, pgBase_, connection_;
    CQuery query_;
    bool ok_ = false;
};

// One database per engine for the whole run (Google Benchmark calls each function several
// times while it settles the iteration count).
BenchDatabase& Database(const std::string& pg) {
    static std::map<std::string, std::unique_ptr<BenchDatabase>> databases;
    auto& db = databases[pg];
    // A database that could not be set up stays in the map as well, so later calls report it
    // unusable instead of trying again.
    if (!db) db = std::make_unique<BenchDatabase>(pg);
    return *db;
}

void LookupBench(benchmark::State& state, const std::string& pg) {
    BenchDatabase& db = Database(pg);
    if (!db.Ok()) return state.SkipWithError("database not usable");
    WorkReportRow row;
    for (auto _ : state) {
        // A missing row counts as a failure just like a database error, since the constructor has
        // inserted it.
        if (FindWorkReport(db.Query(), BenchDatabase::Today(), row) != records::Lookup::Found)
            return state.SkipWithError("look-up failed");
        benchmark::DoNotOptimize(row.pass);
    }
    state.SetItemsProcessed(state.iterations());
}

void UpdateBench(benchmark::State& state, const std::string& pg) {
    BenchDatabase& db = Database(pg);
    if (!db.Ok()) return state.SkipWithError("database not usable");
    int32_t pass = 0;
    for (auto _ : state) {
        // The counts change on every iteration, so within one call no update writes the values
        // that are already there.
        ++pass;
        if (!UpdateWorkReportCounts(db.Query(), BenchDatabase::Today(), pass, pass, 0, pass))
            return state.SkipWithError("update failed");
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Real time is used because waiting for the disk or the server does not show in this process's
    // CPU time, and the items per second would come out too high.
    benchmark::RegisterBenchmark("WorkReportLookup/SQLite", LookupBench, std::string())->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("WorkReportUpdate/SQLite", UpdateBench, std::string())->Unit(benchmark::kMicrosecond)->UseRealTime();
    const char* pg = getenv("ZORV_TEST_PG");
    // An empty variable is treated like an unset one; passed on, it would select SQLite under the
    // PostgreSQL name.
    if (pg && *pg) {
        benchmark::RegisterBenchmark("WorkReportLookup/PostgreSQL", LookupBench, std::string(pg))->Unit(benchmark::kMicrosecond)->UseRealTime();
        benchmark::RegisterBenchmark("WorkReportUpdate/PostgreSQL", UpdateBench, std::string(pg))->Unit(benchmark::kMicrosecond)->UseRealTime();
    } else {
        std::fprintf(stderr, "PostgreSQL benchmarks skipped: ZORV_TEST_PG is not set (see tools/start-postgres.sh)\n");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
