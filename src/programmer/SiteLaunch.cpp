// CSite: starting, closing, showing and hiding the programmer application, and handing
// it project and data files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/Clock.h"
#include "platform/ClockScale.h"
#include "programmer/RemoteLib.h"
#include "programmer/Site.h"
#include "settings/Keys.h"

extern char** environ;

namespace {

constexpr const char* kStartArguments = "/enableremote:autoanswer";
constexpr std::size_t kTextMax = 259;  // programmer path, start arguments
constexpr std::size_t kHeaderSpan = 49;

// The start arguments are split at blanks and handed over as they are: no shell sees
// them, so a path or an argument cannot start another command.
std::vector<std::string> SplitArguments(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            // An empty word is dropped, so a run of blanks counts as one. Quotes have no meaning
            // here: no argument can hold a blank.
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// First line of the file, at most kHeaderSpan characters; false when nothing was read.
bool ReadFirstLine(const std::string& path, std::string& line) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    // The extra byte is for the terminator. The project header is 31 characters long, so it is
    // found only if it starts within the first 19 of the 49 characters read.
    char buf[kHeaderSpan + 1] = {};
    bool got = std::fgets(buf, sizeof buf, f) != nullptr;
    std::fclose(f);
    if (got) line = buf;
    return got;
}

bool CanOpenForReading(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace

std::string CSite::ConfiguredProgrammerPath() {
    std::string path = settings::keys::ProgrammerApp.Read();
    return path.empty() ? programmer::ProgramFolder() + "/pgsim" : path;
}

void CSite::SetLaunchInfo(int siteIndex, const char* programmerPath, const char* startArguments,
                          ISiteProgressBar* progressBar) {
    // Index 0 becomes site 1, the number Raise puts into the high byte of the event word.
    siteNumber_ = static_cast<uint8_t>(siteIndex + 1);
    // Null takes the configured path at once; an empty string is stored as it is and resolved by
    // Launch at each start.
    programmerPath_ = programmerPath ? std::string(programmerPath) : ConfiguredProgrammerPath();
    startArguments_ = (startArguments ? std::string(startArguments) : std::string(kStartArguments))
                          .substr(0, kTextMax);
    progressBar_ = progressBar;
}

int CSite::RunCommand(int code) {
    switch (code) {
        case PG_OPEN: return Launch();
        case PG_CLOSE: return CloseApplication();
        case PG_SHOW: ShowApplication(); return 1;
        case PG_HIDE: HideApplication(); return 1;
        default: return 1;
    }
}

// Returns 1 when a client is already connected or a process was started; the new process need not
// have connected yet.
int CSite::Launch() {
    if (lib_.ServerHasConnectedClient()) {
        RemoteLog("is already running!\r\n");
        return 1;
    }
    ReapChildren();
    std::string path = programmerPath_.empty() ? ConfiguredProgrammerPath() : programmerPath_;
    std::vector<std::string> words = SplitArguments(startArguments_);
    std::vector<char*> argv;
    argv.push_back(path.data());
    // Under the faster clock the programmer simulator keeps the same pace.
    if (platform::ClockScale() > 1) {
        words.push_back("--speed");
        words.push_back(std::to_string(platform::ClockScale()));
    }
    // argv holds pointers into path and words, so they are taken only after the last push_back to
    // words, which could move the strings.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so path must name the program file itself.
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    launchedPid_ = pid;
    children_.push_back(pid);
    return 1;
}

// Returns 1 once no client is connected, 0 when it gives up waiting. The calling thread is blocked
// meanwhile.
int CSite::CloseApplication() {
    if (!lib_.ServerHasConnectedClient()) {
        ReapChildren();
        return 1;
    }
    lib_.SEND_CMD_CloseApp();
    lib_.ClientServerProcessMessages();
    uint32_t start = platform::NowMs();
    for (;;) {
        if (!lib_.ServerHasConnectedClient()) {
            ReapChildren();
            return 1;
        }
        platform::SleepMs(100);
        lib_.ClientServerProcessMessages();
        // Whole seconds are compared: 15,999 ms gives 15 and waits on, 16,000 ms gives 16 and ends
        // the wait.
        if ((platform::NowMs() - start) / 1000 > 15) return 0;
    }
}

void CSite::ShowApplication() {
    if (!lib_.ServerHasConnectedClient()) return;
    // StopOperation sends the stop without looking at the busy flag, so showing or hiding the
    // window also ends a running operation.
    StopOperation(150);
    lib_.SEND_CMD_ShowMainForm();
}

void CSite::HideApplication() {
    if (!lib_.ServerHasConnectedClient()) return;
    StopOperation(150);
    lib_.SEND_CMD_HideMainForm();
}

// False means no client is connected. When busy, two stops go out with waits of 250 and 50 ms, and
// the result is true without a second look at the busy flag.
bool CSite::StopIfBusyBeforeLoad() {
    if (!Connected()) return false;
    if (CheckReady() == 0) {
        StopOperation(250);
        StopOperation(50);
    }
    return true;
}

// Returns 1 when the command was sent, not when the project is loaded: the outcome comes later as
// a "loadresult:" line. The stop precedes the file checks, so even a rejected path ends a running
// operation.
int CSite::LoadProject(const std::string& path) {
    if (!StopIfBusyBeforeLoad()) return 0;
    std::string first;
    if (!ReadFirstLine(path, first)) return 0;
    if (first.find(kProjectHeader) == std::string::npos) return 0;
    lib_.SEND_CMD_LoadProject(path.c_str());
    projectPath_ = path;
    // OnLoadResult reports this path, since it takes none from the reply line.
    lastLoadPath_ = path;
    return 1;
}

int CSite::LoadFile(const std::string& path) {
    if (!StopIfBusyBeforeLoad()) return 0;
    if (!CanOpenForReading(path)) return 0;
    lib_.SEND_CMD_LoadFile(path.c_str());
    filePath_ = path;
    lastLoadPath_ = path;
    return 1;
}

// Started applications that have ended are collected so that none stays a zombie.
void CSite::ReapChildren() {
    for (auto it = children_.begin(); it != children_.end();) {
        int status = 0;
        // WNOHANG returns 0 for a child still running, which stays in the list. ECHILD means there
        // is no such child left to wait for, so its entry goes too.
        pid_t r = ::waitpid(*it, &status, WNOHANG);
        if (r == *it || (r < 0 && errno == ECHILD))
            it = children_.erase(it);
        else
            ++it;
    }
}

void CSite::EndChildren() {
    // The destructor reaps just before this, so children that have already ended are normally no
    // longer in the list.
    for (pid_t pid : children_) ::kill(pid, SIGTERM);
    // A bounded wait for them to go; what is left then is killed.
    for (int i = 0; i < 20 && !children_.empty(); ++i) {
        // 20 rounds of 50 ms: about one second at most for all children together.
        platform::SleepMs(50);
        ReapChildren();
    }
    // SIGKILL cannot be caught or ignored, so waiting without WNOHANG is acceptable here and
    // leaves no zombie.
    for (pid_t pid : children_) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    children_.clear();
}
