// The repository keeps no secret: no key file (the remote link's remote.key, TLS or SSH
// keys) and no file that holds a password (a configuration file with a password value or
// a connection string with Pwd=, libpq's password file). Checked on what git tracks in the
// source tree; skipped when the tree is no git checkout (a source package).
//
// Texts may speak of passwords (the docs, the tests, the code): only configuration files
// and key files count. A test fixture with a deliberately fake password is allowed only
// through kAllowed below, with its reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Allowed {
    const char* path;    // as git names it, from the top of the tree
    const char* reason;  // why the password in it is no secret
};

// Fixtures with fake passwords that the check lets pass. Keep it short: each entry says why.
const std::vector<Allowed> kAllowed = {};

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view Trimmed(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Why a file of that name is a key or a password file, or empty.
std::string KeyFileName(const std::string& path) {
    const std::string name = Lower(fs::path(path).filename().string());
    static const std::set<std::string> names = {"remote.key", "id_rsa",   "id_dsa",           "id_ecdsa",
                                                "id_ed25519", ".pgpass",  "pgpass.conf",      ".netrc",
                                                ".git-credentials"};
    if (names.count(name)) return "a key or password file by its name";
    static const std::set<std::string> extensions = {".key", ".pem", ".p12", ".pfx", ".jks", ".keystore", ".ppk", ".kdbx"};
    if (extensions.count(fs::path(name).extension().string())) return "a key file by its extension";
    return {};
}

bool IsConfigurationFile(const std::string& path) {
    const std::string name = Lower(fs::path(path).filename().string());
    static const std::set<std::string> extensions = {".ini", ".conf", ".cfg", ".cnf", ".dsn", ".env", ".properties"};
    return name == ".env" || extensions.count(fs::path(name).extension().string()) > 0;
}

// A value that stands for a password without being one: "***", "...", "<password>", "${PW}".
bool IsPlaceholder(std::string_view v) {
    if (v.empty()) return true;
    if (v.find_first_not_of("*.") == std::string_view::npos || v == "\xE2\x80\xA6") return true;
    if (v.front() == '<' && v.back() == '>') return true;
    // An environment variable, $NAME or ${NAME} (a hash such as "$argon2id$..." is none).
    if (v.front() != '$') return false;
    std::string_view name = v.substr(1);
    if (name.size() >= 2 && name.front() == '{' && name.back() == '}') name = name.substr(1, name.size() - 2);
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

bool IsPasswordName(std::string_view name) {
    const std::string n = Lower(Trimmed(name));
    return n == "password" || n == "pwd" || n == "passwd";
}

// Pwd=/Password= keywords of an ODBC connection string ("a=1;Pwd={x;y};b=2").
bool ConnectionStringHasPassword(std::string_view value) {
    size_t pos = 0;
    while (pos < value.size()) {
        const size_t eq = value.find('=', pos);
        if (eq == std::string_view::npos) return false;
        const std::string_view name = value.substr(pos, eq - pos);
        size_t end = eq + 1;
        while (end < value.size() && value[end] == ' ') ++end;
        if (end < value.size() && value[end] == '{') {
            // A braced value runs to the closing brace ("}}" stands for one).
            for (++end; end < value.size(); ++end) {
                if (value[end] != '}') continue;
                if (end + 1 < value.size() && value[end + 1] == '}') ++end;
                else break;
            }
            end = value.find(';', end);
        } else {
            end = value.find(';', eq + 1);
        }
        if (end == std::string_view::npos) end = value.size();
        if (IsPasswordName(name) && !IsPlaceholder(Trimmed(value.substr(eq + 1, end - eq - 1)))) return true;
        pos = end + 1;
    }
    return false;
}

// Why the text of a configuration file holds a password, or empty.
std::string PasswordInConfiguration(std::string_view text) {
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view value = Trimmed(line.substr(eq + 1));
        if (IsPasswordName(line.substr(0, eq)) && !IsPlaceholder(value))
            return "a password value: " + std::string(Trimmed(line.substr(0, eq))) + "=";
        if (ConnectionStringHasPassword(value)) return "a connection string with a password";
    }
    return {};
}

bool HoldsPrivateKey(std::string_view text) {
    const size_t begin = text.find("-----BEGIN ");
    if (begin == std::string_view::npos) return false;
    const size_t lineEnd = text.find('\n', begin);
    return text.substr(begin, lineEnd - begin).find("PRIVATE KEY-----") != std::string_view::npos;
}

std::string Shell(const std::string& command, int& code) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        code = -1;
        return out;
    }
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = ::pclose(p);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool HaveGit() {
    int code = 0;
    Shell("git --version >/dev/null 2>&1", code);
    return code == 0;
}

struct Finding {
    std::string path;
    std::string why;
};

