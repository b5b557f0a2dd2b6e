#pragma once
// A throw-away mosquitto broker for one test: a process of its own on a free loopback port,
// with its configuration and its persistence file in the test's folder. It can be killed
// (SIGKILL, as a crash), held (SIGSTOP, a broker that answers nothing) and started again
// on the same port with what it had saved.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

namespace fleet::test {

// The broker program (ZORV_MQTT_BIN, else /usr/sbin/mosquitto or mosquitto on PATH); empty
// when missing.
std::string BrokerProgram();

class TestBroker {
public:
    explicit TestBroker(std::filesystem::path folder);
    ~TestBroker();  // stops the broker
    TestBroker(const TestBroker&) = delete;
    TestBroker& operator=(const TestBroker&) = delete;

    // Lines added to the configuration (a password file, a TLS listener's files).
    void SetExtraConfig(std::string lines) { extra_ = std::move(lines); }
    // Starts the broker and waits (at most 10 s) until it says it is running. The first
    // start takes a free port; later starts take the same one. False with a reason.
    bool Start(std::string& why);
    void Kill();    // SIGKILL, and waits for the process to end
    void Stop();    // SIGTERM, and waits
    void Hold();    // SIGSTOP: the broker answers nothing until Release
    void Release(); // SIGCONT
    bool Running() const { return pid_ > 0; }
    int Port() const { return port_; }
    // The broker's output so far.
    std::string Output() const;

private:
    bool StartOnce(std::string& why, bool& portTaken);
    void Reap();

    std::filesystem::path folder_;
    std::string extra_;
    int port_ = 0;
    pid_t pid_ = -1;
    std::thread reader_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::string output_;
    bool eof_ = false;
};

}  // namespace fleet::test
