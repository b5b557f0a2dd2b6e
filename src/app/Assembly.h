#pragma once
// The one place where the console program is assembled. It reads the settings that
// choose the parts (the card's backend and the simulated machine, the records database,
// the shop's broker), makes the parts in the start-up's order and hands each one what it
// needs: the frame and the console form with its operator logic, the programmer link,
// the single-instance guard, the records database and the login, the device journal, the
// line controller with its sequencers, the shop feed and the View menu's windows. The form
// only shows and forwards; the logic and the drivers read none of these settings.
//
// Order (console construction, then console window creation):
//   frame and form -> remote-control library bound (a failure ends the process) ->
//   programmer client -> instance guard -> records database and login -> start-up window
//   -> "LOG > Startup Kolvar..." -> device journal (the work report brought up to date) ->
//   pictures and fonts -> running settings -> line controller -> shop feed -> windows.
// Release: the console window's destruction (log saved, work report written, timers
// stopped, line controller's window closed), the shop feed, the console (its parts in
// their order, the line controller last), the instance guard, the records database.
#include <memory>
#include <string>

class CMainFrame;
class CZorvView;
namespace platform {
class InstanceGuard;
}
namespace records {
class CQuery;
}
namespace console {
class ShopFeed;
}

namespace app {

class Assembly {
public:
    Assembly();
    ~Assembly();  // Release
    Assembly(const Assembly&) = delete;
    Assembly& operator=(const Assembly&) = delete;

    // Console construction: the frame, the form with its logic, the remote-control
    // binding (its box and the end of the process when it cannot be bound), the
    // programmer client.
    void Construct();
    // Console window creation, after Construct. A second copy, a refused guard, a missing
    // or unreachable records database and a cancelled login end the process (see
    // CZorvView::kStartFailed); true otherwise.
    bool CreateConsole();
    // Everything goes in the release order above. Safe to call more than once.
    void Release();

    CMainFrame* Frame() const { return frame_; }
    CZorvView* View() const { return view_; }

private:
    // The single-instance guard. Ends the process for a second copy (code 0, a line on
    // standard error) and for a guard that another user could defeat (its box, then
    // kStartFailed); returns what to log when no guard can be had at all.
    std::string TakeInstanceGuard();
    // The records database ([DATABASE] Connection and Path) and the login dialog; only
    // returns when the console goes on.
    void ConnectDatabaseAndLogin();
    // The device journal of the workspace: opened, the work report brought up to date from
    // it, old records pruned, and its records forwarded to the device table.
    void OpenDeviceJournal();
    // [MQTT]: the console's state, alarms and device records to the shop's broker.
    void StartShopFeed();

    CMainFrame* frame_ = nullptr;  // owns the form, which owns the logic
    CZorvView* view_ = nullptr;
    std::unique_ptr<console::ShopFeed> feed_;  // ended before the logic
    std::unique_ptr<platform::InstanceGuard> guard_;
    std::unique_ptr<records::CQuery> query_;  // the records database, released last
    std::string connection_;                  // its connection string
};

}  // namespace app
