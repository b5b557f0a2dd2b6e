#pragma once
// Runs a shell command line for a test and keeps its standard output and exit code.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testshell {

struct ShellRun {
    int code = -1;     // the exit code; -1 when it did not exit normally or did not start
    std::string out;   // standard output (add 2>&1 to the command for standard error)
};

inline ShellRun Shell(const std::string& command) {
    ShellRun r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace testshell
