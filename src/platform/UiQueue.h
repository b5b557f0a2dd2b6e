#pragma once
// The message queue of the user-interface thread, standing in for window messages.
//
// Post queues a message and returns. Send from another thread queues it and blocks
// until the UI thread has handled it, then returns the handler's result; Send on the UI
// thread calls the handler at once. Sent messages are handled before posted ones, as
// Windows does, so "posted messages may arrive after later sent ones". Window timers
// are delivered as WM_TIMER messages through the same queue (one pending per timer).
//
// The queue itself is toolkit-free. An adapter runs it: the Qt adapter on the Qt event
// loop (QtUiAdapter.h), the plain adapter on a thread of its own (PlainUiThread).
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Event.h"

namespace platform {

struct Message {
    uint32_t id = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// A message whose parameters point at the sender's data (a text, an object), which lives
// only while the message is handled. It can only be sent, as Send waits for the handler:
// Post, SendNotify and UiSender take plain messages, so such a message cannot outlive its
// data in a queue (a posted text would be read after the sender freed it).
struct SentMessage {
    Message m;
};

// Anything that receives messages: the console, the line controller's window, a button.
class MessageTarget {
public:
    virtual ~MessageTarget();
    virtual intptr_t OnMessage(const Message& m) = 0;
};

class UiQueue {
public:
    UiQueue();
    ~UiQueue();
    UiQueue(const UiQueue&) = delete;
    UiQueue& operator=(const UiQueue&) = delete;

    // The process's UI queue (there is one UI thread), or null before one is installed.
    static UiQueue* Current();
    static void SetCurrent(UiQueue* q);

    // The calling thread becomes the UI thread.
    void BindToCurrentThread();
    bool IsUiThread() const;

    void Post(MessageTarget* target, uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0);
    intptr_t Send(MessageTarget* target, uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0);
    // The same for a message built by its typed helper (common/MessageData.h).
    void Post(MessageTarget* target, const Message& m) { Post(target, m.id, m.wParam, m.lParam); }
    intptr_t Send(MessageTarget* target, const Message& m) { return Send(target, m.id, m.wParam, m.lParam); }
    intptr_t Send(MessageTarget* target, const SentMessage& s) { return Send(target, s.m); }
    // Like Send, but returns at once (SendNotifyMessage): fn runs on the UI thread in the
    // order of the sent messages, so before anything posted and in step with this
    // thread's own sends. On the UI thread it runs at once. Dropped with its target.
    void Notify(MessageTarget* target, std::function<void()> fn);
    // SendNotifyMessage: a message that goes to the target as Send's does, in the order
    // of the sent messages, while the sender goes on at once (its result is not kept).
    void SendNotify(MessageTarget* target, uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0);
    void SendNotify(MessageTarget* target, const Message& m) { SendNotify(target, m.id, m.wParam, m.lParam); }

    // Like Post, for a call instead of a message: the queue owns fn until it has run on the
    // UI thread, in the order of the posted messages. A call not yet run is destroyed, never
    // run, when its target is forgotten or the queue goes away. For data that must outlive
    // the poster (a posted message's parameters cannot own anything).
    void PostCall(MessageTarget* target, std::function<void()> fn);

    // Drops queued messages and timers of a target that is going away.
    void Forget(MessageTarget* target);

    // Window timers: every periodMs a WM_TIMER (wParam = timerId) reaches the target;
    // setting an existing id restarts it. KillTimer of an unknown id is harmless.
    void SetTimer(MessageTarget* target, uint32_t timerId, uint32_t periodMs);
    void KillTimer(MessageTarget* target, uint32_t timerId);

    // UI thread: handles what is queued now, sent messages first. Returns the count.
    int ProcessPending();
    // UI thread: handles only sent messages (used while the UI thread waits).
    int ProcessSent();
    // Set while any message is queued; cleared when the queue empties.
    Event& Pending();
    Event& SentPending();

    // Called from any thread after something was queued (the Qt adapter wakes its loop).
    void SetWakeup(std::function<void()> wake);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Runs a UI queue on a thread of its own (tests of core code without Qt).
class PlainUiThread {
public:
    PlainUiThread();   // starts the thread and installs its queue as Current()
    ~PlainUiThread();  // stops it and uninstalls the queue
    UiQueue& Queue();
    // Runs fn on the UI thread and waits for it.
    void Invoke(const std::function<void()>& fn);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace platform
