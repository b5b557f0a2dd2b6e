#include "app/CZorvConsApp.h"

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/AutoRun.h"
#include "app/CMainFrame.h"
#include "app/CZorvView.h"
#include "platform/EndSignals.h"
#include "platform/QtUiAdapter.h"
#include "platform/Trace.h"
#include "platform/UiQueue.h"

CZorvConsApp::~CZorvConsApp() { ExitInstance(); }

bool CZorvConsApp::InitInstance() {
    QCoreApplication::setOrganizationName("Talmet Works");
    QCoreApplication::setApplicationName("ZorvCons");
    frame_ = new CMainFrame();
    view_ = new CZorvView(frame_);  // console construction
    if (!view_->OnCreate()) return false;
    frame_->setCentralWidget(view_);
    frame_->show();  // the console is first shown
    return true;
}

void CZorvConsApp::ExitInstance() {
    // Qt never deletes a top-level window by itself: without this the console's release
    // order would not run at all.
    delete frame_;
    frame_ = nullptr;
    view_ = nullptr;
}

int CZorvConsApp::Main(int argc, char** argv, const std::function<void(CZorvConsApp&)>& started) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--trace") platform::TraceOpen("stderr");
        else if (a.rfind("--trace=", 0) == 0) platform::TraceOpen(a.substr(8));
        else if (a == "--workspace" && i + 1 < argc && chdir(argv[++i]) != 0) {
            std::fprintf(stderr, "zorvcons: cannot enter workspace %s: %s\n", argv[i], std::strerror(errno));
            return 1;
        }
    }
    QApplication qapp(argc, argv);
    platform::UiQueue queue;
    platform::QtUiAdapter adapter(queue);
    // --autorun ID: the unattended run (the password on standard input).
    std::unique_ptr<AutoRun> autorun = AutoRun::FromArguments(argc, argv);
    if (autorun) autorun->Begin();
    CZorvConsApp app;
    bool up = false;
    // A signal ends the console like a confirmed Exit. During the start-up it leaves the
    // open dialog as a cancel would (a cancelled login ends with 0).
    platform::EndSignalWatch endSignals([&app, &up](int signal) {
        if (up && app.View()) app.View()->EndOnSignal(signal);
        else QCoreApplication::exit(0);
    });
    if (!app.InitInstance()) return autorun ? AutoRun::kFailed : 0;
    up = true;
    if (autorun) autorun->Attach(app.View());
    if (started) started(app);
    const int code = qapp.exec();
    up = false;  // a signal during the release (its waits may handle events) is not a second end
    app.ExitInstance();
    // What is left now are the main thread and those of the libraries (Qt's, the sound
    // system's), by their names.
    std::error_code ec;
    int threads = 0;
    std::string names;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec); !ec && it != decltype(it)();
         it.increment(ec)) {
        ++threads;
        std::FILE* f = std::fopen((it->path() / "comm").c_str(), "r");
        char name[32] = {};
        if (f && std::fgets(name, sizeof name, f)) names += " " + std::string(name, std::strcspn(name, "\n"));
        if (f) std::fclose(f);
    }
    platform::Tracef("==== ZorvCons : released, %d thread(s) left:%s ====\r\n", threads, names.c_str());
    return code == 0 && autorun ? autorun->ExitCode() : code;
}
