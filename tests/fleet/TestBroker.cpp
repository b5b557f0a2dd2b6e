/*
 * Runs a mosquitto process as a child and follows it through its log. Start repeats StartOnce,
 * which writes the configuration, forks, and lets a reader thread gather the child's output under
 * m_ until it reports running or ends. Kill and Stop both finish in Reap, which resets pid_, so a
 * positive pid_ means a child still to be waited for.
 */
#include "TestBroker.h"

#include "tests/programmer/FreePort.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fleet::test {

std::string BrokerProgram() {
    // ZORV_MQTT_BIN names the broker program, as for tools/start-mosquitto.sh.
    if (const char* bin = std::getenv("ZORV_MQTT_BIN")) return ::access(bin, X_OK) == 0 ? bin : "";
    // Reached only with ZORV_MQTT_BIN unset: a set value that can't be executed gives an empty
    // string, not another broker.
    if (::access("/usr/sbin/mosquitto", X_OK) == 0) return "/usr/sbin/mosquitto";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t pos = 0;
    // The bound includes size() so that a trailing empty entry counts: "/usr/bin:" has length 9,
    // and pos 9 still tries "./mosquitto".
    while (pos <= dirs.size()) {
        const size_t end = dirs.find(':', pos);
        const std::string dir = dirs.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        const std::string candidate = (dir.empty() ? "." : dir) + "/mosquitto";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return {};
}

TestBroker::TestBroker(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
}

TestBroker::~TestBroker() { Stop(); }

std::string TestBroker::Output() const {
    std::lock_guard lk(m_);
    return output_;
}

bool TestBroker::Start(std::string& why) {
    if (pid_ > 0) return true;
    // Read before the loop, because the first attempt already sets port_.
    const bool fixed = port_ != 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!fixed) port_ = FreePort();
        bool taken = false;
        if (StartOnce(why, taken)) return true;
        if (!taken || fixed) return false;  // another program took the port in between: the next one
    }
    return false;
}

bool TestBroker::StartOnce(std::string& why, bool& portTaken) {
    const std::string program = BrokerProgram();
    if (program.empty()) {
        why = "mosquitto is not installed";
        return false;
    }
    // As root the broker would switch to the user "mosquitto", who may not write here.
    const passwd* pw = ::getpwuid(::geteuid());
    const std::string conf = (folder_ / "mosquitto.conf").string();
    {
        // The block closes the file, so the configuration is on disk before the child reads it.
        std::ofstream f(conf);
        // With autosave_on_changes the interval counts changes, not seconds, so state is saved
        // early enough to outlive Kill.
        f << "listener " << port_ << " 127.0.0.1\n"
          << (extra_.find("allow_anonymous") == std::string::npos ? "allow_anonymous true\n" : "")
          << "persistence true\n"
          << "persistence_location " << folder_.string() << "/\n"
          << "autosave_interval 1\n"
          << "autosave_on_changes true\n"
          << "log_dest stderr\n"
          << "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n";
        if (pw) f << "user " << pw->pw_name << "\n";
        f << extra_;
    }
    int out[2];
    // Both ends close on exec; the copies made by dup2 don't carry the flag and stay open as the
    // broker's output.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        why = std::strerror(errno);
        return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 2);
        ::dup2(out[1], 1);
        ::execl(program.c_str(), program.c_str(), "-c", conf.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; the reader then meets the end of the pipe and the start
        // fails without the full wait.
        _exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        why = std::strerror(errno);
        return false;
    }
    pid_ = pid;
    {
        // Cleared for each start, or " running" from the previous run would end the wait below.
        std::lock_guard lk(m_);
        output_.clear();
        eof_ = false;
    }
    // The broker's output is read to its end, so that the broker never blocks on a full pipe.
    const int fd = out[0];
    reader_ = std::thread([this, fd] {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
            if (n <= 0) continue;
            std::lock_guard lk(m_);
            output_.append(buf, static_cast<size_t>(n));
            cv_.notify_all();
        }
        ::close(fd);
        std::lock_guard lk(m_);
        eof_ = true;
        cv_.notify_all();
    });
    std::unique_lock lk(m_);
    const bool said = cv_.wait_for(lk, std::chrono::seconds(10), [&] {
        return eof_ || output_.find(" running") != std::string::npos;
    });
    // The wait also ends on eof_, so the text is checked again.
    const bool running = said && output_.find(" running") != std::string::npos;
    if (running) return true;
    portTaken = output_.find("in use") != std::string::npos;
    why = "the broker did not start: " + output_;
    // Kill joins the reader, which needs m_ to set eof_; holding the lock here would deadlock.
    lk.unlock();
    Kill();
    return false;
}

void TestBroker::Reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    // The join comes after the child's end, which closes the pipe and lets the reader leave its
    // loop.
    if (reader_.joinable()) reader_.join();
}

void TestBroker::Kill() {
    // kill() with -1 would signal every process it may reach, so an unset pid_ must not get there.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    Reap();
}

void TestBroker::Stop() {
    // SIGCONT goes first because a held broker acts on SIGTERM only once continued, and Reap would
    // wait forever.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    Reap();
}

void TestBroker::Hold() {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void TestBroker::Release() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

}  // namespace fleet::test
