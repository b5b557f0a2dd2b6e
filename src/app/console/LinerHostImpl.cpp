#include "app/console/LinerHostImpl.h"

#include <algorithm>

#include "app/console/ConsoleIds.h"
#include "app/console/ConsoleLogic.h"
#include "common/Messages.h"
#include "egest/Egest.h"
#include "line/Liner.h"
#include "platform/Trace.h"
#include "supply/Supply.h"

namespace {
// A function sent to the user-interface thread. It lives on the sender's stack, so it may
// only be sent (the sender waits), never posted: SentMessage says so to the queue.
constexpr uint32_t kInvoke = msg::WM_USER + 0x7F4;
platform::SentMessage InvokeMessage(const std::function<void()>& call) {
    return {{kInvoke, 0, reinterpret_cast<intptr_t>(&call)}};
}
const std::function<void()>* ReadInvoke(const platform::Message& m) {
    return m.id == kInvoke ? reinterpret_cast<const std::function<void()>*>(m.lParam) : nullptr;
}
}  // namespace

// The line controller as the console sees it. Tubes are numbered 1 (pass) and 2 (fail)
// here, 0 and 1 in the line controller.
class CLinerHostImpl::LinerStatus final : public LineStatus {
public:
    explicit LinerStatus(CLiner& liner) : liner_(liner) {}
    int32_t State() const override { return liner_.GetState(); }
    uint32_t Flags() const override { return liner_.GetFlags(); }
    bool GetInput(int bit) const override { return liner_.GetInput(bit) != 0; }
    void SetFlags(uint32_t mask, bool on) override { liner_.SetFlags(mask, on); }
    int StartOrPause() override { return liner_.StartOrPause(); }
    void UserEmergency() override { liner_.UserEmergency(); }
    void ToggleInputHome() override { liner_.ToggleInputHome(); }
    void StopWithAlarm(int voice) override { liner_.StopWithAlarm(voice); }
    void Reset() override {
        if (auto* q = platform::UiQueue::Current()) q->Post(liner_.Window(), msg::WMU_LINER_RESET);
    }
    void LoadProjectResult(bool ok) override { liner_.LoadProjectResult(ok); }
    void SocketStateChanged(int32_t state) override { liner_.SocketStateChanged(state); }
    int32_t TubeCount(int tube) const override { return Valid(tube) ? liner_.TubeCount(tube - 1) : 0; }
    void SetTubeCount(int tube, int32_t count) override {
        if (Valid(tube)) liner_.SetTubeCount(tube - 1, count);
    }
    void SetTubeLength(int32_t length) override { liner_.SetTubeLength(length); }
    uint8_t GetInputByte(int port) const override { return liner_.GetInputByte(port); }
    uint8_t GetOutputByte(int port) const override { return liner_.GetOutputByte(port); }
    void SetOutput(int bit, bool on) override { liner_.SetOutput(bit, on); }
    void Speak(int voice) override { liner_.Speak(voice); }
    void NoteAlarmText(const std::string& text) override { liner_.NoteAlarmText(text); }
    bool CardOpen() const override { return liner_.CardOpen(); }
    bool SequencesBusy() const override {
        return (liner_.Supply() && liner_.Supply()->IsBusy() != 0) || (liner_.Egest() && liner_.Egest()->IsBusy() != 0);
    }

private:
    static bool Valid(int tube) { return tube == 1 || tube == 2; }
    CLiner& liner_;
};

CLinerHostImpl::CLinerHostImpl(ConsoleLogic& console, ConsoleForm& form)
    : console_(console),
      form_(form),
      toConsole_(*this, [this]() -> platform::MessageTarget* { return &console_; }),
      toEmergency_(*this, [this] { return form_.EmergencyButton(); }),
      invoker_(*this) {}

CLinerHostImpl::~CLinerHostImpl() { Release(); }

bool CLinerHostImpl::Create(const console::LineBuilder& build) {
    if (!build) return false;
    plant_ = build(*this);
    CLiner* liner = plant_.liner.get();
    if (!liner) return false;
    console_.Insight().AttachLine(*liner);
    status_ = std::make_unique<LinerStatus>(*liner);
    liner->Open();
    return liner->StartTask() == 1;
}