// Every tracked file of the tree at top that is a key file or holds a password, except
// the allowed ones. False (with error) when git cannot list the files.
bool TrackedSecrets(const fs::path& top, const std::vector<Allowed>& allowed, std::vector<Finding>& found,
                    std::string& error) {
    int code = 0;
    // A checkout owned by another account is listed all the same (a read of the index).
    const std::string list =
        Shell("git -c safe.directory=" + Quoted(top.string()) + " -C " + Quoted(top.string()) + " ls-files -z 2>&1", code);
    if (code != 0) {
        error = "git ls-files failed: " + list;
        return false;
    }
    for (size_t pos = 0; pos < list.size();) {
        size_t end = list.find('\0', pos);
        if (end == std::string::npos) end = list.size();
        const std::string path = list.substr(pos, end - pos);
        pos = end + 1;
        if (std::any_of(allowed.begin(), allowed.end(), [&](const Allowed& a) { return path == a.path; })) continue;
        if (std::string why = KeyFileName(path); !why.empty()) {
            found.push_back({path, why});
            continue;
        }
        // The text, as far as it is there (a link or a file deleted but still tracked has none).
        struct stat st {};
        const fs::path file = top / path;
        if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::ifstream in(file, std::ios::binary);
        std::string text(static_cast<size_t>(std::min<off_t>(st.st_size, 4 << 20)), '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
        if (HoldsPrivateKey(text)) {
            found.push_back({path, "a private key"});
        } else if (IsConfigurationFile(path)) {
            if (std::string why = PasswordInConfiguration(text); !why.empty()) found.push_back({path, why});
        }
    }
    return true;
}

std::string Report(const std::vector<Finding>& found) {
    std::string r;
    for (const Finding& f : found) r += "  " + f.path + ": " + f.why + "\n";
    return r;
}

TEST(RepositorySecrets, NoKeyFileAndNoPasswordIsTracked) {
    const fs::path top = ZORV_SOURCE;
    if (!fs::exists(top / ".git")) GTEST_SKIP() << top << " is no git checkout";
    if (!HaveGit()) GTEST_SKIP() << "git is not installed";
    std::vector<Finding> found;
    std::string error;
    ASSERT_TRUE(TrackedSecrets(top, kAllowed, found, error)) << error;
    EXPECT_TRUE(found.empty()) << "tracked files that hold secrets (git rm --cached them, ignore them in "
                                  ".gitignore, and replace a key or password that was ever pushed):\n"
                               << Report(found);
}

// The check itself, on a git tree of its own: what it must find, and what it must let pass.
TEST(RepositorySecrets, TheCheckFindsSecretsAndLetsWordsPass) {
    if (!HaveGit()) GTEST_SKIP() << "git is not installed";
    const fs::path top = fs::temp_directory_path() / ("zsecrets-" + std::to_string(::getpid()));
    fs::remove_all(top);
    fs::create_directories(top);
    int code = 0;
    Shell("git init -q " + Quoted(top.string()) + " 2>&1", code);
    ASSERT_EQ(code, 0);

    struct Case {
        const char* path;
        std::string text;
        bool secret;
    };
    const Case cases[] = {
        {"remote.key", std::string(32, '\x5a'), true},
        {"certs/server.pem", "-----BEGIN CERTIFICATE-----\nMIIB\n", true},
        {"deploy/id_ed25519", "x", true},
        {"deploy/id_ed25519.pub", "ssh-ed25519 AAAA handler@line", false},
        {"home/.pgpass", "db:5432:zorv:handler:s3cret\n", true},
        {"ws1/ZorvCons.ini", "[DATABASE]\r\nConnection=DRIVER={PostgreSQL Unicode};Server=db;Uid=h;Pwd=s3cret;\r\n", true},
        {"ws2/ZorvCons.ini", "[Administrator]\nID=Admin\nPassword=Boss!\n", true},
        {"ws3/ZorvCons.ini", "[Administrator]\rID=Admin\rPassword=$argon2id$v=19$m=65536,t=2,p=1$abc$def\r", true},
        {"ws4/ZorvCons.ini", "[DATABASE]\nConnection=Server=db;PWD={se;cr}}et};Uid=u\n", true},
        {"odbc/line.dsn", "[ODBC]\nDRIVER=PostgreSQL Unicode\nPWD=x\n", true},
        {"notes/old.txt", "kept here:\n-----BEGIN OPENSSH PRIVATE KEY-----\nb3Bl\n", true},
        {"ws5/ZorvCons.ini", "[Administrator]\nPassword=\n[DATABASE]\nConnection=DRIVER={SQLite3};Pwd=;Uid=u\n", false},
        {"ws6/ZorvCons.ini", "[DATABASE]\nConnection=DRIVER={PostgreSQL Unicode};Server=db;Pwd=***;\n", false},
        {"ws7/ZorvCons.ini", "[DATABASE]\nConnection=Server=db;Pwd=<password>;Uid=${USER}\nPassword=${ZORV_PW}\n", false},
        {"ws8/ZorvCons.ini", "[MISC]\nFileExt=hex\nPasswordHint=ask the supervisor\n", false},
        {"docs/setup.md", "Set Pwd=secret; in the connection string. Password=Boss! is an example.\n", false},
        {"src/Login.cpp", "const char* k = \"Password=\"; // Pwd=abc\n", false},
        {"tests/fixture.ini", "[Administrator]\nPassword=fake-for-tests\n", false},  // allowed below
    };
    for (const Case& c : cases) {
        fs::create_directories((top / c.path).parent_path());
        std::ofstream(top / c.path, std::ios::binary) << c.text;
    }
    // Untracked and ignored files are no concern of the repository.
    std::ofstream(top / ".gitignore") << "ignored.key\n";
    std::ofstream(top / "ignored.key") << "k";
    Shell("git -C " + Quoted(top.string()) + " add -A 2>&1", code);
    ASSERT_EQ(code, 0);
    std::ofstream(top / "untracked.key") << "k";

    std::vector<Finding> found;
    std::string error;
    const std::vector<Allowed> allowed = {{"tests/fixture.ini", "a fake password of a test"}};
    ASSERT_TRUE(TrackedSecrets(top, allowed, found, error)) << error;
    std::set<std::string> flagged;
    for (const Finding& f : found) flagged.insert(f.path);
    for (const Case& c : cases) EXPECT_EQ(flagged.count(c.path), c.secret ? 1u : 0u) << c.path << "\n" << Report(found);
    EXPECT_EQ(flagged.size(), static_cast<size_t>(std::count_if(std::begin(cases), std::end(cases),
                                                                [](const Case& c) { return c.secret; })))
        << Report(found);
    fs::remove_all(top);
}

}  // namespace
