#include "platform/EndSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
std::atomic<int> g_writeEnd{-1};

void OnSignal(int signal) {
    const int saved = errno;
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        // A full pipe already holds a signal for the UI thread: dropping this one is fine.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

EndSignalWatch::EndSignalWatch(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return;  // the signals keep their default actions
    }
    g_writeEnd.store(pipe_[1]);
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : kSignals) ::sigaction(s, &sa, nullptr);
}

EndSignalWatch::~EndSignalWatch() {
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    if (notifier_)
        for (int s : kSignals) ::sigaction(s, &sa, nullptr);
    g_writeEnd.store(-1);
    delete notifier_;
    for (int fd : pipe_)
        if (fd >= 0) ::close(fd);
}

void EndSignalWatch::OnReadable() {
    unsigned char bytes[16];
    const ssize_t n = ::read(pipe_[0], bytes, sizeof bytes);
    // Each signal is handed on; the handler decides what a repeated one means.
    for (ssize_t i = 0; i < n; ++i) handler_(bytes[i]);
}

const char* EndSignalWatch::Name(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "signal";
    }
}

}  // namespace platform
