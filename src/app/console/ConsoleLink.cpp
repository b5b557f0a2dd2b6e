#include "app/console/ConsoleLink.h"

#include "app/console/ConsoleLogic.h"
#include "app/console/ProgrammingCycle.h"
#include "app/console/SerialLink.h"
#include "common/Messages.h"
#include "platform/UiQueue.h"
#include "programmer/RemoteLink.h"

ConsoleLink::ConsoleLink(ConsoleLogic& console, ConsoleForm& form) : console_(console), form_(form), bar_(form) {}

ConsoleLink::~ConsoleLink() {
    // The client closes the programmer application; lines that come meanwhile reach a
    // link half without a client.
    if (remote_) remote_->DetachSite();
    site_.reset();
    // The server's thread ends (sent lines still being handled), so no line is on its
    // way to the console any more.
    lib_.MakeClientServertCloseConnectionAndFree();
    if (CRemoteLink::Receiver() == &console_) CRemoteLink::SetReceiver(nullptr);
    remote_.reset();
    lib_.Unbind();
}

bool ConsoleLink::Bind() { return lib_.BindConfigured(); }

void ConsoleLink::CreateClient() {
    site_ = std::make_unique<CSite>(lib_);
    remote_ = std::make_unique<CRemoteLink>(lib_, site_.get());
}

bool ConsoleLink::ServerListening() const { return remote_ && remote_->ServerListening(); }

void ConsoleLink::SetupRemote(bool execProgrammer) {
    if (!site_ || !remote_) return;
    if (!progressSetUp_) {
        form_.SetupProgress("Programming", 100);
        progressSetUp_ = true;
    }
    // The library's thread hands each received line to the console's window.
    CRemoteLink::SetReceiver(&console_);
    remote_->SetupRemote(*this, &bar_, false);
    if (execProgrammer) SendPgCommand(PG_OPEN);
}

int ConsoleLink::SendPgCommand(int command) {
    static const char* const names[] = {"'Open'\r\n", "'Close'\r\n", "'Show'\r\n", "'Hide'\r\n"};
    const int result = site_ ? site_->RunCommand(command) : 0;
    if (command >= PG_OPEN && command <= PG_HIDE) console_.LogLine(std::string("LOG > Pg4uw command ") + names[command]);
    return result;
}

void ConsoleLink::ConnectProgrammer() {
    if (site_) site_->SetLaunchInfo(-1, nullptr, nullptr, &bar_);
    SendPgCommand(PG_OPEN);
}

int ConsoleLink::Operate(int32_t operation) {
    if (!site_ || operation < 0 || operation > 255) return 0;
    return site_->Operate(static_cast<uint8_t>(operation));
}

int ConsoleLink::LoadProject(const std::string& path) { return site_ ? site_->LoadProject(path) : 0; }
int ConsoleLink::LoadFile(const std::string& path) { return site_ ? site_->LoadFile(path) : 0; }

intptr_t ConsoleLink::OnRemoteLine(const platform::Message& m) { return remote_ ? remote_->OnMessage(m) : 0; }

void ConsoleLink::OnSiteEvent(uint16_t event, const SiteEventArgs& args) {
    console_.Cycle().StopRemoteInterval();
    switch (SiteEventCode(event)) {
        case SiteEvent::OperationResult: console_.Cycle().OnOperationResult(args.number != 0, args.text1); break;
        case SiteEvent::LoadResult: console_.OnLoadResult(args.text1, args.number != 0); break;
        case SiteEvent::CurrentDevice: console_.OnDeviceReported(args.text2); break;
        case SiteEvent::Checksum: console_.OnChecksumReported(args.number); break;
        default: break;  // busy, serialization: nothing for the operator
    }
}

void ConsoleLink::SiteLog(const std::string& text) { console_.LogLine(text); }

int ConsoleLink::FormProgressBar::Position() const { return form_.ProgressPos(); }
void ConsoleLink::FormProgressBar::SetPosition(int pos) { form_.SetProgressPos(pos); }

// --- The console's side ------------------------------------------------------------------

bool ConsoleLogic::BindRemoteControl() { return link_->Bind(); }

void ConsoleLogic::CreateProgrammerClient() {
    link_->CreateClient();
    SetProgrammerClientPresent(link_->HasClient());
    // Through link_, so that a request during the console's release finds no client.
    SetProjectLoader([this](const std::string& path, bool asProject) {
        if (!link_) return 0;
        return asProject ? link_->LoadProject(path) : link_->LoadFile(path);
    });
}

void ConsoleLogic::SetupProgrammerLink() {
    DestroySerialPort();
    bool remote = true;
    if (running_.port != 0) {
        if (!OpenSerialLink()) return;  // no link at all
        running_.options &= ~OPT_REMOTE_LINK;
        remote = running_.together > 0;
    }
    if (!remote) return;
    SetProjectLoaded(false);
    running_.options |= OPT_REMOTE_LINK;
    link_->SetupRemote((running_.options & OPT_EXEC_PG4UW) != 0);
}

// COMn at 9600 baud, 8 data bits, watched by the port's thread, the receiver idle. A port
// that cannot be opened leaves no serial link (the link LED stays grey).
bool ConsoleLogic::OpenSerialLink() {
    const bool open = serial_->Open(running_.port);
    SetSerialPortOpen(open);
    return open;
}

void ConsoleLogic::DestroySerialPort() {
    if (serial_) serial_->Close();
    SetSerialPortOpen(false);
}

int ConsoleLogic::SendPgCommand(int command) { return link_->SendPgCommand(command); }

void ConsoleLogic::OnConnectPg() { link_->ConnectProgrammer(); }
void ConsoleLogic::OnDisconnectPg() { SendPgCommand(PG_CLOSE); }
void ConsoleLogic::OnShowPg() { SendPgCommand(PG_SHOW); }
void ConsoleLogic::OnHidePg() { SendPgCommand(PG_HIDE); }
