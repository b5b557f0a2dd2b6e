#pragma once
// A PostgreSQL server of the test's own (tools/start-postgres.sh), which the test may stop
// and start again with pg_ctl, as a server lost in the middle of a run: the suite's shared
// server (ZORV_TEST_PG) is not touched. Needs ZORV_SOURCE, the source folder. Ready() is
// false where no server can be started (the test then skips).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace records::test {

inline std::string ShellOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

inline std::string ExportedValue(const std::string& exports, const std::string& name) {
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
            ShellOutput("env -u ZORV_PG_DIR -u ZORV_PG_PORT bash '" ZORV_SOURCE "/tools/start-postgres.sh' 2>/dev/null");
        connection = ExportedValue(exports, "ZORV_TEST_PG");
        dir = ExportedValue(exports, "ZORV_PG_DIR");
        std::ifstream port(dir + "/port");
        port >> port_;
        struct stat st {};
        if (::stat((dir + "/data").c_str(), &st) == 0 && getuid() == 0 && st.st_uid != 0)
            runAs_ = "runuser -u \"$(stat -c %U '" + dir + "/data')\" -- ";
    }
    ~OwnPostgres() {
        if (!dir.empty()) ShellOutput("ZORV_PG_DIR='" + dir + "' bash '" ZORV_SOURCE "/tools/stop-postgres.sh' 2>/dev/null");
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

}  // namespace records::test
