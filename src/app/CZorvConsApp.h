#pragma once
// The application object: builds the frame and the console in their order, and at the end
// releases them in theirs.
#include <functional>
#include <memory>

#include "app/Assembly.h"

class CMainFrame;
class CZorvView;

class CZorvConsApp {
public:
    CZorvConsApp() = default;
    ~CZorvConsApp();  // ExitInstance, when it has not run yet
    CZorvConsApp(const CZorvConsApp&) = delete;
    CZorvConsApp& operator=(const CZorvConsApp&) = delete;

    // False ends the process.
    bool InitInstance();
    // The frame goes, and the console with it: the console window's destruction (log saved,
    // work report written, timers stopped, line controller's window closed), then the
    // console's destruction in its release order. Safe to call more than once.
    void ExitInstance();
    CMainFrame* Frame() const { return assembly_ ? assembly_->Frame() : nullptr; }
    CZorvView* View() const { return assembly_ ? assembly_->View() : nullptr; }

    // The whole program as main() runs it: command line, application, console, event loop,
    // release. started, when set, runs once the console is up (test programs drive it).
    // SIGTERM, SIGINT and SIGHUP end it in order, like a confirmed Exit, with code 0.
    static int Main(int argc, char** argv, const std::function<void(CZorvConsApp&)>& started = {});

private:
    std::unique_ptr<app::Assembly> assembly_;  // the program's parts
};
