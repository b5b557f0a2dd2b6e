// The handler console. Runs in its workspace (the working directory, or --workspace DIR):
// ZorvCons.ini, DB/, logs/, data/ and the voice folder live there.
#include <QApplication>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/AutoRun.h"
#include "app/CZorvConsApp.h"
#include "app/CZorvView.h"
#include "platform/QtUiAdapter.h"
#include "platform/Trace.h"
#include "platform/UiQueue.h"

int main(int argc, char** argv) {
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
    if (!app.InitInstance()) return autorun ? AutoRun::kFailed : 0;
    if (autorun) autorun->Attach(app.View());
    const int code = qapp.exec();
    return code == 0 && autorun ? autorun->ExitCode() : code;
}
