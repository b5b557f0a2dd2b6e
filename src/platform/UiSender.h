#pragma once
// Sends window messages for a thread that must never wait for the user-interface thread
// (the 1 ms scan). The message is queued here and returns at once; a thread of its own
// sends the queued messages one at a time, in the order they came, each with
// UiQueue::Send of the installed queue, so the receiver sees a sent message as before
// (handled before posted ones) and never a second one from here while it still handles
// the one before. The sender thread waits in the receiver's place.
//
// Queue takes one short lock and sets one event; it never allocates. Every target must
// outlive the sender's Stop.
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/Event.h"
#include "platform/Thread.h"
#include "platform/UiQueue.h"

namespace platform {

class UiSender {
public:
    static constexpr int kCapacity = 16;

    UiSender() = default;
    ~UiSender();  // Stop
    UiSender(const UiSender&) = delete;
    UiSender& operator=(const UiSender&) = delete;

    // Starts the sender thread; false when it runs already.
    bool Start(const std::string& name = "ui-sender");
    // Ends the thread once the message being sent has been handled (on the UI thread the
    // join handles it); messages still queued are dropped.
    void Stop();
    bool Running() const { return thread_.Running(); }

    // Any thread. False (nothing queued) when the thread does not run or kCapacity
    // messages wait already.
    bool Queue(MessageTarget* target, uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0);
    bool Queue(MessageTarget* target, const Message& m) { return Queue(target, m.id, m.wParam, m.lParam); }
    // Messages queued and not yet handled, the one being sent included.
    int Pending() const;
    bool Busy() const { return Pending() > 0; }

private:
    struct Item {
        MessageTarget* target = nullptr;
        Message m;
    };
    void Loop();

    mutable std::mutex lock_;
    Item ring_[kCapacity];
    int head_ = 0;   // the oldest message: the one being sent, which stays counted until handled
    int count_ = 0;  // queued, the one being sent included
    bool accepting_ = false;
    Event stop_;
    Event wake_;
    Thread thread_;
};

}  // namespace platform
