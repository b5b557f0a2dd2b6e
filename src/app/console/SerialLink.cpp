#include "app/console/SerialLink.h"

#include "app/console/ConsoleLogic.h"
#include "app/console/ProgrammingCycle.h"
#include "common/Messages.h"
#include "platform/UiQueue.h"
#include "serial/Port.h"

SerialLink::SerialLink(ConsoleLogic& console) : console_(console), receiver_(*this, *this) {}

SerialLink::~SerialLink() { Close(); }

bool SerialLink::Open(int32_t portNumber) {
    Close();
    auto port = std::make_unique<CPort>();
    // 9600 8N1, DTR and RTS off: no flow control at all.
    if (!port->Open(&console_, portNumber, kBaudRate, kDataBits, 0, 0, 0, 0)) return false;
    if (!port->StartMonitoring()) return false;
    port_ = std::move(port);
    portNumber_ = portNumber;
    receiver_.Reset();
    return true;
}

void SerialLink::Close() {
    receiver_.Reset();  // stops SERIALINTERVAL_TIMER
    // The port leaves this object before it is deleted, so that a byte handled while its
    // thread is joined is dropped.
    std::unique_ptr<CPort> port = std::move(port_);
    port.reset();
    portNumber_ = 0;
}

bool SerialLink::InUse() const {
    return !console_.LinkInUse() || console_.Running().together > 0;
}

void SerialLink::SendProgramFrame() {
    if (port_) receiver_.SendProgramFrame();
}

void SerialLink::OnByte(uintptr_t byte, intptr_t portNumber) {
    if (!port_ || !InUse() || portNumber != console_.Running().port || byte > 0xFF) return;
    receiver_.OnByte(static_cast<uint8_t>(byte));
}

void SerialLink::OnIntervalTimer() {
    if (port_) receiver_.OnIntervalExpired();
    else StopSerialInterval();
}

void SerialLink::SendBytes(const char* text) {
    if (port_) port_->Send(text);
}

void SerialLink::OnSerialResult(int32_t result) {
    ProgrammingCycle& cycle = console_.Cycle();
    // The programmer's status frame ("G", "F", "E"), or none after refused frames.
    const char status = receiver_.Status();
    cycle.NoteResultText(status >= 'A' && status <= 'Z' ? std::string("status ") + status : std::string("no status"));
    if (result != ZIF_PASS) {
        cycle.SetProgramResult(result);
        return;
    }
    // A result when no device is programming was answered and is dropped here.
    if (!cycle.SetProgramResult(ZIF_PASS)) return;
    cycle.CountDownTarget();
    // With the remote-control link beside (together) the results come only from here, yet
    // the remote link loads the work files: the file goes into the project log and the
    // next one is loaded for the next device, as after a pass over the remote link.
    if (console_.LinkInUse()) console_.AdvanceWorkFile();
}

void SerialLink::SerialLog(const std::string& text, LogKind kind) { console_.LogLineKind(text, kind); }

void SerialLink::SerialAlarm(int voice) { console_.Line().StopWithAlarm(voice); }

void SerialLink::ShowSerialActivity(bool lit) { console_.ShowSerialActivity(lit); }

void SerialLink::StartSerialInterval(uint32_t ms) {
    if (auto* q = platform::UiQueue::Current()) q->SetTimer(&console_, msg::SERIALINTERVAL_TIMER, ms);
}

void SerialLink::StopSerialInterval() {
    if (auto* q = platform::UiQueue::Current()) q->KillTimer(&console_, msg::SERIALINTERVAL_TIMER);
}
