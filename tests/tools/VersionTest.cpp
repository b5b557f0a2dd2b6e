// Every program answers --version with the build's version and --help with its usage, at
// once: without a display, a workspace or a database (as the package check runs them). A
// mistyped option is refused the same way: the usage text and exit code 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/ShellRun.h"

namespace {

using Answer = testshell::ShellRun;

// What the program writes on both outputs (errorsOnly: on standard error alone).
Answer RunProgram(const std::string& program, const char* option, bool errorsOnly = false) {
    // No display and an empty working directory: nothing may be needed for these.
    return testshell::Shell("cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" ZORV_BIN "/" + program +
                            "' " + option + (errorsOnly ? " 2>&1 >/dev/null" : " 2>&1"));
}

class ProgramOptions : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramOptions, VersionAndHelp) {
    const std::string program = GetParam();
    const Answer version = RunProgram(program, "--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, program + " " ZORV_VERSION "\n");
    const Answer help = RunProgram(program, "--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("usage: " + program + " ", 0), 0u) << help.out;
}

// A mistyped option (the console would otherwise run in the current folder), a mistyped
// one with its value written in, and a stray argument: each is named, with the usage text
// on standard error, and the program ends with 2 before it does anything.
TEST_P(ProgramOptions, AnUnknownOptionIsRefusedWithTheUsage) {
    const std::string program = GetParam();
    for (const char* wrong : {"--worksapce", "--worksapce=/tmp", "stray"}) {
        SCOPED_TRACE(wrong);
        const Answer a = RunProgram(program, (std::string(wrong) + (wrong[0] == '-' ? " /tmp" : "")).c_str(), true);
        EXPECT_EQ(a.code, 2) << a.out;
        EXPECT_NE(a.out.find(wrong), std::string::npos) << a.out;
        EXPECT_NE(a.out.find("usage: " + program + " "), std::string::npos) << a.out;
    }
}

const char* const kPrograms[] = {"zorvcons", "zorv-provision", "pgsim", "zorv-latency",
#ifdef ZORV_WITH_SOAK
                                 "zorv-soak",
#endif
};

// The console's own options are checked as strictly: a missing value or a bad number is
// refused; Qt's own options (one dash or two) are let through to Qt.
TEST(ConsoleOptions, WrongValuesAreRefusedAndQtsOptionsLetThrough) {
    struct Case {
        const char* args;
        int code;
        const char* says;
    } cases[] = {
        {"--workspace", 2, "zorvcons: --workspace needs a value\n"},
        {"--autorun", 2, "zorvcons: --autorun needs a value\n"},
        {"--autorun demo --autorun-limit=soon", 2, "zorvcons: --autorun-limit takes a whole number of seconds: soon\n"},
        {"--autorun-limit=60", 2, "zorvcons: --autorun-limit belongs to --autorun ID\n"},
        {"--speed 0", 2, "zorvcons: --speed takes a whole factor from 1 to 100: 0\n"},
        {"--speed=fast", 2, "zorvcons: --speed takes a whole factor from 1 to 100: fast\n"},
        {"--speed 101", 2, "zorvcons: --speed takes a whole factor from 1 to 100: 101\n"},
        {"--autorun-devices=300", 2, "zorvcons: --autorun-devices belongs to --autorun ID\n"},
        {"--autorun demo --autorun-devices=many", 2,
         "zorvcons: --autorun-devices takes a whole number of devices from 1: many\n"},
        {"--autorun demo --autorun-faults=40", 2, "zorvcons: --autorun-faults belongs to --autorun-devices N\n"},
        {"-workspace /tmp", 2, "zorvcons: unknown option -workspace\n"},
        {"-platform offscreen --style=fusion -reverse --version", 0, "zorvcons " ZORV_VERSION "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Answer a = RunProgram("zorvcons", c.args);
        EXPECT_EQ(a.code, c.code) << a.out;
        EXPECT_EQ(a.out.rfind(c.says, 0), 0u) << a.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramOptions, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
