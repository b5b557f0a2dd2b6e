#pragma once
// The console's operator logic without widgets, for the programming cycle and the
// programmer link: a form that remembers every field, picture, LED, check box and log
// line, a line controller that records its alarm stops, a scratch workspace with its INI
// file, the simulated clock and the UI queue on the test's own thread (advancing the
// clock handles the queued messages and window timers).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/console/ConsoleLink.h"
#include "app/console/ConsoleLogic.h"
#include "app/console/ProgrammingCycle.h"
#include "common/Messages.h"
#include "platform/Clock.h"
#include "platform/UiQueue.h"
#include "settings/IniFile.h"

namespace cycletest {

class Form : public ConsoleForm {
public:
    struct LogEntry {
        std::string text;
        LogKind kind;
    };
    bool AppendLog(const std::string& text, LogKind kind) override {
        log.push_back({text, kind});
        return true;
    }
    void SetFieldText(console::ControlId f, const std::string& text) override { fields[f] = text; }
    void SetFieldColors(console::ControlId f, console::ColorRef, console::ColorRef bk) override { bks[f] = bk; }
    void SetFieldBkColor(console::ControlId f, console::ColorRef bk) override { bks[f] = bk; }
    void SetTubeRange(int32_t) override {}
    int32_t TubeBarPos(int) const override { return 0; }
    void SetTubeBarPos(int, int32_t) override {}
    void SetTubeBarKind(int, int32_t) override {}
    void SetupProgress(const std::string& caption, int16_t maximum) override {
        progressCaption = caption;
        progressMax = maximum;
        ++progressSetups;
    }
    void SetProgressPos(int32_t p) override {
        progress = p;
        ++progressSets;
    }
    int32_t ProgressPos() const override { return progress; }
    void SetSocketPicture(console::PictureId p) override { socket = p; }
    void SetButtonPicture(console::ControlId, console::PictureId) override {}
    void EnableControl(console::ControlId, bool) override {}
    bool IsControlEnabled(console::ControlId) const override { return true; }
    bool IsChecked(console::ControlId box) const override {
        auto it = checked.find(box);
        return it != checked.end() && it->second;
    }
    void SetChecked(console::ControlId box, bool on) override { checked[box] = on; }
    void SetLed(Led led, bool lit) override { leds[static_cast<int>(led)] = lit; }
    void SetTitle(const std::string&) override {}
    void SetStatusNotice(const std::string& n) override { notice = n; }
    bool AskQuestion(const std::string&, const std::string&) override { return false; }
    platform::MessageTarget* EmergencyButton() override { return nullptr; }
    // The setup sheet: the test edits the running settings as the operator would.
    void RunSetupSheet(bool, settings::RunningSettings& running, int32_t&) override {
        if (onSetupSheet) onSetupSheet(running);
    }
    std::function<void(settings::RunningSettings&)> onSetupSheet;

    std::string notice;  // the status bar's notice

    std::string Field(console::ControlId id) const {
        auto it = fields.find(id);
        return it == fields.end() ? std::string() : it->second;
    }
    std::string LogText() const {
        std::string all;
        for (const auto& e : log) all += e.text;
        return all;
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& e : log) n += e.text == text;
        return n;
    }
    // Index of the first log entry equal to text at or after from, -1 when none.
    int Find(const std::string& text, int from = 0) const {
        for (int i = from; i < static_cast<int>(log.size()); ++i)
            if (log[i].text == text) return i;
        return -1;
    }

    std::vector<LogEntry> log;
    std::map<uint32_t, std::string> fields;
    std::map<uint32_t, console::ColorRef> bks;
    std::map<uint32_t, bool> checked;
    std::map<int, bool> leds;
    console::PictureId socket = console::PIC_CHIP_GREY;
    std::string progressCaption;
    int progressMax = 0, progressSetups = 0, progressSets = 0;
    int32_t progress = 0;
};

// The line controller: a state and flags the test sets; alarm stops are recorded.
class Line : public LineStatus {
public:
    int32_t State() const override { return state; }
    uint32_t Flags() const override { return flags; }
    bool GetInput(int) const override { return false; }
    void SetFlags(uint32_t mask, bool on) override { flags = on ? (flags | mask) : (flags & ~mask); }
    void StopWithAlarm(int voice) override { alarms.push_back(voice); }
    void LoadProjectResult(bool ok) override { loadResults.push_back(ok); }

    int32_t state = LINE_RUN;
    uint32_t flags = 0;
    std::vector<int> alarms;
    std::vector<bool> loadResults;
};

class CycleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';  // parameterised tests
        dir = std::filesystem::temp_directory_path() / ("zcycle-" + std::to_string(getpid()) + "-" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        settings::SetProfilePath((dir / "ZorvCons.ini").string());
        clock = &platform::SimClock::Install();
        queue = std::make_unique<platform::UiQueue>();
        queue->BindToCurrentThread();
        platform::UiQueue::SetCurrent(queue.get());
        platform::UiQueue* q = queue.get();
        clock->SetPump([q] { return q->ProcessPending() > 0; });
        logic = std::make_unique<ConsoleLogic>(form);
        logic->SetLineStatus(&line);
    }

    void TearDown() override {
        logic.reset();
        clock->SetPump(nullptr);
        platform::UiQueue::SetCurrent(nullptr);
        queue.reset();
        platform::SimClock::Uninstall();
        settings::SetProfilePath("ZorvCons.ini");
        std::filesystem::current_path(oldCwd);
        std::filesystem::remove_all(dir);
    }

    // Writes the workspace's INI file (CR LF lines).
    void WriteIni(const std::string& text) {
        std::string crlf;
        for (char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        std::ofstream(dir / "ZorvCons.ini", std::ios::binary) << crlf;
    }

    // The timings of the cycle and the remote-control link alone.
    void UseRemoteLink(int32_t pgmTimeout = 20, int32_t programDefect = 0, int32_t programSimulate = 4) {
        settings::RunningSettings& r = logic->Running();
        r.timings.PgmTimeout = pgmTimeout;
        r.timings.ProgramDefect = programDefect;
        r.timings.ProgramSimulate = programSimulate;
        r.options |= OPT_REMOTE_LINK;
    }

    // A run begins (CYCLE_TIMER every 250 ms); n ticks pass.
    void Tick(int n = 1) { clock->Advance(250LL * n); }
    ProgrammingCycle& TheCycle() { return logic->Cycle(); }
    // A site event as the programmer client raises it.
    void Event(SiteEvent e, uint32_t number = 0) {
        SiteEventArgs a;
        a.number = number;
        logic->Link().OnSiteEvent(SiteEventWord(e, 0), a);
    }

    std::filesystem::path dir, oldCwd;
    platform::SimClock* clock = nullptr;
    std::unique_ptr<platform::UiQueue> queue;
    Form form;
    Line line;
    std::unique_ptr<ConsoleLogic> logic;
};

}  // namespace cycletest
