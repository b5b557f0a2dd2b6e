// A handler of a fleet reaches the central PostgreSQL server with a [DATABASE] Connection
// that holds no password: psqlODBC hands the connection to libpq, which takes the password
// from the account's password file (~/.pgpass, or the file PGPASSFILE names), and only from
// a file that nobody but its owner may read. Runs against the server of ZORV_TEST_PG.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "records/DatabaseSettings.h"
#include "records/Query.h"

namespace fs = std::filesystem;

namespace {

// The server's connection string with its Pwd taken out, and the parts of a password line.
struct Server {
    std::string withoutPassword, host, port, database, user, password;
};

std::optional<Server> TestServer() {
    const char* base = std::getenv("ZORV_TEST_PG");
    if (!base || !*base) return std::nullopt;
    Server s;
    s.host = records::ConnectionKeyword(base, "Server");
    s.port = records::ConnectionKeyword(base, "Port");
    s.database = records::ConnectionKeyword(base, "Database");
    s.user = records::ConnectionKeyword(base, "Uid");
    s.password = records::ConnectionKeyword(base, "Pwd");
    s.withoutPassword = "DRIVER={PostgreSQL Unicode};Server=" + s.host + ";Port=" + s.port + ";Database=" + s.database +
                        ";Uid=" + s.user + ";";
    return s;
}

// Sets an environment variable for the test's time and puts the old value back.
class EnvVar {
public:
    EnvVar(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~EnvVar() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct FileCase {
    const char* name;
    bool rightPassword;
    bool wildcards;  // "*:*:*:user:password"
    mode_t mode;
    bool connects;
};

class PasswordFile : public ::testing::TestWithParam<FileCase> {
protected:
    void SetUp() override {
        server_ = TestServer();
        if (!server_) GTEST_SKIP() << "PostgreSQL case skipped: ZORV_TEST_PG is not set (see tools/start-postgres.sh)";
        dir_ = fs::temp_directory_path() / ("zorv-pgpass-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    fs::path Write(const std::string& name, const FileCase& c) {
        const fs::path file = dir_ / name;
        const Server& s = *server_;
        std::ofstream(file) << (c.wildcards ? "*:*:*:" + s.user : s.host + ":" + s.port + ":" + s.database + ":" + s.user)
                            << ":" << (c.rightPassword ? s.password : s.password + "x") << "\n";
        chmod(file.c_str(), c.mode);
        return file;
    }
    int Connect() {
        records::CQuery q;
        return q.Connect(server_->withoutPassword);
    }

    std::optional<Server> server_;
    fs::path dir_;
};

TEST_P(PasswordFile, NamedByPGPASSFILE) {
    const fs::path file = Write("pgpass", GetParam());
    EnvVar pgpass("PGPASSFILE", file.string());
    EnvVar password("PGPASSWORD", std::nullopt);
    EXPECT_EQ(Connect(), GetParam().connects ? 1 : 0);
}

TEST_P(PasswordFile, InTheAccountsHomeFolder) {
    const fs::path home = dir_ / "home";
    fs::create_directories(home);
    Write("home/.pgpass", GetParam());
    EnvVar pgpass("PGPASSFILE", std::nullopt);
    EnvVar password("PGPASSWORD", std::nullopt);
    EnvVar homeVar("HOME", home.string());
    EXPECT_EQ(Connect(), GetParam().connects ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PasswordFile,
    ::testing::Values(FileCase{"RightPasswordOwnerOnly", true, false, 0600, true},
                      FileCase{"WildcardLine", true, true, 0600, true},
                      FileCase{"WrongPassword", false, false, 0600, false},
                      FileCase{"ReadableByTheGroup", true, false, 0640, false},
                      FileCase{"ReadableByAll", true, false, 0644, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a password file the string without Pwd is refused: the file is what lets it in.
TEST(PasswordFileMissing, TheConnectionIsRefused) {
    const std::optional<Server> server = TestServer();
    if (!server) GTEST_SKIP() << "PostgreSQL case skipped: ZORV_TEST_PG is not set";
    EnvVar pgpass("PGPASSFILE", (fs::temp_directory_path() / "zorv-no-such-pgpass").string());
    EnvVar password("PGPASSWORD", std::nullopt);
    records::CQuery q;
    EXPECT_EQ(q.Connect(server->withoutPassword), 0);
}

}  // namespace
