#include "programmer/RemoteLink.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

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

// The lines handed to the console that it has not handled yet. The library's thread does
// not wait for each one: lines that came together reach the console in one go, without a
// wake-up of that thread between them (on a busy machine each costs up to milliseconds).
// It waits only while kMaxLinesOnTheWay are on their way, so a programmer that floods us
// is still held back by its socket.
constexpr int kMaxLinesOnTheWay = 64;

class LinesOnTheWay {
public:
    // Library thread: waits for room, then counts the line in.
    void Enter() {
        std::unique_lock<std::mutex> lk(m_);
        room_.wait(lk, [&] { return n_ < kMaxLinesOnTheWay; });
        ++n_;
    }
    void Leave() {
        {
            std::lock_guard<std::mutex> lk(m_);
            --n_;
        }
        room_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable room_;
    int n_ = 0;
};

LinesOnTheWay& OnTheWay() {
    static LinesOnTheWay w;
    return w;
}

// One line on its way: a copy of it, counted out when the console has handled it or when
// the queue drops it (its target gone, the queue ended).
class LineOnTheWay {
public:
    LineOnTheWay(const char* line, std::size_t length) : text_(line, length) { OnTheWay().Enter(); }
    ~LineOnTheWay() { Done(); }
    LineOnTheWay(const LineOnTheWay&) = delete;
    LineOnTheWay& operator=(const LineOnTheWay&) = delete;
    const std::string& Text() const { return text_; }
    void Done() {
        if (counted_) OnTheWay().Leave();
        counted_ = false;
    }

private:
    std::string text_;
    bool counted_ = true;
};
}  // namespace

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
        if (queue->IsUiThread()) {
            queue->Send(target, msg::RemoteLine(length, line));
            return;
        }
        // In the order of the sent messages, as the send would be; the pointer in the
        // message is that of the copy, valid while the console handles it.
        auto piece = std::make_shared<LineOnTheWay>(line, length);
        queue->Notify(target, [target, piece] {
            const std::string& t = piece->Text();
            target->OnMessage(msg::RemoteLine(t.size(), t.c_str()).m);
            piece->Done();
        });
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
