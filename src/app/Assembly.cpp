#include "app/Assembly.h"

#include <cstdio>
#include <filesystem>

#include "app/CMainFrame.h"
#include "app/CZorvView.h"
#include "app/LineAssembly.h"
#include "app/MachineWindow.h"
#include "app/ProductionWindow.h"
#include "app/console/ConsoleLink.h"
#include "app/console/ShopFeed.h"
#include "fleet/MqttSettings.h"
#include "platform/InstanceGuard.h"
#include "platform/UiQueue.h"
#include "programmer/RemoteLib.h"
#include "records/DatabaseSettings.h"
#include "records/Query.h"
#include "records/ui/StartupLogin.h"
#include "settings/IniFile.h"
#include "widgets/MessageBox.h"

namespace app {

namespace {
std::string Workspace() {
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
}
}  // namespace

Assembly::Assembly() = default;

Assembly::~Assembly() { Release(); }

void Assembly::Construct() {
    frame_ = new CMainFrame();
    view_ = new CZorvView(frame_);
    ConsoleLogic& logic = view_->Logic();
    if (!logic.BindRemoteControl()) {
        const std::string failure = "cannot load the remote-control library " + CRemoteLib::ConfiguredPath() + ": " +
                                    logic.Link().Library().BindError();
        ui::ShowMessage(nullptr, QT_TRANSLATE_NOOP("MessageBox", "Load remote control error!"),
                        QT_TRANSLATE_NOOP("MessageBox", "error"), ui::Icon::Stop);
        EndProcess(CZorvView::kStartFailed, failure);
    }
    logic.CreateProgrammerClient();
}

bool Assembly::CreateConsole() {
    if (!view_) return false;
    ConsoleLogic& logic = view_->Logic();
    // Only one console per user.
    const std::string unguarded = TakeInstanceGuard();
    ConnectDatabaseAndLogin();
    // The start-up window takes the log lines until the form is first shown.
    view_->ShowStartupWindow();
    logic.LogLine("LOG > Startup Kolvar...\r\n");
    if (!unguarded.empty()) logic.LogLine("ERR > " + unguarded + "\r\n");
    OpenDeviceJournal();
    view_->LoadPicturesAndFonts();
    logic.ReadRunningSettings();
    // The card and, with the simulated card, the machine behind it.
    const LineChoice line = ReadLineChoice(settings::ProfileFile());
    AssembleLine(logic, line);
    logic.CreateLineController();
    StartShopFeed();
    // With the simulated card the View menu shows the simulated machine.
    InstallMachineWindow(frame_, logic.Machine());
    // View > Production... and, for level 1, Handler > Socket changed...
    InstallProductionWindow(frame_, logic);
    return true;
}

void Assembly::Release() {
    if (view_) view_->OnDestroyWindow();  // runs once; the frame's own call does nothing
    feed_.reset();
    // The frame goes, and the console with it, in its release order.
    delete frame_;
    frame_ = nullptr;
    view_ = nullptr;
    guard_.reset();
    if (query_) query_->CloseStatement();
    query_.reset();
}

std::string Assembly::TakeInstanceGuard() {
    using Outcome = platform::InstanceGuard::Outcome;
    guard_ = std::make_unique<platform::InstanceGuard>("ZorvControlSoftwareForKolvar7100");
    CMainFrame* frame = frame_;
    guard_->SetRaiseHandler([frame] {
        if (auto* q = platform::UiQueue::Current()) q->Post(frame, CMainFrame::kComeToFront);
    });
    switch (guard_->Acquire(Workspace())) {
        case Outcome::Acquired: return {};
        case Outcome::OtherInstance: {
            // The first copy comes to the front; the one who started this copy (a script,
            // the unattended run) learns why nothing else happens.
            const platform::InstanceGuard::Holder& other = guard_->Other();
            std::string who = other.pid > 0 ? "process " + std::to_string(other.pid) : std::string();
            if (!other.note.empty()) who += (who.empty() ? "" : ", ") + std::string("workspace ") + other.note;
            EndProcess(0, "another copy of the console runs" + (who.empty() ? std::string() : " (" + who + ")") +
                              "; it was asked to come to the front");
        }
        case Outcome::Refused:
            ui::ShowMessageOf(nullptr,
                              QT_TRANSLATE_NOOP("MessageBox",
                                                "The console cannot make sure that it runs only once:\n\n%1.\n\nAnother user "
                                                "could start a second console beside this one. Have the "
                                                "administrator remove it, then start the console again."),
                              {guard_->Problem()}, QT_TRANSLATE_NOOP("MessageBox", "INSTANCE GUARD ERROR"), ui::Icon::Stop);
            EndProcess(CZorvView::kStartFailed, guard_->Problem() + ": the console does not start unguarded");
        case Outcome::Unguarded: break;
    }
    // The guard cannot be had at all: the console runs, but says that a second copy would
    // not be stopped.
    const std::string text = guard_->Problem() + ": the console runs unguarded, a second copy would not be stopped";
    std::fprintf(stderr, "zorvcons: %s\n", text.c_str());
    return text;
}

void Assembly::ConnectDatabaseAndLogin() {
    ConsoleLogic& logic = view_->Logic();
    const std::string connection = records::ConnectionString(settings::ProfileFile());
    // An empty workspace, with neither the INI file nor the database (the first start of an
    // installed console): say how to make the database rather than the driver's refusal.
    std::error_code noIni;
    const std::string missing = std::filesystem::exists(settings::ProfileFile().Path(), noIni)
                                    ? std::string()
                                    : records::MissingDatabaseFile(connection);
    if (!missing.empty()) {
        const std::string workspace = Workspace();
        ui::ShowMessageOf(nullptr,
                          QT_TRANSLATE_NOOP("MessageBox",
                                            "The workspace %1 has no records database (%2).\n\nMake it once in the "
                                            "workspace with\n\n    cd %1\n    zorv-provision --admin-id ID --admin-name NAME\n\n"
                                            "(it asks for the administrator's password), then start the console again."),
                          {workspace, missing}, QT_TRANSLATE_NOOP("MessageBox", "No records database"), ui::Icon::Stop);
        EndProcess(CZorvView::kStartFailed, "no records database " + missing + " in the workspace " + workspace +
                                                ": make it with zorv-provision (see zorv-provision --help)");
    }
    connection_ = connection;
    std::string failure;
    switch (records::ui::ConnectAndLogin(view_, query_, logic.Member(), connection, &logic, &failure)) {
        case records::ui::StartupResult::Proceed: break;
        case records::ui::StartupResult::Exit: EndProcess(0);
        case records::ui::StartupResult::Failed: EndProcess(CZorvView::kStartFailed, failure);
    }
    logic.SetQuery(query_.get());
}

void Assembly::OpenDeviceJournal() {
    ConsoleJournal& journal = view_->Logic().Journal();
    if (!journal.Open()) return;
    if (query_) journal.RecoverWorkReport(*query_);
    journal.Maintain();
    journal.StartDeviceTable(connection_);
}

void Assembly::StartShopFeed() {
    ConsoleLogic& logic = view_->Logic();
    // The records' handler name, so that topics and uids name the same handler.
    feed_ = console::ShopFeed::Create(logic, fleet::ReadMqttSettings(logic.Journal().Handler()));
}

}  // namespace app
