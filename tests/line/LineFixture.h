#pragma once
// Shared pieces of the line control tests: a recording console host, sequencers whose
// steps a test writes, a recording voice player, and a fixture that runs the line
// controller on the simulated clock with the simulated card and a plain UI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../LineHostFakes.h"
#include "common/Messages.h"
#include "drivers/SimCard.h"
#include "egest/Egest.h"
#include "line/Liner.h"
#include "platform/Clock.h"
#include "platform/UiQueue.h"
#include "settings/IniFile.h"
#include "supply/Supply.h"

namespace linetest {

// The console as the line controller sees it: records every message, log line and
// forwarded call; a test can make it act on a message (onMessage, on the UI thread).
class CRecordingHost : public CLinerHost {
public:
    struct Msg {
        std::string to;
        uint32_t id;
        uintptr_t w;
        intptr_t l;
        uint32_t atMs;
    };

    platform::MessageTarget* MessageTarget() override { return &console_; }
    platform::MessageTarget* EmergencyButton() override { return &emergency_; }
    uint32_t OptionsWord() override { return options.load(); }
    settings::TimingSettings Timings() override {
        std::lock_guard<std::mutex> lk(m_);
        return timings;
    }
    bool IsEmergencyChecked() override { return emergencyChecked.load(); }
    bool IsCycleEndChecked() override { return cycleEndChecked.load(); }
    bool IsTubeEndChecked() override { return tubeEndChecked.load(); }
    bool AskPilotQuestion() override {
        ++pilotAsked;
        if (whileAsking) whileAsking();  // the question stays open until this returns
        return pilotAnswer.load();
    }
    void ConsoleLog(const std::string& text, LogKind kind) override {
        std::lock_guard<std::mutex> lk(m_);
        log_.emplace_back(text, kind);
    }
    void RequestProjectLoad() override { ++projectLoads; }
    void ReportDeviceOverflow() override { ++overflows; }
    int32_t GetZifState() override { return zif.load(); }
    void SetZifState(int32_t s) override { zif.store(s); }

    void Record(const std::string& to, const platform::Message& m) {
        Msg r{to, m.id, m.wParam, m.lParam, platform::NowMs()};
        std::function<void(const Msg&)> act;
        {
            std::lock_guard<std::mutex> lk(m_);
            msgs_.push_back(r);
            act = onMessage;
        }
        if (act) act(r);
    }

    std::vector<Msg> Messages() const {
        std::lock_guard<std::mutex> lk(m_);
        return msgs_;
    }
    int Count(uint32_t id, uintptr_t w = UINTPTR_MAX, const std::string& to = "console") const {
        int n = 0;
        for (const Msg& m : Messages())
            if (m.to == to && m.id == id && (w == UINTPTR_MAX || m.w == w)) ++n;
        return n;
    }
    std::string LogText() const {
        std::lock_guard<std::mutex> lk(m_);
        std::string s;
        for (auto& [t, k] : log_) s += t;
        return s;
    }
    std::vector<std::pair<std::string, LogKind>> LogLines() const {
        std::lock_guard<std::mutex> lk(m_);
        return log_;
    }
    void ClearRecords() {
        std::lock_guard<std::mutex> lk(m_);
        msgs_.clear();
        log_.clear();
    }
    void SetTimings(const settings::TimingSettings& t) {
        std::lock_guard<std::mutex> lk(m_);
        timings = t;
    }

    std::atomic<uint32_t> options{0};
    std::atomic<bool> emergencyChecked{false}, cycleEndChecked{false}, tubeEndChecked{false};
    std::atomic<bool> pilotAnswer{false};
    std::atomic<int> pilotAsked{0}, projectLoads{0}, overflows{0};
    std::atomic<int32_t> zif{0};
    std::function<void(const Msg&)> onMessage;  // set before the line controller starts
    std::function<void()> whileAsking;          // the same, on the UI thread

private:
    mutable std::mutex m_;
    settings::TimingSettings timings;
    std::vector<Msg> msgs_;
    std::vector<std::pair<std::string, LogKind>> log_;
    // Each records what it gets under its name.
    linefakes::FnTarget console_{[this](const platform::Message& m) {
        Record("console", m);
        return intptr_t{0};
    }};
    linefakes::FnTarget emergency_{[this](const platform::Message& m) {
        Record("emergency", m);
        return intptr_t{0};
    }};
};

// Keeps what would have been played.
using CRecordingPlayer = linefakes::RecordingPlayer;

// A sequencer whose steps the test writes as functions (run on the worker thread).
template <class Base>
class CScript : public Base {
public:
    using StepFn = std::function<void(CScript&)>;
    ~CScript() override { this->StopThread(); }

