// The set-up scripts: the package installer on a machine that has everything, the build
// script's compiler cache, and the throw-away PostgreSQL servers of two test runs side by side.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/ShellRun.h"

namespace fs = std::filesystem;

namespace {

using testshell::Shell;
using testshell::ShellRun;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Scripts : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zscripts-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// With every package present the installer only asks dpkg: no package-list update, no
// install, no sudo. Stand-ins for apt-get and sudo on the PATH note any call.
TEST_F(Scripts, InstallerIsANoOpWhenEverythingIsInstalled) {
    const std::string tools = ZORV_SOURCE "/tools";
    // Only meaningful where the packages are there (CI installs them first).
    if (Shell("bash -c 'grep -q libgtest-dev " + tools + "/install.sh && dpkg-query -W libgtest-dev' >/dev/null 2>&1").code != 0)
        GTEST_SKIP() << "not a Debian machine with the project's packages";
    const fs::path stubs = dir / "stubs";
    fs::create_directories(stubs);
    for (const char* tool : {"apt-get", "sudo"}) {
        std::ofstream(stubs / tool) << "#!/bin/sh\necho \"$0 $*\" >> '" << (dir / "calls").string() << "'\nexit 1\n";
        fs::permissions(stubs / tool, fs::perms::owner_all);
    }
    const ShellRun r = Shell("PATH='" + stubs.string() + "':\"$PATH\" bash '" + tools + "/install.sh' 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir / "calls")) << Read(dir / "calls");
}

// Every name the installer asks for is a package that dpkg can report installed.
TEST_F(Scripts, InstallerNamesOnlyRealPackages) {
    const std::string script = Read(ZORV_SOURCE "/tools/install.sh");
    const auto from = script.find("PACKAGES=(");
    const auto to = script.find(')', from);
    ASSERT_NE(from, std::string::npos);
    std::istringstream names(script.substr(from + 10, to - from - 10));
    int n = 0;
    for (std::string p; names >> p; ++n) {
        const ShellRun r = Shell("dpkg-query -W -f='${db:Status-Status}' " + p + " 2>/dev/null");
        if (r.code != 0 && n == 0 && Shell("command -v dpkg-query >/dev/null").code != 0) GTEST_SKIP() << "no dpkg";
        EXPECT_EQ(r.out, "installed") << p << " is not reported installed (a virtual or unknown name?)";
    }
    EXPECT_GT(n, 10);
}

// What tools/build.sh hands to cmake and to the compiler cache, with stand-ins for cmake,
// ccache and id on a PATH of their own: the cache where ccache is installed and not turned
// off, in the folder each case names, keyed on the source tree rather than the clone's
// folder; no cache where its folder cannot be written (ccache would fail every compile);
// without the cache the launchers cleared, for a build folder configured with it before;
// the targets named with --target.
TEST_F(Scripts, BuildScriptUsesTheCompilerCacheWhereItIsThere) {
    const std::string tools = ZORV_SOURCE "/tools";
    const fs::path top = fs::path(ZORV_SOURCE).lexically_normal();
    struct Case {
        const char* name;
        bool ccache;        // a ccache on the PATH
        const char* uid;    // what id -u says
        const char* env;    // settings of the caller
        const char* launcher;  // the C++ launcher given to cmake; nullptr: none given
        const char* cacheDir;  // CCACHE_DIR as cmake sees it; nullptr: unset
    };
    const std::string own = (dir / "own").string(), given = (dir / "given").string();
    const std::string ownEnv = "ZORV_CCACHE_DIR='" + own + "'";
    const std::string bothEnv = "CCACHE_DIR='" + given + "' " + ownEnv;
    // Below a plain file no folder can be made, for root neither.
    std::ofstream(dir / "plain") << "x";
    const std::string unwritable = (dir / "plain" / "cache").string();
    const std::string unwritableEnv = "ZORV_CCACHE_DIR='" + unwritable + "'";
    const std::string unwritableGivenEnv = "CCACHE_DIR='" + unwritable + "'";
    const Case cases[] = {
        {"root: the machine's folder", true, "0", "", "ccache", "/var/cache/zorvcons-ccache"},
        {"a user: ccache's own folder", true, "1000", "", "ccache", nullptr},
        {"the project's folder given", true, "1000", ownEnv.c_str(), "ccache", own.c_str()},
        {"CCACHE_DIR kept", true, "0", bothEnv.c_str(), "ccache", given.c_str()},
        {"turned off", true, "0", "ZORV_CCACHE=0", "", nullptr},
        {"no ccache", false, "0", "", "", nullptr},
        {"the project's folder not writable", true, "0", unwritableEnv.c_str(), "", nullptr},
        {"CCACHE_DIR not writable", true, "1000", unwritableGivenEnv.c_str(), "", unwritable.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path bin = dir / "bin";
        fs::remove_all(bin);
        fs::create_directories(bin);
        fs::remove(dir / "calls");
        // The stand-in cmake notes its arguments and the cache's settings, one call a line.
        std::ofstream(bin / "cmake") << "#!/bin/bash\n{ printf '%s|' \"$@\"; echo\n"
                                        "  for v in CCACHE_DIR CCACHE_BASEDIR CCACHE_NOHASHDIR; do\n"
                                        "    printf '%s=%s\\n' $v \"${!v-unset}\"; done; } >> '"
                                     << (dir / "calls").string() << "'\n";
        std::ofstream(bin / "id") << "#!/bin/bash\necho " << c.uid << "\n";
        if (c.ccache) std::ofstream(bin / "ccache") << "#!/bin/bash\nexit 0\n";
        for (const char* tool : {"cmake", "id", "ccache"})
            if (fs::exists(bin / tool)) fs::permissions(bin / tool, fs::perms::owner_all);
        for (const char* tool : {"bash", "env", "dirname", "nproc", "mkdir"}) {
            const std::string where = Shell(std::string("command -v ") + tool).out;
            fs::create_symlink(where.substr(0, where.find('\n')), bin / tool);
        }
        const ShellRun r = Shell("env -u CCACHE_DIR -u CCACHE_BASEDIR -u CCACHE_NOHASHDIR -u ZORV_CCACHE_DIR -u ZORV_CCACHE " +
                                 std::string(c.env) + " PATH='" + bin.string() + "' bash '" + tools +
                                 "/build.sh' --target suite --target core_tests '" + (dir / "b").string() + "' -DX=1 2>&1");
        ASSERT_EQ(r.code, 0) << r.out;
        std::istringstream calls(Read(dir / "calls"));
        std::string configure, settings, line, build;
        std::getline(calls, configure);
        for (int i = 0; i < 3 && std::getline(calls, line); ++i) settings += line + "\n";
        std::getline(calls, build);
        EXPECT_NE(configure.find("|-DX=1|"), std::string::npos) << configure;
        if (c.launcher) {
            EXPECT_NE(configure.find(std::string("|-DCMAKE_CXX_COMPILER_LAUNCHER=") + c.launcher + "|"), std::string::npos) << configure;
            EXPECT_NE(configure.find(std::string("|-DCMAKE_C_COMPILER_LAUNCHER=") + c.launcher + "|"), std::string::npos) << configure;
        } else {
            EXPECT_EQ(configure.find("COMPILER_LAUNCHER"), std::string::npos) << configure;
        }
        EXPECT_NE(settings.find(std::string("CCACHE_DIR=") + (c.cacheDir ? c.cacheDir : "unset") + "\n"), std::string::npos) << settings;
        if (c.launcher && *c.launcher) {
            EXPECT_NE(settings.find("CCACHE_BASEDIR=" + top.string() + "\n"), std::string::npos) << settings;
            EXPECT_NE(settings.find("CCACHE_NOHASHDIR=1\n"), std::string::npos) << settings;
        }
        EXPECT_EQ(build.rfind("--build|" + (dir / "b").string() + "|", 0), 0u) << build;
        EXPECT_NE(build.find("|--target|suite|--target|core_tests|"), std::string::npos) << build;
    }
}

// Two test runs start their servers one after the other and stop them in the same order:
// each has its own port and folder, and stopping the first leaves the second serving.
TEST_F(Scripts, TwoPostgresServersSideBySideDoNotDisturbEachOther) {
    if (!fs::exists("/usr/lib/postgresql/15/bin/initdb")) GTEST_SKIP() << "no PostgreSQL 15 server binaries";
    const std::string tools = ZORV_SOURCE "/tools";
    // Each run's exports, read back as name -> value.
    auto start = [&] {
        std::map<std::string, std::string> env;
        const ShellRun r = Shell("env -u ZORV_PG_PORT -u ZORV_PG_DIR bash '" + tools + "/start-postgres.sh' 2>/dev/null");
        EXPECT_EQ(r.code, 0);
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            const auto eq = line.find('=');
            if (line.rfind("export ", 0) != 0 || eq == std::string::npos) continue;
            std::string value = line.substr(eq + 1);
            if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
            env[line.substr(7, eq - 7)] = value;
        }
        return env;
    };
    auto stop = [&](const std::string& folder) {
        return Shell("ZORV_PG_DIR='" + folder + "' bash '" + tools + "/stop-postgres.sh' 2>/dev/null").code;
    };
    // Whether the server of a folder still answers on its own port.
    auto serving = [&](const std::string& folder) {
        const std::string port = Read(fs::path(folder) / "port");
        if (port.empty()) return false;
        return Shell("pg_isready -q -h 127.0.0.1 -p " + port.substr(0, port.find('\n'))).code == 0;
    };

    auto a = start();
    auto b = start();
    ASSERT_FALSE(a["ZORV_PG_DIR"].empty());
    ASSERT_FALSE(b["ZORV_PG_DIR"].empty());
    EXPECT_NE(a["ZORV_PG_DIR"], b["ZORV_PG_DIR"]);
    EXPECT_NE(a["ZORV_TEST_PG"], b["ZORV_TEST_PG"]);
    EXPECT_TRUE(serving(a["ZORV_PG_DIR"]));
    EXPECT_TRUE(serving(b["ZORV_PG_DIR"]));

    EXPECT_EQ(stop(a["ZORV_PG_DIR"]), 0);
    EXPECT_FALSE(fs::exists(a["ZORV_PG_DIR"]));
    EXPECT_TRUE(serving(b["ZORV_PG_DIR"])) << "the second run's server went with the first";
    EXPECT_EQ(stop(b["ZORV_PG_DIR"]), 0);
    EXPECT_FALSE(fs::exists(b["ZORV_PG_DIR"]));
}

}  // namespace
