#include "programmer/RemoteLink.h"

#include <atomic>
#include <cstring>

#include "common/MessageData.h"
#include "common/Messages.h"
#include "programmer/RemoteLib.h"
#include "programmer/ReplyText.h"
#include "programmer/Site.h"

namespace programmer {

void SplitReceivedText(const char* text,
                       const std::function<void(const char*, std::size_t)>& piece) {
    if (!text) return;
    std::size_t n = ::strnlen(text, kMaxReceivedText);
    std::string copy(text, n);  // cut in place: each line feed becomes a terminator
    std::size_t start = 0;
    for (std::size_t i = 0; i <= n; ++i) {
        if (i == n || copy[i] == '\n') {
            if (i < n) copy[i] = '\0';
            piece(copy.c_str() + start, i - start);
            start = i + 1;
        }
    }
}

}  // namespace programmer

namespace {
std::atomic<platform::MessageTarget*> g_receiver{nullptr};
}

CRemoteLink::CRemoteLink(CRemoteLib& lib, CSite* site) : lib_(lib), site_(site) {}

CRemoteLink::~CRemoteLink() {
    site_ = nullptr;
    if (g_receiver.load() == this) {
        // The server stops first (its thread may be handing this link a line right now;
        // the close keeps handling sent messages until the thread has ended).
        lib_.MakeClientServertCloseConnectionAndFree();
        g_receiver.store(nullptr);
    }
}

void CRemoteLink::SetReceiver(platform::MessageTarget* target) { g_receiver.store(target); }
platform::MessageTarget* CRemoteLink::Receiver() { return g_receiver.load(); }

void CRemoteLink::ReceiveText(const char* text) {
    platform::MessageTarget* target = g_receiver.load();
    platform::UiQueue* queue = platform::UiQueue::Current();
    if (!target || !queue) return;
    programmer::SplitReceivedText(text, [&](const char* line, std::size_t length) {
        queue->Send(target, msg::RemoteLine(length, line));
    });
}

void CRemoteLink::IgnoreCount(int32_t) {}
void CRemoteLink::IgnoreEvent() {}

void CRemoteLink::HandleRemoteLine(std::size_t length, const char* line) {
    if (!line) return;
    std::string_view piece(line, ::strnlen(line, length));
    std::string_view trimmed = programmer::TrimBlanks(piece);
    if (trimmed == lastLine_) return;  // the same report twice reaches the site once
    lastLine_.assign(trimmed);
    if (site_) site_->DispatchReply(lastLine_);
}

intptr_t CRemoteLink::OnMessage(const platform::Message& m) {
    if (m.id == msg::WMU_REMOTE_LINE) {
        const msg::RemoteLineData line = msg::ReadRemoteLine(m);
        HandleRemoteLine(line.length, line.text);
    }
    return 0;
}

bool CRemoteLink::SetupRemote(ISiteHost& owner, ISiteProgressBar* progressBar,
                              bool execProgrammer) {
    owner_ = &owner;
    if (site_) site_->Start(&owner);
    if (!serverStarted_) {
        serverStarted_ = true;
        if (!g_receiver.load()) SetReceiver(this);
        serverListening_ = lib_.CreateServerAndMakeListenToClients(
            &CRemoteLink::ReceiveText, &CRemoteLink::IgnoreCount, &CRemoteLink::IgnoreEvent,
            &CRemoteLink::IgnoreEvent, "telnet");
    }
    if (site_) site_->SetLaunchInfo(-1, nullptr, nullptr, progressBar);
    if (execProgrammer) SendPgCommand(PG_OPEN);
    return serverListening_;
}

int CRemoteLink::SendPgCommand(int command) {
    int r = site_ ? site_->RunCommand(command) : 0;
    static const char* const names[] = {"'Open'\r\n", "'Close'\r\n", "'Show'\r\n", "'Hide'\r\n"};
    if (owner_ && command >= 0 && command <= 3)
        owner_->SiteLog(std::string("LOG > Pg4uw command ") + names[command]);
    return r;
}
