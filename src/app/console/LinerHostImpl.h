#pragma once
// The console as the line controller's host: it holds the line controller that the
// program's assembly builds for it (with the simulated machine behind a simulated card),
// opens and starts it, answers what the line controller
// asks at Start, and brings the notifications and forwarded calls of the scan and
// sequencer threads onto the user-interface thread.
//
// Threads: the line controller's messages go to the console through its window queue
// (posted ones are posted, sent ones block the sender until the console has handled
// them). Every other call that touches the console's state or its display runs on the
// user-interface thread: from another thread it is sent there and the calling thread
// waits until it is done. Once Release has begun, nothing reaches the console any more:
// the threads being stopped are answered with 0 and their messages dropped.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/console/LinePlant.h"
#include "app/console/LineStatus.h"
#include "line/LinerHost.h"
#include "platform/UiQueue.h"

class CLiner;
class ConsoleForm;
class ConsoleLogic;

class CLinerHostImpl : public CLinerHost {
public:
    CLinerHostImpl(ConsoleLogic& console, ConsoleForm& form);
    ~CLinerHostImpl() override;
    CLinerHostImpl(const CLinerHostImpl&) = delete;
    CLinerHostImpl& operator=(const CLinerHostImpl&) = delete;

    // On the user-interface thread: the line controller is built (the machine behind a
    // simulated card first), opened and started. Returns StartTask's result (Open's is not
    // acted on); false also when nothing could be built.
    bool Create(const console::LineBuilder& build);
    // The console window closes: PACE_TIMER stops and every output goes off.
    void DestroyWindow();
    // Stops the line controller (threads, timers, card), then detaches the machine.
    void Release();

    CLiner* Liner() { return plant_.liner.get(); }
    // The line controller as the console sees it (NoLineController-like before Create).
    LineStatus& Status();
    const std::shared_ptr<machine::CMachine>& Machine() const { return plant_.machine; }

    // CLinerHost
    platform::MessageTarget* MessageTarget() override { return &toConsole_; }
    platform::MessageTarget* EmergencyButton() override { return &toEmergency_; }
    uint32_t OptionsWord() override;
    settings::TimingSettings Timings() override;
    bool IsEmergencyChecked() override;
    bool IsCycleEndChecked() override;
    bool IsTubeEndChecked() override;
    bool AskPilotQuestion() override;
    void ConsoleLog(const std::string& text, LogKind kind) override;
    void RequestProjectLoad() override;
    void ReportDeviceOverflow() override;
    int32_t GetZifState() override;
    void SetZifState(int32_t state) override;

private:
    // Hands a message on to its receiver unless the host is being released.
    class Relay : public platform::MessageTarget {
    public:
        Relay(CLinerHostImpl& host, std::function<platform::MessageTarget*()> to) : host_(host), to_(std::move(to)) {}
        intptr_t OnMessage(const platform::Message& m) override;

    private:
        CLinerHostImpl& host_;
        std::function<platform::MessageTarget*()> to_;
    };
    // Runs a function sent from another thread (lParam: std::function<void()>*).
    class Invoker : public platform::MessageTarget {
    public:
        explicit Invoker(CLinerHostImpl& host) : host_(host) {}
        intptr_t OnMessage(const platform::Message& m) override;

    private:
        CLinerHostImpl& host_;
    };
    class LinerStatus;

    // Runs fn on the user-interface thread and waits for it; false when it did not run
    // (released, or no UI queue).
    bool OnUi(const std::function<void()>& fn);
    bool Closing() const { return closing_.load(std::memory_order_acquire); }

    ConsoleLogic& console_;
    ConsoleForm& form_;
    std::atomic<bool> closing_{false};
    Relay toConsole_;
    Relay toEmergency_;
    Invoker invoker_;
    NoLineController noLine_;
    console::LinePlant plant_;
    std::unique_ptr<LinerStatus> status_;
};
