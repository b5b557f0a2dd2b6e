#pragma once
// The programmer link in the console: the binding of the remote-control library, the
// programmer client (CSite) with the console's half of the remote link, the programmer
// application commands with their log lines, and the client's events handed to the
// console (programming cycle, project loading, display).
//
// Order at the end (the console's destruction): the programmer client (it closes the
// programmer application), the library's server, the link half, the library binding.
// The receiver of WMU_REMOTE_LINE is the console itself, which hands each line here.
#include <cstdint>
#include <memory>
#include <string>

#include "programmer/RemoteLib.h"
#include "programmer/Site.h"

class CRemoteLink;
class ConsoleForm;
class ConsoleLogic;
namespace platform {
struct Message;
}

class ConsoleLink : public ISiteHost {
public:
    ConsoleLink(ConsoleLogic& console, ConsoleForm& form);
    ~ConsoleLink() override;
    ConsoleLink(const ConsoleLink&) = delete;
    ConsoleLink& operator=(const ConsoleLink&) = delete;

    // Console construction: binds the library ([REMOTELIB] Library, by default
    // libremotelb.so beside the program); false when it cannot be loaded.
    bool Bind();
    // Console construction: the programmer client and the console's half of the link.
    void CreateClient();
    bool HasClient() const { return site_ != nullptr; }

    // The remote branch of the programmer link set-up: the client attached to the
    // console, the progress bar set up (once), the library's server started (once, with
    // the console as receiver of the lines), the bar handed to the client and, with
    // execProgrammer ("Exec pg4uw"), the programmer application opened.
    void SetupRemote(bool execProgrammer);
    // The programmer application: 0 Open, 1 Close, 2 Show, 3 Hide; logs
    // "LOG > Pg4uw command 'Open'" and so on. Returns the client's answer.
    int SendPgCommand(int command);
    // "&Connect PG4UW": the progress bar to the client again, then Open.
    void ConnectProgrammer();

    // The client's operations for the console (0 when there is no client).
    int Operate(int32_t operation);
    int LoadProject(const std::string& path);
    int LoadFile(const std::string& path);

    // WMU_REMOTE_LINE, received by the console.
    intptr_t OnRemoteLine(const platform::Message& m);

    // ISiteHost: every event first stops REMOTEINTERVAL_TIMER.
    void OnSiteEvent(uint16_t event, const SiteEventArgs& args) override;
    void SiteLog(const std::string& text) override;

    CRemoteLib& Library() { return lib_; }
    CSite* Site() { return site_.get(); }
    CRemoteLink* Remote() { return remote_.get(); }
    bool ServerListening() const;

private:
    // The form's programming progress bar (1826) as the client moves it.
    class FormProgressBar : public ISiteProgressBar {
    public:
        explicit FormProgressBar(ConsoleForm& form) : form_(form) {}
        bool IsLive() const override { return true; }  // the bar lives as long as the form
        int Position() const override;
        void SetPosition(int pos) override;

    private:
        ConsoleForm& form_;
    };

    ConsoleLogic& console_;
    ConsoleForm& form_;
    FormProgressBar bar_;
    CRemoteLib lib_;
    std::unique_ptr<CSite> site_;
    std::unique_ptr<CRemoteLink> remote_;
    bool progressSetUp_ = false;
};