void CLinerHostImpl::DestroyWindow() {
    if (plant_.liner) plant_.liner->DestroyWindow();
}

void CLinerHostImpl::Release() {
    closing_.store(true, std::memory_order_release);
    if (plant_.liner) plant_.liner->SetObserver(nullptr);
    status_.reset();
    plant_.liner.reset();
    plant_.attachment.reset();
    plant_.machine.reset();  // a machine window may still hold it, detached and frozen
}

LineStatus& CLinerHostImpl::Status() {
    if (status_) return *status_;
    return noLine_;
}

// --- Threads ---------------------------------------------------------------------------

intptr_t CLinerHostImpl::Relay::OnMessage(const platform::Message& m) {
    if (host_.Closing()) return 0;
    platform::MessageTarget* to = to_();
    return to ? to->OnMessage(m) : 0;
}

intptr_t CLinerHostImpl::Invoker::OnMessage(const platform::Message& m) {
    const std::function<void()>* call = ReadInvoke(m);
    if (call && !host_.Closing()) (*call)();
    return 0;
}

bool CLinerHostImpl::OnUi(const std::function<void()>& fn) {
    if (Closing()) return false;
    platform::UiQueue* q = platform::UiQueue::Current();
    if (!q) return false;
    if (q->IsUiThread()) {
        fn();
        return true;
    }
    bool ran = false;
    const std::function<void()> call = [&] {
        fn();
        ran = true;
    };
    q->Send(&invoker_, InvokeMessage(call));
    return ran;
}

// --- What the line controller reads at Start --------------------------------------------

uint32_t CLinerHostImpl::OptionsWord() {
    uint32_t options = 0;
    OnUi([&] { options = console_.Running().options; });
    return options;
}

settings::TimingSettings CLinerHostImpl::Timings() {
    settings::TimingSettings t;
    OnUi([&] { t = console_.Running().timings; });
    return t;
}

bool CLinerHostImpl::IsEmergencyChecked() {
    bool on = false;
    OnUi([&] { on = form_.IsChecked(console::IDC_EMERGENCY); });
    return on;
}

bool CLinerHostImpl::IsCycleEndChecked() {
    bool on = false;
    OnUi([&] { on = form_.IsChecked(console::IDC_CYCLE_END); });
    return on;
}

bool CLinerHostImpl::IsTubeEndChecked() {
    bool on = false;
    OnUi([&] { on = form_.IsChecked(console::IDC_TUBE_END); });
    return on;
}

bool CLinerHostImpl::AskPilotQuestion() {
    bool yes = false;
    OnUi([&] { yes = form_.AskQuestion(kPilotQuestionText, kPilotQuestionCaption); });
    return yes;
}

// --- Log and forwarded calls --------------------------------------------------------------

// A sequence does not wait for the log view: its line is queued in order with its sends,
// so it is shown before anything the sequence does after it reaches the console.
void CLinerHostImpl::ConsoleLog(const std::string& text, LogKind kind) {
    if (Closing()) return;
    if (platform::UiQueue* q = platform::UiQueue::Current()) q->Notify(&invoker_, [this, text, kind] {
        if (!Closing()) console_.LogLineKind(text, kind);
    });
}

void CLinerHostImpl::RequestProjectLoad() {
    OnUi([&] { console_.LoadCurrentFile(); });
}

void CLinerHostImpl::ReportDeviceOverflow() {
    OnUi([&] { console_.OnDeviceOverflow(); });
}

int32_t CLinerHostImpl::GetZifState() {
    // Released: no state at all, so that neither sequence acts on the socket. The state is
    // an atomic the UI thread writes: a sequence reads it without waiting for that thread.
    if (Closing() || !platform::UiQueue::Current()) return 0;
    return console_.GetZifState();
}

void CLinerHostImpl::SetZifState(int32_t state) {
    // On the line's thread: with the trace of the state taken (ProgrammingCycle), a timed
    // trace shows how long the hand-off to the console takes.
    platform::Tracef("CONSOLE >> socket state %d from the line\r\n", static_cast<int>(state));
    OnUi([&] {
        console_.SetZifState(state);
        console_.OnZifHandOff(state);
    });
}
