/*
 * Connects the UI queue to Qt's event loop: the queue's wake-up posts an event to this object,
 * whose handling on the GUI thread drains the queue. Construct it on that thread, as the queue is
 * bound to the constructing one.
 */
#include "platform/QtUiAdapter.h"

#include <QCoreApplication>
#include <QEvent>

#include "platform/Clock.h"
#include "platform/SanitizerHandOver.h"

namespace platform {
namespace {
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}

QtUiAdapter::QtUiAdapter(UiQueue& queue, QObject* parent) : QObject(parent), queue_(queue) {
    queue_.BindToCurrentThread();
    UiQueue::SetCurrent(&queue_);
    queue_.SetWakeup([this] {
        if (!wakePosted_.exchange(true)) {
            auto* e = new QEvent(kWakeEvent);
            HandOver(e);
            QCoreApplication::postEvent(this, e);
        }
    });
    if (SimClock::Active()) {
        UiQueue* q = &queue_;
        SimClock::Get().SetPump([q] {
            if (!q->IsUiThread()) return false;
            QCoreApplication::sendPostedEvents();
            return q->ProcessPending() > 0;
        });
    }
}

QtUiAdapter::~QtUiAdapter() {
    // The wake-up captures this object, so it must not outlast it.
    queue_.SetWakeup(nullptr);
    if (SimClock::Active()) SimClock::Get().SetPump(nullptr);
}

bool QtUiAdapter::event(QEvent* e) {
    TakeOver(e);
    if (e->type() == kWakeEvent) {
        // Cleared before draining, so that a message arriving meanwhile can post a fresh event.
        wakePosted_ = false;
        queue_.ProcessPending();
        return true;
    }
    return QObject::event(e);
}

}  // namespace platform