    std::map<int32_t, StepFn> steps;
    std::atomic<int> restCount{0};

    // Each visit of a step: its number and the time.
    std::vector<std::pair<int32_t, uint32_t>> Visits() const {
        std::lock_guard<std::mutex> lk(m_);
        return visits_;
    }
    int VisitsOf(int32_t step) const {
        int n = 0;
        for (auto& v : Visits()) n += v.first == step;
        return n;
    }
    uint32_t LastVisit(int32_t step) const {
        uint32_t t = 0;
        for (auto& v : Visits())
            if (v.first == step) t = v.second;
        return t;
    }

    using CSequencer::CurrentJob;
    using CSequencer::GoIdle;
    using CSequencer::Liner;
    using CSequencer::PushDelay;
    using CSequencer::PushScan;
    using CSequencer::SetResumeStep;
    using CSequencer::SetStep;

protected:
    bool ExecuteStep(int32_t step) override {
        auto it = steps.find(step);
        if (it == steps.end()) return false;
        {
            std::lock_guard<std::mutex> lk(m_);
            visits_.emplace_back(step, platform::NowMs());
        }
        it->second(*this);
        return true;
    }
    void RestOutputs() override { ++restCount; }

private:
    mutable std::mutex m_;
    std::vector<std::pair<int32_t, uint32_t>> visits_;
};

using ScriptSupply = CScript<CSupply>;
using ScriptEgest = CScript<CEgest>;

// Steps that keep a sequence busy: 1 waits 1000 ms, 2 counts and goes back to 1.
template <class S>
void LoopSteps(S& s) {
    s.steps[1] = [](auto& q) { q.PushDelay(1000, 2, 0, 0); };
    s.steps[2] = [](auto& q) { q.SetStep(1); };
}

class LineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the line controller on the simulated card with script sequencers.
    void Create();
    // Open on the UI thread while the clock runs; returns Open's result.
    int Open();
    // Create, Open, StartTask and run until the line controller has reported ready.
    void StartUp();
    void DestroyLiner();

    // Runs fn on the UI thread (fn must not wait on the clock).
    void OnUi(const std::function<void()>& fn) { ui->Invoke(fn); }
    // Runs fn on the UI thread while the clock runs on, until it has returned.
    void OnUiTimed(const std::function<void()>& fn, int64_t maxMs = 10000);
    void Advance(int64_t ms) { clock->Advance(ms); }
    bool AdvanceUntil(const std::function<bool()>& pred, int64_t maxMs) { return clock->AdvanceUntil(pred, maxMs); }
    // An input held (line low) for ms, then released.
    void Press(int bit, int64_t ms);
    uint32_t Now() const { return platform::NowMs(); }
    bool Out(int bit) const { return card.GetOutput(bit); }

    platform::SimClock* clock = nullptr;
    std::unique_ptr<platform::PlainUiThread> ui;
    drivers::SimCard card;
    std::vector<drivers::CSimIoDriver::Device> devices{{drivers::kSimCardName, &card}};
    drivers::CSimIoDriver* driver = nullptr;  // the line controller's, for its faults
    CRecordingHost host;
    CRecordingPlayer* player = nullptr;
    std::unique_ptr<CLiner> liner;
    ScriptSupply* supply = nullptr;
    ScriptEgest* egress = nullptr;
    std::function<void(ScriptSupply&)> setupSupply;
    std::function<void(ScriptEgest&)> setupEgress;
    std::filesystem::path dir;
};

}  // namespace linetest
