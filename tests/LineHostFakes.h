#pragma once
// Pieces of the console's side of the line controller that the line, sequence and bench
// rigs share: a voice player that keeps what it would have played, and a window target
// that hands each message to a function (the host's console window, its Emergency button).
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "line/Voice.h"
#include "platform/UiQueue.h"

namespace linefakes {

class RecordingPlayer : public CVoicePlayer {
public:
    void Play(const std::string& path) override {
        std::lock_guard<std::mutex> lk(m_);
        played_.push_back(path);
    }
    std::vector<std::string> Played() const {
        std::lock_guard<std::mutex> lk(m_);
        return played_;
    }

private:
    mutable std::mutex m_;
    std::vector<std::string> played_;
};

class FnTarget : public platform::MessageTarget {
public:
    explicit FnTarget(std::function<intptr_t(const platform::Message&)> fn) : fn_(std::move(fn)) {}
    intptr_t OnMessage(const platform::Message& m) override { return fn_(m); }

private:
    std::function<intptr_t(const platform::Message&)> fn_;
};

}  // namespace linefakes
