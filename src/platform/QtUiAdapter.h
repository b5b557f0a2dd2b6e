#pragma once
// Runs the UI queue on the Qt event loop of the GUI thread: a queued message wakes the
// loop with one custom event, whose handling empties the queue. With the simulated clock
// it also lets an advancing test thread (the GUI thread) handle Qt events and messages.
#include <QObject>
#include <atomic>

#include "platform/UiQueue.h"

namespace platform {

class QtUiAdapter : public QObject {
public:
    explicit QtUiAdapter(UiQueue& queue, QObject* parent = nullptr);
    ~QtUiAdapter() override;

protected:
    bool event(QEvent* e) override;

private:
    UiQueue& queue_;
    std::atomic<bool> wakePosted_{false};
};

}  // namespace platform
