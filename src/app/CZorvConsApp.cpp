#include "app/CZorvConsApp.h"

#include <QApplication>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/AutoRun.h"
#include "app/CMainFrame.h"
#include "app/CommandLine.h"
#include "app/Language.h"
#include "common/Version.h"
#include "app/CZorvView.h"
#include "app/LineAssembly.h"
#include "platform/ClockScale.h"
#include "platform/EndSignals.h"
#include "platform/QtMessages.h"
#include "platform/QtUiAdapter.h"
#include "platform/Trace.h"
#include "platform/UiQueue.h"
#include "settings/IniFile.h"
#include "settings/Keys.h"
#include "widgets/MessageBox.h"

CZorvConsApp::~CZorvConsApp() { ExitInstance(); }

bool CZorvConsApp::InitInstance() {
    QCoreApplication::setOrganizationName("Talmet Works");
    QCoreApplication::setApplicationName("ZorvCons");
    assembly_ = std::make_unique<app::Assembly>();
    assembly_->Construct();  // console construction
    if (!assembly_->CreateConsole()) return false;  // console window creation
    CMainFrame* frame = assembly_->Frame();
    frame->setCentralWidget(assembly_->View());
    frame->show();  // the console is first shown
    return true;
}

void CZorvConsApp::ExitInstance() {
    // Qt never deletes a top-level window by itself: without this the console's release
    // order would not run at all.
    if (assembly_) assembly_->Release();
    assembly_.reset();
}

namespace {

constexpr int kWrongUsage = 2;

const char* const kUsage =
    "usage: zorvcons [--workspace DIR] [--trace[=FILE]] [--speed N]\n"
    "                [--autorun ID [--autorun-limit=SECONDS] [--autorun-devices=N [--autorun-faults=M]]]\n"
    "                [Qt options: -platform NAME, -style NAME, ...]\n"
    "\n"
    "The Kolvar7100 handler console. It runs in its workspace: the working directory, or DIR\n"
    "with --workspace. The workspace holds ZorvCons.ini, the records database DB/ZorvCons.db\n"
    "(made by zorv-provision), logs/ and data/.\n"
    "\n"
    "  --workspace DIR        run in DIR\n"
    "  --trace[=FILE]         step-by-step traces to standard error (or FILE)\n"
    "  --autorun ID           the unattended demo run, logged in as ID (password on stdin)\n"
    "  --autorun-limit=S      end the unattended run as failed after S seconds (600)\n"
    "  --autorun-devices=N    the unattended run feeds N devices, empties full tubes and\n"
    "                         refills the input tube, then ends with TUBE END\n"
    "  --autorun-faults=M     ... and causes one of the machine's troubles about every M devices\n"
    "  --speed N              program time N times as fast as real time (1 to 100; the\n"
    "                         simulated machine only; default [SIM] Speed, 1)\n"
    "  --help                 this text\n"
    "  --version              the version\n"
    "\n"
    "Exit codes: 0 after Exit, a signal, a cancelled login or for a second copy (the first\n"
    "comes to the front); 1 when the start fails; 2 for a wrong command line (an unknown\n"
    "option, a missing value); 3 when an unattended run fails.\n";

// The faster clock's factor: --speed, else [SIM] Speed (taken to the nearest of 1 to the
// highest). Refused with a reason for the real card: the machine keeps real time.
bool ChooseSpeed(const startup::CommandLine& cl, int& factor, std::string& refusal) {
    const settings::IniFile& ini = settings::ProfileFile();
    factor = cl.speed > 0 ? cl.speed
                          : std::clamp(settings::keys::SimSpeed.Read(ini), 1, platform::kMaxClockScale);
    if (factor == 1) return true;
    const app::LineChoice line = app::ReadLineChoice(ini);
    if (line.simulated) return true;
    const std::string& driver = line.driver;
    refusal = std::string(cl.speed > 0 ? "--speed " : "[SIM] Speed=") + std::to_string(factor) +
              " runs the clock faster than life, which only the simulated machine can follow; this "
              "workspace uses the real card ([IO] Driver=" + driver + "). Set [IO] Driver=sim, or leave the speed at 1.";
    return false;
}

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

}  // namespace

int CZorvConsApp::Main(int argc, char** argv, const std::function<void(CZorvConsApp&)>& started) {
    // Answered before anything else starts: no display, workspace or database needed.
    startup::CommandLine cl;
    std::string wrong;
    if (!startup::ParseCommandLine(argc, argv, cl, wrong)) {
        std::fprintf(stderr, "zorvcons: %s\n\n%s", wrong.c_str(), kUsage);
        return kWrongUsage;
    }
    if (cl.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("zorvcons %s\n", zorv::kVersion);
        return 0;
    }
    if (cl.hasTrace) platform::TraceOpen(cl.trace);
    if (cl.hasWorkspace && chdir(cl.workspace.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        std::fprintf(stderr, "zorvcons: cannot enter workspace %s: %s\n", cl.workspace.c_str(), why.c_str());
        // Started from the desktop entry nobody reads standard error: a box says it.
        if (HasDisplay()) {
            QApplication qapp(argc, argv);
            lang::Apply(lang::Choose("", QLocale::system()));
            ui::ShowMessageOf(nullptr,
                              QT_TRANSLATE_NOOP("MessageBox",
                                                "Cannot enter the workspace %1: %2.\n\nThe operator's account must be in "
                                                "the group zorv (adduser NAME zorv, then log in again) and the folder "
                                                "must exist."),
                              {cl.workspace, why},
                            QT_TRANSLATE_NOOP("MessageBox", "ZorvCons"), ui::Icon::Stop);
        }
        return 1;
    }
    // Before any platform thread, timer or wait: every one of them goes by the factor.
    int speed = 1;
    std::string refusal;
    if (!ChooseSpeed(cl, speed, refusal)) {
        std::fprintf(stderr, "zorvcons: %s\n", refusal.c_str());
        if (HasDisplay() && !cl.autorun) {
            QApplication qapp(argc, argv);
            lang::Apply(lang::Choose("", QLocale::system()));
            ui::ShowMessage(nullptr, refusal, QT_TRANSLATE_NOOP("MessageBox", "ZorvCons"), ui::Icon::Stop);
        }
        return cl.speed > 0 ? kWrongUsage : 1;
    }
    platform::SetClockScale(speed);
    if (speed > 1) platform::Tracef("==== ZorvCons : the clock runs %d times as fast as real time ====\r\n", speed);
    // The unattended run's output is what its operator reads: Qt's own notes go to the
    // trace channel.
    if (cl.autorun) platform::QtMessagesToTrace();
    QApplication qapp(argc, argv);
    // Before any window: every text is looked up when its window is made.
    lang::ApplyFromSettings();
    platform::UiQueue queue;
    platform::QtUiAdapter adapter(queue);
    // --autorun ID: the unattended run (the password on standard input).
    std::unique_ptr<AutoRun> autorun =
        cl.autorun ? AutoRun::WithPasswordFromInput(cl.autorunId, cl.autorunLimitSeconds, cl.autorunDevices,
                                                    cl.autorunFaults)
                   : nullptr;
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
