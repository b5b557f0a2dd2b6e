// Every program answers --version with the build's version and --help with its usage, at
// once: without a display, a workspace or a database (as the package check runs them).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Answer {
    int code = -1;
    std::string out;
};

Answer RunProgram(const std::string& program, const char* option) {
    // No display and an empty working directory: nothing may be needed for these.
    const std::string command = "cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" ZORV_BIN "/" +
                                program + "' " + option + " 2>&1";
    Answer a;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return a;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) a.out.append(buf, n);
    const int status = ::pclose(p);
    a.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return a;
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

const char* const kPrograms[] = {"zorvcons", "zorv-provision", "pgsim", "zorv-latency",
#ifdef ZORV_WITH_SOAK
                                 "zorv-soak",
#endif
};

INSTANTIATE_TEST_SUITE_P(Programs, ProgramOptions, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
