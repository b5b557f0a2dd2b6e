#pragma once
// Where the records database is: the ODBC connection string of the INI file.
//
//   [DATABASE]
//   Connection=DRIVER={SQLite3};Database=%s;Timeout=5000;NoCreat=1;
//   Path=DB/ZorvCons.db
//
// `%s` in Connection stands for Path (relative to the working directory, the workspace).
// A PostgreSQL server is reached by a string without `%s`, for example
// "DRIVER={PostgreSQL Unicode};Server=db.local;Port=5432;Database=zorv;Uid=handler;Pwd=...;"
// (or without Pwd, with the password in the libpq password file of the account).
// NoCreat=1 keeps the SQLite driver from making an empty file where the database is missing,
// so a missing database is reported at start-up instead of failing at the first statement.
#include <string>

namespace settings {
class IniFile;
}

namespace records {

// The keys are settings::keys::DbConnection and settings::keys::DbPath.

// Replaces every "%s" of the template by the database path.
std::string FormatConnectionString(const std::string& connectionTemplate, const std::string& path);

// The connection string the console uses: [DATABASE] Connection with Path put in.
std::string ConnectionString(const settings::IniFile& ini);

// The value of one keyword of a connection string ("Database", "Driver"), ignoring case;
// empty when absent. Braces around the value are kept off.
std::string ConnectionKeyword(const std::string& connectionString, const std::string& keyword);

// The connection string with the value of every password keyword (Pwd, Password, in any
// case; a braced value whole) replaced by "***", for messages and logs.
std::string MaskPasswords(const std::string& connectionString);

// The SQLite file that the connection string names when it is not there (a workspace that
// was never provisioned); empty for a file that exists, one behind a folder that refuses to
// be entered, and for every other driver.
std::string MissingDatabaseFile(const std::string& connectionString);

// Why this account may not use the SQLite database that the connection string names, when a
// permission is the reason: the folder or file refused ("permission denied on ..."), its
// owner, group and mode, what the account needs of it, and a hint when the account is a
// member of that group that this login session does not have yet. Checks the folders on the
// way, the file (read and write), its folder (write: SQLite makes its journal there) and the
// journal files it left. Empty when nothing is refused, for a missing file (see
// MissingDatabaseFile) and for every other driver.
std::string DatabaseAccessProblem(const std::string& connectionString);

}  // namespace records
