#include "records/Login.h"

#include "common/Wipe.h"
#include "records/Password.h"
#include "records/Query.h"
#include "records/Statements.h"
#include "settings/IniFile.h"

namespace records {

namespace {

// The INI value may be a hash (about 97 characters) or, for compatibility, a plain value.
constexpr std::size_t kAdminPasswordSize = 128;
constexpr std::size_t kAdminIdSize = 12;  // 11 characters

int8_t LevelOf(int32_t memberClass) {
    if (memberClass > 127) return 127;
    if (memberClass < -128) return -128;
    return static_cast<int8_t>(memberClass);
}

}  // namespace

LoginResult TryLogin(CQuery* query, const settings::IniFile& ini, const std::string& typedId,
                     const std::string& typedPassword, LoggedMember& member) {
    const std::string id = CutChars(typedId, kLoginIdChars);
    // The typed password is only looked at where it is (the caller wipes it): no copy.
    const std::string_view password =
        std::string_view(typedPassword).substr(0, CutLength(typedPassword, kPasswordChars));
    if (id.empty() || password.empty()) return LoginResult::Empty;

    const std::string adminId = ini.GetString(kAdminSection, kAdminIdKey, kDefaultAdminId, kAdminIdSize);
    if (id == adminId) {
        // Not configured reads as empty, which no typed password matches. A hash counts
        // whole; a plain value only with as many characters as the password box holds
        // (the handler's read limit of the key), so a longer one can still be typed.
        std::string expected = ini.GetString(kAdminSection, kAdminPasswordKey, "", kAdminPasswordSize);
        const secret::WipeOnExit wipeExpected(expected);  // a plain value is the password itself
        if (!IsPasswordHash(expected)) expected.resize(CutLength(expected, kPasswordChars));
        if (CheckPassword(expected, password) == PasswordCheck::Mismatch) return LoginResult::WrongPassword;
        member = LoggedMember{id, kAdminNumber, kAdminName, 1};
        return LoginResult::LoggedIn;
    }

    if (!query || !query->IsConnected()) return LoginResult::NoDatabase;
    MemberRow row;
    switch (FindMemberForLogin(*query, id, row)) {
        case Lookup::Failed: return LoginResult::NoDatabase;
        case Lookup::NotFound: return LoginResult::UnknownId;
        case Lookup::Found: break;
    }
    // A null password matches no typed password. A plain one (left by another tool) is
    // the password itself: wiped once compared.
    const PasswordCheck check = row.pass ? CheckPassword(*row.pass, password) : PasswordCheck::Mismatch;
    if (row.pass) secret::Wipe(*row.pass);
    if (check == PasswordCheck::Mismatch) return LoginResult::WrongPassword;
    if (check == PasswordCheck::MatchPlain) {
        // A refused rewrite is logged by the statement; the login stands.
        const std::string hash = HashPassword(password);
        if (!hash.empty()) RewriteMemberPassword(*query, id, hash);
    }
    member = LoggedMember{id, CutChars(row.number.value_or(""), kNumberChars),
                          CutChars(row.name, kWorkerChars), LevelOf(row.memberClass)};
    return LoginResult::LoggedIn;
}

}  // namespace records
