#pragma once
// The real console in a scratch workspace: its INI file, its runtime folder for the
// instance guard, the simulated clock and the UI queue on the Qt event loop. Start()
// runs the application's initialisation as main() does (construction, window creation,
// first show); the test then drives the console by clicks and messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/CMainFrame.h"
#include "app/CZorvConsApp.h"
#include "app/CZorvView.h"
#include "app/console/LineStatus.h"
#include "platform/Clock.h"
#include "platform/QtUiAdapter.h"
#include "platform/UiQueue.h"

// The one QApplication, on an offscreen screen the size of the handler's PC screen.
QApplication& ConsoleTestApp();

// The line controller as a test sets it: state, flags and inputs.
class TestLine : public LineStatus {
public:
    int32_t State() const override { return state; }
    uint32_t Flags() const override { return flags; }
    bool GetInput(int bit) const override { return (inputs >> bit) & 1u; }
    void SetFlags(uint32_t mask, bool on) override { flags = on ? (flags | mask) : (flags & ~mask); }
    void SetTubeCount(int tube, int32_t count) override { tubeCounts.push_back({tube, count}); }
    void SetTubeLength(int32_t length) override { tubeLength = length; }
    int32_t TubeCount(int tube) const override { return tube == 1 ? passCount : tube == 2 ? failCount : 0; }
    int32_t passCount = 0, failCount = 0;  // the tube counts the line controller holds
    int32_t state = 0;
    uint32_t flags = 0;
    uint32_t inputs = 0;
    std::vector<std::pair<int, int32_t>> tubeCounts;  // (tube, count) as the console handed them
    int32_t tubeLength = -1;                          // -1: never handed
};

class ConsoleTest : public ::testing::Test {
public:
    // The workspace's records database DB/ZorvCons.db, made in SetUp with both tables and
    // one member of level 0.
    static constexpr const char* kTestMemberId = "op1";
    static constexpr const char* kTestMemberPassword = "op1-Pass";
    static constexpr const char* kTestMemberName = "Operator One";

protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the workspace's ZorvCons.ini (CR LF lines) and starts the console. The login
    // dialog is answered with loginId and loginPassword unless answerLogin is false.
    void Start(const std::string& ini = "");
    // Handles queued messages and Qt events until nothing is left.
    void Pump();
    // Posts a message to the console, as a worker would, and handles it.
    void Post(uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0);
    // Sends a message from a worker thread, as the line controller does, and handles it
    // on this (the UI) thread while the worker waits.
    intptr_t SendFromWorker(uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0);
    // A message built by its typed helper (common/MessageData.h); SendFromWorker waits, so
    // a text it points at stays valid.
    intptr_t SendFromWorker(const platform::Message& m) { return SendFromWorker(m.id, m.wParam, m.lParam); }
    // The line controller reports it is ready.
    void Ready() { Post(msg::WMU_LINER_READY); }

    template <class W>
    W* Ctl(console::ControlId id) {
        auto* w = dynamic_cast<W*>(view->Control(id));
        EXPECT_NE(w, nullptr) << "control " << id;
        return w;
    }
    std::string LogText() const;
    // The form's controls that have less room than their minimum size, reach out of the
    // frame, or (the alarm help's lines) are too low for their text; empty when none.
    std::string LayoutFaults() const;

    std::filesystem::path dir;
    std::filesystem::path oldCwd;
    bool answerLogin = true;
    std::string loginId = kTestMemberId;
    std::string loginPassword = kTestMemberPassword;
    platform::SimClock* clock = nullptr;
    std::unique_ptr<platform::UiQueue> queue;
    std::unique_ptr<platform::QtUiAdapter> adapter;
    std::unique_ptr<CZorvConsApp> app;
    CMainFrame* frame = nullptr;
    CZorvView* view = nullptr;
    TestLine line;
    // Start keeps the real line controller (with [IO] Driver=sim the simulated machine
    // behind it) in place of TestLine.
    bool realLine = false;
};

// The enabled state of a menu entry as the operator finds it when its popup opens.
bool EntryEnabledWhenOpened(CMainFrame* frame, uint32_t id);

// Runs fn while the next modal dialog is open, then closes that dialog. Looks for the
// dialog on the event loop a bounded number of times.
void WhileModal(std::function<void(QWidget*)> fn, int triesLeft = 200);
