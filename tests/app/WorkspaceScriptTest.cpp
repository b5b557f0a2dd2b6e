// The demo workspace made by tools/make-workspace.sh: its INI file, the sample work
// project, the records database with the demo operator, and the voice prompts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/Types.h"
#include "records/DatabaseSettings.h"
#include "records/Login.h"
#include "records/Query.h"
#include "settings/IniFile.h"
#include "settings/Keys.h"

namespace fs = std::filesystem;

namespace {

class WorkspaceScript : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zworkspace-" + std::to_string(getpid()));
        fs::remove_all(dir);
        oldCwd = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(oldCwd);
        fs::remove_all(dir);
    }
    int Make(const std::string& link = "") {
        const std::string command = "bash '" ZORV_SOURCE "/tools/make-workspace.sh' " + link + " '" + dir.string() +
                                    "' '" ZORV_BIN "' > '" + (dir.string() + ".out") + "' 2>&1";
        const int status = std::system(command.c_str());
        fs::remove(dir.string() + ".out");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir, oldCwd;
};

// A copy of a workspace is a workspace of its own: its INI file names no path of the
// original, and the paths it names inside the workspace resolve inside the copy.
TEST_F(WorkspaceScript, ACopiedWorkspaceNamesNoPathOfTheOriginal) {
    ASSERT_EQ(Make(), 0);
    const fs::path copy = dir.string() + "-copy";
    fs::remove_all(copy);
    fs::copy(dir, copy, fs::copy_options::recursive);
    fs::remove_all(dir);  // the original is gone: nothing may lead there any more
    const std::string text = Read(copy / "ZorvCons.ini");
    EXPECT_EQ(text.find(dir.string() + "/"), std::string::npos) << text;
    EXPECT_EQ(text.find(dir.string() + "\r"), std::string::npos) << text;

    fs::current_path(copy);
    const settings::IniFile ini("ZorvCons.ini");
    const std::string projects = settings::keys::WorkProjectFolder.Read(ini);
    EXPECT_TRUE(fs::path(projects).is_relative()) << projects;
    EXPECT_TRUE(fs::exists(fs::path(projects) / "kv24c16-a.hex")) << projects;
    EXPECT_TRUE(fs::exists(settings::keys::DbPath.Read(ini)));
    fs::current_path(oldCwd);
    fs::remove_all(copy);
}

