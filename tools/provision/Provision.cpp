#include "tools/provision/Provision.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "records/DatabaseSettings.h"
#include "records/Member.h"
#include "records/Password.h"
#include "records/DeviceTable.h"
#include "records/Query.h"
#include "records/Statements.h"

namespace provision {

namespace {

std::size_t CharCount(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool IsSqlite(const std::string& connectionString) {
    std::string driver = records::ConnectionKeyword(connectionString, "Driver");
    std::transform(driver.begin(), driver.end(), driver.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return driver.find("sqlite") != std::string::npos;
}

}  // namespace

const std::vector<std::string>& SchemaStatements() {
    // Text widths are those the handler keeps, except "pass": it holds an Argon2id hash
    // (about 97 characters), so it is 128 wide. m_no may be null.
    static const std::vector<std::string> statements{
        "CREATE TABLE member ("
        "id VARCHAR(29) NOT NULL, "
        "\"pass\" VARCHAR(128), "
        "name VARCHAR(51), "
        "m_no VARCHAR(11), "
        "\"class\" INTEGER DEFAULT 0)",
        "CREATE TABLE work_report ("
        "device VARCHAR(49), "
        "eprj_file VARCHAR(259), "
        "file_chksum VARCHAR(8), "
        "total INTEGER DEFAULT 0, "
        "\"pass\" INTEGER DEFAULT 0, "
        "fail INTEGER DEFAULT 0, "
        "worker VARCHAR(51), "
        "date1 VARCHAR(10), "
        "\"begin\" INTEGER, "
        "\"end\" INTEGER, "
        "times INTEGER DEFAULT 0)",
        // The console looks rows up by these three values many times a day.
        "CREATE INDEX work_report_key ON work_report (device, eprj_file, date1)",
    };
    return statements;
}

const std::vector<std::string>& DeviceTableStatements() {
    // One row per device, forwarded from each handler's device journal; uid (the handler's
    // name and the record's number) is the key that keeps a record sent twice out. utc is
    // ISO 8601 in UTC with milliseconds ("2026-12-19T16:30:28.123Z"): as text it orders by
    // time on both engines, so one index serves ranges of time. date1 is the local day of
    // the work report row the device counted in, in the work report's own form.
    static const std::vector<std::string> statements{
        "CREATE TABLE device_record ("
        "uid VARCHAR(80) NOT NULL PRIMARY KEY, "
        "handler VARCHAR(64) NOT NULL, "
        "seq BIGINT NOT NULL, "
        "utc VARCHAR(24) NOT NULL, "
        "date1 VARCHAR(10) NOT NULL, "
        "member VARCHAR(29), "
        "project VARCHAR(49), "
        "eprj_file VARCHAR(259), "
        "file VARCHAR(259), "
        "device VARCHAR(49), "
        "file_chksum VARCHAR(8), "
        "serial VARCHAR(64), "
        "operation VARCHAR(16), "
        "result VARCHAR(8), "
        "result_text VARCHAR(254), "
        "insertion BIGINT, "
        "tube INTEGER, "
        "tube_position INTEGER, "
        "cycle_ms BIGINT, queue_ms BIGINT, feed_ms BIGINT, program_ms BIGINT, egress_ms BIGINT, sort_ms BIGINT, "
        "alarm VARCHAR(254))",
        // The devices behind a work report row (the browser), by day, by project, by
        // serial number.
        "CREATE INDEX device_record_row ON device_record (device, eprj_file, date1)",
        "CREATE INDEX device_record_date ON device_record (date1, utc)",
        "CREATE INDEX device_record_project ON device_record (project, date1)",
        "CREATE INDEX device_record_serial ON device_record (serial)",
    };
    return statements;
}

std::string CheckFirstAdmin(const FirstAdmin& a) {
    if (a.id.empty() || CharCount(a.id) > records::kMemberIdChars) return "the ID must have 1 to 12 characters";
    if (a.name.empty() || CharCount(a.name) > records::kNameChars) return "the name must have 1 to 50 characters";
    if (CharCount(a.number) > records::kNumberChars) return "the number may have at most 11 characters";
    if (a.password.empty() || CharCount(a.password) > records::kPasswordChars)
        return "the password must have 1 to 11 characters (what the login dialog takes)";
    return {};
}

namespace {

// How the folder that receives the database is shared: a folder of a group (its group may
// write there, everybody else may not) hands its group, with read and write, to what is made
// in it; any other folder keeps the file to its owner.
struct Sharing {
    bool group = false;
    gid_t gid = 0;
};

Sharing SharingOf(const std::filesystem::path& folder) {
    struct stat st {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return {(st.st_mode & S_IWGRP) != 0 && (st.st_mode & S_IWOTH) == 0, st.st_gid};
}

std::string Reason(const std::string& what, const std::string& path) {
    return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

// Makes one folder. In a group's workspace it is the group's too, setgid so that the files
// SQLite makes there later (its journal, WAL and shared-memory files) stay in that group,
// whoever makes them; otherwise it follows the umask as before.
bool MakeFolder(const std::filesystem::path& dir, const Sharing& sharing, std::string& error) {
    if (::mkdir(dir.c_str(), sharing.group ? 0700 : 0777) != 0) {
        if (errno == EEXIST && std::filesystem::is_directory(dir)) return true;
        error = Reason("make the folder", dir.string());
        return false;
    }
    if (!sharing.group) return true;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || (st.st_gid != sharing.gid && ::chown(dir.c_str(), -1, sharing.gid) != 0)) {
        error = Reason("give the workspace's group to the folder", dir.string());
        return false;
    }
    if (::chmod(dir.c_str(), kSharedFolderMode) != 0) {
        error = Reason("set the mode of the folder", dir.string());
        return false;
    }
    return true;
}

}  // namespace

bool PrepareDatabaseFile(const std::string& connectionString, std::string& error) {
    if (!IsSqlite(connectionString)) return true;
    const std::string database = records::ConnectionKeyword(connectionString, "Database");
    if (database.empty()) {
        error = "the SQLite connection string names no Database";
        return false;
    }
    namespace fs = std::filesystem;
    const fs::path file(database);
    std::error_code ec;
    // The folders to make, and the nearest one that exists, which the new ones follow.
    std::vector<fs::path> missing;
    fs::path existing = file.parent_path();
    while (!existing.empty() && !fs::exists(existing, ec)) {
        missing.push_back(existing);
        existing = existing.parent_path();
    }
    const Sharing sharing = SharingOf(existing);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (!MakeFolder(*it, sharing, error)) return false;
    if (fs::exists(file, ec)) return true;  // an existing file keeps its mode and group
    if (ec) {
        const std::string why = records::DatabaseAccessProblem(connectionString);
        error = "cannot reach " + database + ": " + (why.empty() ? ec.message() : why);
        return false;
    }

    // The file holds the members' password hashes: its owner alone reads it, or the
    // workspace's group (the operators of a line PC). SQLite gives its journal files the
    // database file's mode.
    const mode_t mode = sharing.group ? kSharedDatabaseFileMode : kNewDatabaseFileMode;
    const int fd = ::open(database.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        error = Reason("create", database);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && sharing.group && st.st_gid != sharing.gid) ok = ::fchown(fd, -1, sharing.gid) == 0;
    if (ok) ok = ::fchmod(fd, mode) == 0;
    if (!ok) {
        error = Reason("set the mode and group of", database);
        ::close(fd);
        ::unlink(database.c_str());
        return false;
    }
    ::close(fd);
    return true;
}

bool TableExists(records::CQuery& q, const std::string& table) {
    // Table names are fixed words of this program, never outside input.
    const bool readable = q.Execute("SELECT * FROM " + table + " WHERE 1 = 0") == 1;
    q.CloseStatement();
    return readable;
}

Result CreateSchema(records::CQuery& q, const FirstAdmin* admin, std::string& message) {
    if (admin) {
        const std::string why = CheckFirstAdmin(*admin);
        if (!why.empty()) {
            message = "administrator refused: " + why;
            return Result::BadInput;
        }
    }
    const bool member = TableExists(q, "member"), report = TableExists(q, "work_report");
    if (member && report && !TableExists(q, records::kDeviceTable)) {
        // A database made before the device table: that table is added, the others are
        // left as they are.
        for (const std::string& ddl : DeviceTableStatements()) {
            if (!q.Execute(ddl)) {
                message = "refused: " + ddl;
                return Result::Failed;
            }
        }
        message = "added the table device_record; member and work_report were left as they are";
        return Result::Created;
    }
    for (const char* table : {"member", "work_report"}) {
        if (table == std::string("member") ? member : report) {
            message = std::string("the table ") + table + " exists already; nothing was changed";
            return Result::TablesExist;
        }
    }
    for (const auto* list : {&SchemaStatements(), &DeviceTableStatements()}) {
        for (const std::string& ddl : *list) {
            if (!q.Execute(ddl)) {
                message = "refused: " + ddl;
                return Result::Failed;
            }
        }
    }
    message = "created the tables member, work_report and device_record";
    if (admin) {
        records::MemberRow row;
        row.id = admin->id;
        row.pass = records::HashPassword(admin->password);
        row.name = admin->name;
        row.number = admin->number;
        row.memberClass = 1;
        if (row.pass->empty() || !records::InsertMember(q, row)) {
            message += "; the administrator could not be added";
            return Result::Failed;
        }
        message += " and the administrator " + admin->id;
    }
    return Result::Created;
}

Result Provision(const std::string& connectionString, const FirstAdmin* admin, std::string& message) {
    if (!PrepareDatabaseFile(connectionString, message)) return Result::Failed;
    records::CQuery q;
    if (!q.Connect(connectionString)) {
        message = "cannot connect to the database";
        const std::string why = records::DatabaseAccessProblem(connectionString);
        if (!why.empty()) message += ": " + why;
        return Result::ConnectFailed;
    }
    return CreateSchema(q, admin, message);
}

}  // namespace provision
