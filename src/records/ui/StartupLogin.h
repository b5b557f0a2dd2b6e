#pragma once
// The console's database and login steps at window creation: connect the one CQuery,
// then run the login dialog. A cancelled login asks the caller to end the process (Exit),
// a database that cannot be connected or read to end it as a failure (Failed); nothing
// else to release: the query is destroyed here.
#include <memory>
#include <string>

#include "records/Member.h"

class QWidget;

namespace platform {
class MessageTarget;
}

namespace records {
class CQuery;
}

namespace records::ui {

enum class StartupResult { Proceed, Exit, Failed };

// Creates query, gives it notify as the target of its diagnostic lines (the console),
// connects with connectionString (records::ConnectionString) and runs the login dialog
// modally on member, with [Administrator] from the handler's INI file. On a failed
// connection the "DATABASE CONNECT ERROR" box owned by owner comes first; when a permission
// refused the SQLite file or a folder, the box also says which, and whose it is. After OK
// the statement is closed and the query stays connected for the rest of the program. On
// Failed, failure (when given) says in one line what failed: the connection string with
// its passwords masked, the driver's first message and the refused permission.
StartupResult ConnectAndLogin(QWidget* owner, std::unique_ptr<CQuery>& query, LoggedMember& member,
                              const std::string& connectionString, platform::MessageTarget* notify = nullptr,
                              std::string* failure = nullptr);

}  // namespace records::ui