// The INI file can hold the administrator's and the database's passwords.
TEST_F(WorkspaceScript, TheIniFileIsReadableByItsOwnerOnly) {
    ASSERT_EQ(Make(), 0);
    const fs::perms p = fs::status(dir / "ZorvCons.ini").permissions();
    EXPECT_EQ(p & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    EXPECT_EQ(p & fs::perms::owner_read, fs::perms::owner_read);
}

TEST_F(WorkspaceScript, MakesAWorkspaceTheConsoleRunsIn) {
    ASSERT_EQ(Make(), 0);
    const settings::IniFile ini((dir / "ZorvCons.ini").string());
    EXPECT_EQ(settings::keys::IoDriver.Read(ini), "sim");
    const uint32_t options = static_cast<uint32_t>(settings::keys::Interface.Read(ini));
    EXPECT_NE(options & OPT_EXEC_PG4UW, 0u);
    EXPECT_EQ(options & OPT_REMOTE_LINK, 0u);  // the console's own bit, never stored
    EXPECT_EQ(settings::keys::Port.Read(ini), 0);
    // A listening port below the kernel's ephemeral range (32768-60999) and above the
    // privileged ports: a lingering connection cannot hold it.
    const int port = std::stoi(settings::keys::RemotePort.Read(ini));
    EXPECT_TRUE(port >= 1024 && port < 32768) << port;
    EXPECT_EQ(settings::keys::RemoteAddress.Read(ini), "localhost");
    EXPECT_EQ(settings::keys::ProgrammerApp.Read(ini), std::string(ZORV_BIN) + "/pgsim");
    EXPECT_EQ(settings::keys::FileExt.Read(ini), "hex");
    const fs::path projects = dir / settings::keys::WorkProjectFolder.Read(ini);  // relative to the workspace
    for (const char* f : {"demo-a.eprj", "demo-b.eprj", "demo-c.eprj", "kv24c16-a.hex", "kv24c16-b.hex", "kv24c16-c.hex"})
        EXPECT_TRUE(fs::exists(projects / f)) << f;
    const std::string text = Read(dir / "ZorvCons.ini");
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
        EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "a line without CR LF at " << i;

    // The demo operator logs in; the password is stored only as a hash.
    fs::current_path(dir);
    records::CQuery q;
    ASSERT_EQ(q.Connect(records::ConnectionString(ini)), 1);
    records::LoggedMember member;
    EXPECT_EQ(records::TryLogin(&q, ini, "demo", "wrong", member), records::LoginResult::WrongPassword);
    ASSERT_EQ(records::TryLogin(&q, ini, "demo", "kolvar7100", member), records::LoginResult::LoggedIn);
    EXPECT_EQ(member.name, "Demo Operator");
    EXPECT_EQ(Read(dir / "DB" / "ZorvCons.db").find("kolvar7100"), std::string::npos);
    EXPECT_EQ(Read(dir / "ZorvCons.ini").find("kolvar7100"), std::string::npos);

    // A second run leaves the workspace and its records alone.
    EXPECT_NE(Make(), 0);
    EXPECT_EQ(records::TryLogin(&q, ini, "demo", "kolvar7100", member), records::LoginResult::LoggedIn);
}

// The link to the programmer: COM1 is pgsim's pty link inside the workspace; with the
// serial line the console starts no programmer application (the demo script starts pgsim
// before the console opens COM1).
TEST_F(WorkspaceScript, SerialAndBothLinksWorkspaces) {
    struct Case {
        const char* option;
        int port, together;
        bool execPg4uw;
        const char* device;
        const char* pty;
    } cases[] = {
        {"", 0, 0, true, "/dev/ttyS%d", ""},
        {"--serial", 1, 0, false, "serial/ttyPGM%d", "serial/ttyPGM0"},
        {"--together", 1, 1, false, "serial/ttyPGM%d", "serial/ttyPGM0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        fs::remove_all(dir);
        ASSERT_EQ(Make(c.option), 0);
        const settings::IniFile ini((dir / "ZorvCons.ini").string());
        EXPECT_EQ(settings::keys::Port.Read(ini), c.port);
        EXPECT_EQ(settings::keys::Together.Read(ini), c.together);
        EXPECT_EQ((static_cast<uint32_t>(settings::keys::Interface.Read(ini)) & OPT_EXEC_PG4UW) != 0, c.execPg4uw);
        EXPECT_EQ(settings::keys::SerialDevice.Read(ini), c.device);
        EXPECT_EQ(ini.GetString("PGSIM", "SerialPty", "", 256), c.pty);
        EXPECT_EQ(ini.GetString("PGSIM", "FailRatio", "", 32), "0.1");  // one [PGSIM] section
        if (c.port) {
            EXPECT_TRUE(fs::is_directory(dir / "serial"));
        }
    }
}

TEST_F(WorkspaceScript, VoicePromptsForEveryVoiceNumber) {
    if (std::system("command -v espeak-ng > /dev/null 2>&1") != 0) GTEST_SKIP() << "espeak-ng is not installed";
    ASSERT_EQ(Make(), 0);
    const settings::IniFile ini((dir / "ZorvCons.ini").string());
    EXPECT_EQ(settings::keys::VoiceFolder.Read(ini), "voice");
    EXPECT_NE(static_cast<uint32_t>(settings::keys::Interface.Read(ini)) & OPT_VOICE, 0u);
    std::string expected;
    for (int n : {1, 3, 4, 5, 8, 9, 10, 11, 12, 13, 15, 18, 19, 21, 22, 23}) {
        char line[40];
        std::snprintf(line, sizeof line, "voice_%03d=voice_%03d.wav\r\n", n, n);
        expected += line;
        char wav[20];
        std::snprintf(wav, sizeof wav, "voice_%03d.wav", n);
        EXPECT_EQ(Read(dir / "voice" / wav).substr(0, 4), "RIFF") << wav;
    }
    EXPECT_EQ(Read(dir / "voice" / "map.ini"), expected);
}

}  // namespace
