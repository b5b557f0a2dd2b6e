// pgsim: the programmer simulator that the console launches in place of the programmer
// application. It connects to the console's remote-control server and answers its
// commands with the programmer's reply lines (docs/remote-protocol.md); on a serial line
// it speaks the frame protocol (docs/serial-protocol.md); it can do both at once.
#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "common/Version.h"
#include "platform/InstanceGuard.h"
#include "platform/QtMessages.h"
#include "remotelib/Handshake.h"
#include "sim/pgsim/PgSimEngine.h"
#include "sim/pgsim/PgSimOptions.h"
#include "sim/pgsim/SerialEngine.h"
#include "sim/pgsim/ui/PgSimWindow.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// One pgsim per workspace: the guard's name is made from the workspace's full path.
std::string GuardName(const std::string& workspace) {
    std::error_code ec;
    std::string full = std::filesystem::weakly_canonical(std::filesystem::absolute(workspace, ec), ec).string();
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(full.data()),
                       full.size(), nullptr, 0);
    char hex[2 * sizeof hash + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return std::string("pgsim-") + hex;
}

bool HasDisplay() {
    return std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") ||
           std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("pgsim %s\n", zorv::kVersion);
            return 0;
        }
    pgsim::Options o;
    std::string message;
    bool help = false;
    if (!pgsim::ParseOptions(argc, argv, o, message, help)) {
        std::fprintf(stderr, "%s\n%s", message.c_str(), pgsim::Usage().c_str());
        return 2;
    }
    if (help) {
        std::printf("%s", pgsim::Usage().c_str());
        return 0;
    }
    if (sodium_init() < 0) {
        std::fprintf(stderr, "pgsim: cannot start the random generator\n");
        return 2;
    }
    // A key that is there but not safe is refused; a missing one the console makes.
    if (o.RemoteLink()) {
        remoteauth::Key key;
        bool missing = false;
        if (!remoteauth::ReadKey(o.KeyPath(), key, message, &missing) && !missing) {
            std::fprintf(stderr, "pgsim: %s\n", message.c_str());
            return 2;
        }
        sodium_memzero(key.data(), key.size());
    }
    // Started by the console, our Qt's own notes stay out of the console's output.
    if (o.remoteEnabled) platform::QtMessagesToTrace();
    // A second pgsim for the same workspace hands over to the first.
    using Outcome = platform::InstanceGuard::Outcome;
    auto guard = std::make_unique<platform::InstanceGuard>(GuardName(o.workspace));
    switch (guard->Acquire(o.workspace)) {
        case Outcome::Acquired: break;
        case Outcome::OtherInstance:
            std::printf("pgsim: already running for this workspace; brought it to the front\n");
            return 0;
        case Outcome::Refused:
            std::fprintf(stderr, "pgsim: %s: pgsim does not start unguarded\n", guard->Problem().c_str());
            return 2;
        case Outcome::Unguarded:
            std::fprintf(stderr, "pgsim: %s: pgsim runs unguarded, a second one would not be stopped\n",
                         guard->Problem().c_str());
            break;
    }
    if (!o.headless && !HasDisplay()) {
        std::fprintf(stderr, "pgsim: no display, running without a window\n");
        o.headless = true;
    }

    std::unique_ptr<QCoreApplication> app;
    if (o.headless)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);

    // SIGTERM and SIGINT end the event loop normally, so the counts are printed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0) {
        std::signal(SIGTERM, OnSignal);
        std::signal(SIGINT, OnSignal);
        std::signal(SIGHUP, OnSignal);
        auto* sn = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, app.get());
        QObject::connect(sn, &QSocketNotifier::activated, app.get(), &QCoreApplication::quit);
    }

    pgsim::Counts counts(o.countsFile);
    pgsim::Outcomes outcomes(o);
    pgsim::Engine engine(o, counts, outcomes);
    std::unique_ptr<pgsim::SerialEngine> serial;
    if (o.SerialLine()) {
        serial = std::make_unique<pgsim::SerialEngine>(o, counts, outcomes);
        std::string error;
        if (!serial->Begin(error)) {
            std::fprintf(stderr, "pgsim: %s\n", error.c_str());
            return 2;
        }
        std::printf("pgsim: serial line %s\n", serial->LineName().c_str());
        std::fflush(stdout);
    }
    QObject::connect(&engine, &pgsim::Engine::Finished, app.get(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    std::unique_ptr<pgsim::Window> window;
    if (!o.headless) {
        window = std::make_unique<pgsim::Window>(engine, serial.get(), o.RemoteLink());
        window->show();
    }
    pgsim::Window* shown = window.get();
    guard->SetRaiseHandler([&engine, shown] {  // on the guard's own thread
        QMetaObject::invokeMethod(&engine, [&engine, shown] {
            engine.Raise();
            if (shown) {
                shown->showNormal();
                shown->raise();
                shown->activateWindow();
            }
        }, Qt::QueuedConnection);
    });
    if (o.RemoteLink()) engine.Begin();
    int rc = app->exec();
    guard.reset();  // no more raise requests for an engine about to go
    std::printf("pgsim counts: %s\n", engine.CountsText().c_str());
    std::fflush(stdout);
    window.reset();
    serial.reset();  // removes the pty's link
    return rc;
}
