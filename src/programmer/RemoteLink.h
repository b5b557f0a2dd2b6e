#pragma once
// The console's half of the remote-control link: the library's receive callback, the
// handling of WMU_REMOTE_LINE (trim, drop a repeat, hand to the site), the remote branch
// of the programmer link set-up and the programmer application commands.
//
// Reply road: library thread -> ReceiveText (cuts the text at line feeds) -> WMU_REMOTE_LINE
// to the receiver in the order of the sent messages, as a copy, without waiting for it to
// be handled (at most 64 on their way) -> HandleRemoteLine on the UI thread -> CSite.
//
// Order at the end: destroy the CSite (it closes the application), then this link, then
// unbind the library. The link's destructor stops the library's server first, so no line
// can be on its way to a link that is gone.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/UiQueue.h"

class CRemoteLib;
class CSite;
class ISiteHost;
class ISiteProgressBar;

namespace programmer {

// Longest received text the callback looks at.
constexpr std::size_t kMaxReceivedText = 2048;

// Cuts at most the first kMaxReceivedText bytes of text at every line feed and calls
// piece(line, length) for each piece in order, the empty piece after a final line feed
// included. Each piece is zero-terminated and valid during the call.
void SplitReceivedText(const char* text, const std::function<void(const char*, std::size_t)>& piece);

}  // namespace programmer

class CRemoteLink : public platform::MessageTarget {
public:
    CRemoteLink(CRemoteLib& lib, CSite* site);
    ~CRemoteLink() override;
    CRemoteLink(const CRemoteLink&) = delete;
    CRemoteLink& operator=(const CRemoteLink&) = delete;

    // The target of WMU_REMOTE_LINE (the console's window in the original design). The
    // link receives the messages itself unless the console names another target, which
    // must then pass them to HandleRemoteLine.
    static void SetReceiver(platform::MessageTarget* target);
    static platform::MessageTarget* Receiver();

    // The library's notification functions: the first cuts the text and hands the pieces
    // on, the other three do nothing.
    static void ReceiveText(const char* text);
    static void IgnoreCount(int32_t);
    static void IgnoreEvent();

    // WMU_REMOTE_LINE: trims, drops a repeat of the line handled last, hands it to the site.
    void HandleRemoteLine(std::size_t length, const char* line);
    intptr_t OnMessage(const platform::Message& m) override;
    const std::string& LastLine() const { return lastLine_; }

    // The remote branch of the programmer link set-up (the console has already cleared
    // its loaded flag and set its link bit): attaches the site to the owner, starts the
    // library's server once (service "telnet"), hands the progress bar to the site and,
    // with execProgrammer, opens the programmer application. Returns whether the server
    // is listening.
    bool SetupRemote(ISiteHost& owner, ISiteProgressBar* progressBar, bool execProgrammer);
    bool ServerStarted() const { return serverStarted_; }
    bool ServerListening() const { return serverListening_; }

    // Passes the command to the site and logs "LOG > Pg4uw command 'Open'" (and so on).
    int SendPgCommand(int command);

    // Before the site is destroyed: lines then go nowhere.
    void DetachSite() { site_ = nullptr; }

private:
    CRemoteLib& lib_;
    CSite* site_;
    ISiteHost* owner_ = nullptr;
    std::string lastLine_;
    bool serverStarted_ = false;
    bool serverListening_ = false;
};
