#pragma once
// Runs the console program as a child process in a scratch workspace with its own
// runtime folder (where the single-instance guard lives).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

struct ConsoleProcess {
    pid_t pid = -1;
    std::string out;  // file holding stdout and stderr

    // program: the console (zorvcons) unless given; extraEnv: more NAME=VALUE entries.
    bool Start(const std::string& workspace, const std::string& runtime, const std::string& outFile,
               const std::string& program = ZORVCONS_BIN, const std::vector<std::string>& extraEnv = {}) {
        out = outFile;
        std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime,
                                        "HOME=" + workspace, "SDL_AUDIODRIVER=dummy"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string bin = program, ws = "--workspace", wsDir = workspace;
        char* argv[] = {bin.data(), ws.data(), wsDir.data(), nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        int rc = posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&fa);
        return rc == 0;
    }
    // Exit code, or -1 when it did not end within the real-time bound (then it is killed).
    int WaitExit(int maxMs) {
        for (int waited = 0; waited < maxMs; waited += 10) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10000);
        }
        Kill();
        return -1;
    }
    void Signal(int sig) {
        if (pid > 0) kill(pid, sig);
    }
    bool Running() {
        int status = 0;
        return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
    }
    void Kill() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~ConsoleProcess() { Kill(); }
};
