#pragma once
// SIGTERM, SIGINT and SIGHUP as a call on the UI thread. The signal handler only writes
// the signal's number into a pipe (all that is safe there); a notifier on the pipe's
// read end, watched by the Qt event loop, calls the handler given here. While the watch
// lives, these signals no longer end the process by themselves.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace platform {

class EndSignalWatch : public QObject {
public:
    using Handler = std::function<void(int signal)>;
    // One watch per process.
    explicit EndSignalWatch(Handler handler, QObject* parent = nullptr);
    ~EndSignalWatch() override;  // the signals' default actions again
    EndSignalWatch(const EndSignalWatch&) = delete;
    EndSignalWatch& operator=(const EndSignalWatch&) = delete;

    bool Active() const { return notifier_ != nullptr; }
    // "SIGTERM", "SIGINT", "SIGHUP" or the number.
    static const char* Name(int signal);

private:
    void OnReadable();

    Handler handler_;
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace platform
