// A small client of the records database for the tests that run it under other accounts:
//
//   records_db_probe CONNECTION STATEMENT...
//
// Connects through CQuery (a relative SQLite path is taken from the working directory), runs
// the statements in order and prints each result row, its values joined by '|'. The word
// "hold" in place of a statement prints "holding" and keeps the connection open until
// standard input ends, so that a test can act while this account holds the database.
// Exit codes: 0 done; 1 a statement refused (the driver's diagnostics on stderr); 3 no
// connection.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/Trace.h"
#include "records/Query.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: records_db_probe CONNECTION STATEMENT...\n", stderr);
        return 2;
    }
    platform::TraceOpen("stderr");  // the diagnostic lines of a refused statement
    records::CQuery q;
    if (!q.Connect(argv[1])) {
        std::fputs("connect failed\n", stderr);
        return 3;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string sql = argv[i];
        if (sql == "hold") {
            std::printf("holding\n");
            std::fflush(stdout);
            char buffer[64];
            while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
            }
            continue;
        }
        if (!q.Execute(sql)) {
            std::fprintf(stderr, "refused: %s\n", sql.c_str());
            return 1;
        }
        while (q.ColumnCount() > 0) {
            const records::CQuery::Return r = q.Fetch();
            if (r != records::CQuery::kSuccess && r != records::CQuery::kSuccessWithInfo) break;
            std::string line;
            for (int c = 1; c <= q.ColumnCount(); ++c) line += (c > 1 ? "|" : "") + q.GetString(c);
            std::printf("%s\n", line.c_str());
        }
        q.CloseStatement();
    }
    return 0;
}
