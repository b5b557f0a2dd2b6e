// zorv-provision: creates the records tables of the handler in a new SQLite file or an
// empty PostgreSQL database, and can add the first administrator member.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/SecretLine.h"
#include "common/Version.h"
#include "common/Wipe.h"
#include "records/DatabaseSettings.h"
#include "settings/Keys.h"
#include "settings/IniFile.h"
#include "tools/provision/Provision.h"

namespace {

// The text holds a literal %s, so it must not be used as a printf format; WrongUsage passes it as
// an argument and --help writes it with fputs.
const char* const kUsage =
    "usage: zorv-provision [--ini FILE] [--connection STRING] [--database PATH]\n"
    "                      [--admin-id ID --admin-name NAME [--admin-number NUMBER]]\n"
    "       zorv-provision --help | --version\n"
    "\n"
    "Creates the tables member, work_report and device_record. The connection string is the handler's:\n"
    "[DATABASE] Connection of the INI file (default ZorvCons.ini in the working directory),\n"
    "or --connection; %s in it stands for the database path ([DATABASE] Path, or --database,\n"
    "default DB/ZorvCons.db). A database that holds member or work_report is left untouched,\n"
    "except that one with both and no device_record gets device_record added.\n"
    "A new SQLite file and its folder follow the folder they are made in: where its group may\n"
    "write and others may not (a line PC's workspace), the file is 0660 and the folder 2770,\n"
    "both that group's; elsewhere the file is 0600, its owner's alone.\n"
    "With --admin-id the first administrator member is added; its password is read from\n"
    "standard input (asked twice, without echo, on a terminal) and stored hashed.\n"
    "Exit codes: 0 created, 1 error, 2 wrong command line (an unknown option, a missing\n"
    "value), 3 no connection, 4 tables exist.\n";

// A wrong command line: the usage text, and the same code as the other programs give.
constexpr int kWrongUsage = 2;

// std::exit does not run the destructors of main's locals, so the password wiping set up there
// would be skipped. The calls all come before the password is read; keep it that way.
[[noreturn]] void WrongUsage(const std::string& what) {
    std::fprintf(stderr, "zorv-provision: %s\n\n%s", what.c_str(), kUsage);
    std::exit(kWrongUsage);
}

// The longest password line kept (a longer password is refused all the same).
constexpr std::size_t kSecretLineBytes = 256;

// Reads one line; without echo on a terminal.
bool ReadSecretLine(const char* prompt, std::string& out) {
    // With a pipe or file as input there is no prompt and no change of terminal mode, so a script
    // can supply the password.
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        // Prompts go to stderr, which leaves stdout to the success message, the help and the
        // version.
        std::fputs(prompt, stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        // Only ECHO is cleared. Canonical mode stays on, so the terminal still offers its own line
        // editing, such as backspace.
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // Straight from the descriptor: no stream buffer keeps the password.
    const bool ok = secret::ReadLine(STDIN_FILENO, out, kSecretLineBytes);
    // Runs whether or not the read succeeded; otherwise the shell would be left without echo. The
    // newline stands in for the user's Enter, which was not shown.
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string iniPath = "ZorvCons.ini";
    std::string connection, database;
    bool haveConnection = false, haveDatabase = false;
    provision::FirstAdmin admin;
    // Declared after admin, so it is destroyed first, while the password string still exists. It
    // covers every return from main.
    const secret::WipeOnExit wipeAdminPassword(admin.password);
    bool withAdmin = false, haveName = false;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument whatever it looks like, so "--ini --connection" makes
        // "--connection" the INI path. Advancing i keeps the loop from reading the value as an
        // option.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) WrongUsage(a + " needs a value");
            into = argv[++i];
        };
        // Options act from left to right: --help or --version ends the program at once, but a
        // wrong option ahead of it wins.
        if (a == "--ini") value(iniPath);
        else if (a == "--connection") { value(connection); haveConnection = true; }
        else if (a == "--database") { value(database); haveDatabase = true; }
        else if (a == "--admin-id") { value(admin.id); withAdmin = true; }
        else if (a == "--admin-name") { value(admin.name); haveName = true; }
        else if (a == "--admin-number") value(admin.number);
        else if (a == "-h" || a == "--help") { std::fputs(kUsage, stdout); return 0; }
        else if (a == "--version") { std::printf("zorv-provision %s\n", zorv::kVersion); return 0; }
        else WrongUsage((a.size() > 1 && a[0] == '-' ? "unknown option " : "unexpected argument ") + a);
    }
    // Checked before the INI file is opened or a password asked for, so a wrong command line ends
    // without a prompt.
    if (withAdmin && !haveName) WrongUsage("--admin-id needs --admin-name");

    settings::IniFile ini(iniPath);
    // The flags, not empty strings, decide: an option given with an empty value still overrides
    // the INI file.
    if (!haveConnection)
        connection = settings::keys::DbConnection.Read(ini);
    if (!haveDatabase)
        database = settings::keys::DbPath.Read(ini);
    const std::string connectionString = records::FormatConnectionString(connection, database);

    if (withAdmin) {
        if (!ReadSecretLine("Password of the administrator: ", admin.password)) {
            std::fputs("zorv-provision: no password on standard input\n", stderr);
            return 1;
        }
        // Only a person typing blind is asked twice; piped input needs a single password line.
        if (isatty(STDIN_FILENO)) {
            std::string again;
            const secret::WipeOnExit wipeAgain(again);
            if (!ReadSecretLine("Re-type: ", again) || again != admin.password) {
                std::fputs("zorv-provision: the passwords differ\n", stderr);
                return 1;
            }
        }
        // Unfit values end the program before Provision is called, so no connection is tried with
        // them.
        const std::string why = provision::CheckFirstAdmin(admin);
        if (!why.empty()) {
            std::fprintf(stderr, "zorv-provision: %s\n", why.c_str());
            return 1;
        }
    }

    std::string message;
    const provision::Result r = provision::Provision(connectionString, withAdmin ? &admin : nullptr, message);
    std::fprintf(r == provision::Result::Created ? stdout : stderr, "zorv-provision: %s\n", message.c_str());
    // These codes must agree with the list in kUsage. Failed and BadInput share 1 through the
    // default; 2 comes only from WrongUsage.
    switch (r) {
        case provision::Result::Created: return 0;
        case provision::Result::TablesExist: return 4;
        case provision::Result::ConnectFailed: return 3;
        default: return 1;
    }
}
