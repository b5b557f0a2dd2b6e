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
    int Make() {
        const std::string command = "DEMO_PORT=50023 bash '" ZORV_SOURCE "/tools/make-workspace.sh' '" + dir.string() +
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

TEST_F(WorkspaceScript, MakesAWorkspaceTheConsoleRunsIn) {
    ASSERT_EQ(Make(), 0);
    const settings::IniFile ini((dir / "ZorvCons.ini").string());
    EXPECT_EQ(settings::keys::IoDriver.Read(ini), "sim");
    const uint32_t options = static_cast<uint32_t>(settings::keys::Interface.Read(ini));
    EXPECT_NE(options & OPT_EXEC_PG4UW, 0u);
    EXPECT_EQ(options & OPT_REMOTE_LINK, 0u);  // the console's own bit, never stored
    EXPECT_EQ(settings::keys::Port.Read(ini), 0);
    EXPECT_EQ(settings::keys::RemotePort.Read(ini), "50023");
    EXPECT_EQ(settings::keys::RemoteAddress.Read(ini), "localhost");
    EXPECT_EQ(settings::keys::ProgrammerApp.Read(ini), std::string(ZORV_BIN) + "/pgsim");
    EXPECT_EQ(settings::keys::FileExt.Read(ini), "hex");
    const fs::path projects = settings::keys::WorkProjectFolder.Read(ini);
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

TEST_F(WorkspaceScript, VoicePromptsForEveryVoiceNumber) {
    if (std::system("command -v espeak-ng > /dev/null 2>&1") != 0) GTEST_SKIP() << "espeak-ng is not installed";
    ASSERT_EQ(Make(), 0);
    const settings::IniFile ini((dir / "ZorvCons.ini").string());
    EXPECT_EQ(settings::keys::VoiceFolder.Read(ini), "voice");
    EXPECT_NE(static_cast<uint32_t>(settings::keys::Interface.Read(ini)) & OPT_VOICE, 0u);
    std::string expected;
    for (int n : {1, 3, 4, 5, 8, 9, 10, 11, 12, 13, 15, 18, 21, 22, 23}) {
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
