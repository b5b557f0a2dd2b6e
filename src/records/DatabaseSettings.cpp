/*
 * Builds the database connection string from the settings, picks it apart again, and explains in
 * words why an SQLite file cannot be used. SqliteFile() is the gate for the two checks: other
 * drivers give an empty file name, and both then report nothing. DatabaseAccessProblem() walks
 * from the outer folders to the file and its side files, and Refusal() turns the first denied
 * access into a sentence with owner, group and mode. An empty result means that no problem was
 * found to report, not that the database will open.
 */
#include "records/DatabaseSettings.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "settings/IniFile.h"
#include "settings/Keys.h"

namespace records {

// Puts the path in place of each "%s": "Database=%s;" with "/db/a.db" gives "Database=/db/a.db;".
// Other percent signs are copied as they are, and the inserted path is not searched again, so a
// "%s" inside it stays.
std::string FormatConnectionString(const std::string& connectionTemplate, const std::string& path) {
    std::string out;
    for (std::size_t i = 0; i < connectionTemplate.size(); ++i) {
        if (connectionTemplate[i] == '%' && i + 1 < connectionTemplate.size() && connectionTemplate[i + 1] == 's') {
            out += path;
            ++i;
        } else {
            out += connectionTemplate[i];
        }
    }
    return out;
}

std::string ConnectionString(const settings::IniFile& ini) {
    const std::string tmpl = settings::keys::DbConnection.Read(ini);
    const std::string path = settings::keys::DbPath.Read(ini);
    return FormatConnectionString(tmpl, path);
}

// Returns the value of the first part whose key matches without regard to case. Spaces around the
// key are ignored, those in the value are kept, and one enclosing pair of braces is removed:
// "Driver={SQLite3}" gives "SQLite3". A missing keyword and an empty value both give an empty
// text.
std::string ConnectionKeyword(const std::string& connectionString, const std::string& keyword) {
    std::size_t pos = 0;
    while (pos < connectionString.size()) {
        std::size_t end = connectionString.find(';', pos);
        if (end == std::string::npos) end = connectionString.size();
        const std::string part = connectionString.substr(pos, end - pos);
        const std::size_t eq = part.find('=');
        if (eq != std::string::npos) {
            std::string key = part.substr(0, eq);
            while (!key.empty() && key.front() == ' ') key.erase(0, 1);
            while (!key.empty() && key.back() == ' ') key.pop_back();
            if (strcasecmp(key.c_str(), keyword.c_str()) == 0) {
                std::string value = part.substr(eq + 1);
                if (value.size() >= 2 && value.front() == '{' && value.back() == '}')
                    value = value.substr(1, value.size() - 2);
                return value;
            }
        }
        pos = end + 1;
    }
    return {};
}

// Copies the string with the values of pwd and password replaced: "UID=a;PWD={x;y};DSN=z" becomes
// "UID=a;PWD=***;DSN=z". Keys keep their spelling and spacing.
std::string MaskPasswords(const std::string& connectionString) {
    const std::string& s = connectionString;
    std::string out;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t eq = s.find_first_of("=;", pos);
        if (eq == std::string::npos || s[eq] == ';') {  // no value: kept as it is
            const std::size_t end = eq == std::string::npos ? s.size() : eq + 1;
            out.append(s, pos, end - pos);
            pos = end;
            continue;
        }
        std::string key = s.substr(pos, eq - pos);
        while (!key.empty() && key.front() == ' ') key.erase(0, 1);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        // A braced value may hold ';' and runs to its closing brace ("}}" is one brace).
        std::size_t i = eq + 1;
        while (i < s.size() && s[i] == ' ') ++i;
        std::size_t valueEnd = i;
        if (i < s.size() && s[i] == '{') {
            // If the closing brace is missing, j runs to the end and the whole rest counts as the
            // value, so a password is masked to the end of the string.
            std::size_t j = i + 1;
            while (j < s.size()) {
                if (s[j] == '}') {
                    if (j + 1 < s.size() && s[j + 1] == '}') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            valueEnd = j;
        }
        std::size_t end = s.find(';', valueEnd);
        if (end == std::string::npos) end = s.size();
        out.append(s, pos, eq + 1 - pos);
        const bool secret = strcasecmp(key.c_str(), "pwd") == 0 || strcasecmp(key.c_str(), "password") == 0;
        if (secret) out += "***";
        else out.append(s, eq + 1, end - eq - 1);
        // The separator is added only where one stood, so a string without a final ';' does not
        // gain one.
        if (end < s.size()) out += ';';
        pos = end + 1;
    }
    return out;
}

namespace {

// The file of an SQLite connection string; empty for other drivers.
std::string SqliteFile(const std::string& connectionString) {
    std::string driver = ConnectionKeyword(connectionString, "Driver");
    // The cast to unsigned char is needed because tolower() is undefined for negative values,
    // which bytes above 127 can be as plain char.
    for (char& c : driver) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (driver.find("sqlite") == std::string::npos) return {};
    return ConnectionKeyword(connectionString, "Database");
}

std::string UserName(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    // found->pw_name points into buffer, so it is copied into the returned string before the
    // buffer goes. An account without an entry is shown by its number.
    if (getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
    return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    std::vector<char> buffer(16384);
    group gr{};
    group* found = nullptr;
    if (getgrgid_r(gid, &gr, buffer.data(), buffer.size(), &found) == 0 && found) return found->gr_name;
    return std::to_string(gid);
}

// Whether the account is listed in the group gid while this process does not have it: a
// member added after this session began ("effective at the next login").
bool GroupNotYetInSession(gid_t gid) {
    // Checked apart from the list below, because getgroups() need not include the effective group.
    if (getegid() == gid) return false;
    const int n = getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(n, 0)));
    if (n > 0 && getgroups(n, groups.data()) == n &&
        std::find(groups.begin(), groups.end(), gid) != groups.end())
        return false;
    std::vector<char> buffer(16384);
    group gr{};
    group* found = nullptr;
    if (getgrgid_r(gid, &gr, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
    const std::string me = UserName(geteuid());
    for (char** m = found->gr_mem; m && *m; ++m)
        if (me == *m) return true;
    return false;
}

// "permission denied on the folder DB (owner opa, group zorv, mode 2750): the account opb
// needs to write in it", or empty when access(2) grants what is needed (or the path is not
// there: then the driver's own message says it).
std::string Refusal(const std::string& path, const char* what, int need, const char* needText) {
    // AT_EACCESS tests with the effective ids, which are the ones opening a file uses; plain
    // access() would test the real ones.
    if (faccessat(AT_FDCWD, path.c_str(), need, AT_EACCESS) == 0) return {};
    // Saved at once, since stat() and the name lookups below may change errno.
    const int error = errno;
    if (error != EACCES && error != EPERM && error != EROFS) return {};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    if (error == EROFS) return std::string("the ") + what + " " + path + " is on a read-only file system";
    char mode[8];
    // The mask keeps the set-id and sticky bits, so a folder can show as "2750".
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    std::string text = std::string("permission denied on the ") + what + " " + path + " (owner " +
                       UserName(st.st_uid) + ", group " + GroupName(st.st_gid) + ", mode " + mode +
                       "): the account " + UserName(geteuid()) + " needs to " + needText;
    // The group would grant it, but this login does not carry the group yet.
    const unsigned groupBits = (st.st_mode >> 3) & 7u;
    // Puts the need in the same bit order as the mode. For mode 2750 groupBits is 5: entering
    // needs 1 and is covered, while writing and entering needs 3, and 5 & 3 is only 1, so no hint
    // about the group is added.
    const unsigned needBits = (need & R_OK ? 4u : 0u) | (need & W_OK ? 2u : 0u) | (need & X_OK ? 1u : 0u);
    if ((groupBits & needBits) == needBits && GroupNotYetInSession(st.st_gid))
        text += "; it is a member of the group " + GroupName(st.st_gid) +
                ", which takes effect at its next login";
    return text;
}

}  // namespace

// Outer folders come first, because one that cannot be entered hides everything below it. The
// first refusal found is returned, so a second may appear once that is solved.
std::string DatabaseAccessProblem(const std::string& connectionString) {
    const std::string file = SqliteFile(connectionString);
    if (file.empty()) return {};
    namespace fs = std::filesystem;
    const fs::path path(file);
    // The folders on the way: from the root for an absolute path, else from the working
    // directory (the workspace).
    fs::path prefix;
    // Stops before the last element, the file itself. For "/data/db/x.db" it tests "/data" and
    // "/data/db"; the root only goes into the prefix.
    for (auto it = path.begin(); it != path.end() && std::next(it) != path.end(); ++it) {
        prefix /= *it;
        if (*it == path.root_directory() || *it == path.root_name()) continue;
        std::string why = Refusal(prefix.string(), "folder", X_OK, "enter it");
        if (!why.empty()) return why;
    }
    std::error_code ec;
    // A file that is not there is no access problem; MissingDatabaseFile() reports that case.
    if (!fs::exists(path, ec)) return {};
    std::string why = Refusal(file, "database file", R_OK | W_OK, "read and write it");
    if (!why.empty()) return why;
    // A bare file name has no parent path, so the working directory is tested as ".".
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
    why = Refusal(folder, "folder", W_OK | X_OK, "write in it (SQLite makes the database's journal there)");
    if (!why.empty()) return why;
    // Side files left by an earlier session may belong to another account even when the database
    // itself is writable. Those that do not exist are skipped.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::string journal = file + suffix;
        if (!fs::exists(journal, ec)) continue;
        why = Refusal(journal, "journal file", R_OK | W_OK, "read and write it");
        if (!why.empty()) return why;
    }
    return {};
}

std::string MissingDatabaseFile(const std::string& connectionString) {
    const std::string file = SqliteFile(connectionString);
    // exists() clears ec when the file is simply absent and sets it when the lookup fails, so ec
    // must be read after the call, as the condition's order ensures.
    std::error_code ec;
    // A file that cannot be looked at (a folder on the way refuses) is not known to be missing.
    if (file.empty() || std::filesystem::exists(file, ec) || ec) return {};
    return file;
}

}  // namespace records
