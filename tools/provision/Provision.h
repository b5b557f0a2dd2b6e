#pragma once
// Provisioning of a records database: the two tables member and work_report (with the
// column types, widths and defaults the handler relies on), the device table
// device_record and, optionally, the first administrator member. It refuses a database
// that already holds either of the two tables, except that one holding both but not the
// device table gets the device table alone. The handler itself never creates, alters or
// drops a table.
#include <optional>
#include <string>
#include <vector>

namespace records {
class CQuery;
}

namespace provision {

// The DDL, in order. The same texts run on SQLite and PostgreSQL.
const std::vector<std::string>& SchemaStatements();
// The device table, device_record, and its indexes (also added alone to a database that
// has the two tables but not this one).
const std::vector<std::string>& DeviceTableStatements();

struct FirstAdmin {
    std::string id;        // 1 to 12 characters
    std::string name;      // 1 to 50 characters
    std::string number;    // up to 11 characters
    std::string password;  // 1 to 11 characters (what the login dialog takes); stored hashed
};

// Empty when the values fit the member page's limits, else the reason.
std::string CheckFirstAdmin(const FirstAdmin& admin);

enum class Result { Created, TablesExist, ConnectFailed, Failed, BadInput };

// For an SQLite connection string: makes the folder of its Database file and an empty
// file when missing (an empty file is an empty SQLite database), so that a string with
// NoCreat=1, like the handler's, can be used as it is. Other drivers: nothing to do.
// What is made follows the nearest folder that exists (the workspace): where its group may
// write and others may not, new folders get kSharedFolderMode and the new file
// kSharedDatabaseFileMode, both in that group, so that every operator of the group can use
// the database; elsewhere the file gets kNewDatabaseFileMode and folders follow the umask.
// An existing file or folder is left as it is.
inline constexpr unsigned kNewDatabaseFileMode = 0600;
inline constexpr unsigned kSharedDatabaseFileMode = 0660;
inline constexpr unsigned kSharedFolderMode = 02770;
bool PrepareDatabaseFile(const std::string& connectionString, std::string& error);

// Whether a table of that name can be read.
bool TableExists(records::CQuery& q, const std::string& table);

// Creates both tables on a connected query and adds the administrator when given.
Result CreateSchema(records::CQuery& q, const FirstAdmin* admin, std::string& message);

// Connects, checks and creates. message says what was done or what went wrong.
Result Provision(const std::string& connectionString, const FirstAdmin* admin, std::string& message);

}  // namespace provision
