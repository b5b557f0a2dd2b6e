#pragma once
// The login check behind the login dialog: the built-in administrator of the INI file, or
// a member of the member table. A plain password found in a member row (written by
// another tool) is accepted once and rewritten as a hash at that login.
#include <string>

#include "records/Member.h"

namespace settings {
class IniFile;
}

namespace records {

class CQuery;

inline constexpr const char* kAdminSection = "Administrator";
inline constexpr const char* kAdminIdKey = "ID";
inline constexpr const char* kAdminPasswordKey = "Password";
inline constexpr const char* kDefaultAdminId = "Admin";
inline constexpr const char* kAdminName = "Admin.";
inline constexpr const char* kAdminNumber = "0000";

enum class LoginResult {
    Empty,          // the ID or the password is empty: nothing happens
    LoggedIn,       // member is filled
    UnknownId,      // no member of that ID
    WrongPassword,
    NoDatabase,     // no connection, or the look-up was refused: the program ends
};

// Checks the typed ID (first 29 characters) and password (first 11). Only a successful
// login fills member. The password is compared exactly; no password is logged, and none
// is left in memory by the check (the caller wipes typedPassword).
LoginResult TryLogin(CQuery* query, const settings::IniFile& ini, const std::string& typedId,
                     const std::string& typedPassword, LoggedMember& member);

}  // namespace records
