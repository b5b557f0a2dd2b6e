/*
 * Queue copies messages into a fixed ring, and Loop, on the thread Start creates, delivers them
 * from its head. lock_ guards the ring and accepting_, while the events only wake the thread.
 */
#include "platform/UiSender.h"

namespace platform {

UiSender::~UiSender() { Stop(); }

bool UiSender::Start(const std::string& name) {
    if (thread_.Running()) return false;
    thread_.Join();  // one that has ended
    stop_.Reset();
    wake_.Reset();
    {
        std::lock_guard<std::mutex> lk(lock_);
        head_ = count_ = 0;
        accepting_ = true;
    }
    if (thread_.Start([this] { Loop(); }, Priority::Normal, name)) return true;
    std::lock_guard<std::mutex> lk(lock_);
    accepting_ = false;
    return false;
}

void UiSender::Stop() {
    {
        std::lock_guard<std::mutex> lk(lock_);
        // Refusing new messages before the join means nothing can enter the ring between the
        // thread's end and the clearing below.
        accepting_ = false;
    }
    stop_.Set();
    thread_.Join();
    std::lock_guard<std::mutex> lk(lock_);
    head_ = count_ = 0;
}

bool UiSender::Queue(MessageTarget* target, uint32_t id, uintptr_t wParam, intptr_t lParam) {
    if (!target) return false;
    {
        std::lock_guard<std::mutex> lk(lock_);
        if (!accepting_ || count_ == kCapacity) return false;
        // The tail wraps round: with head_ 14 and count_ 3, the slot is 17 % 16 = 1.
        ring_[(head_ + count_) % kCapacity] = Item{target, Message{id, wParam, lParam}};
        ++count_;
    }
    wake_.Set();
    return true;
}

int UiSender::Pending() const {
    std::lock_guard<std::mutex> lk(lock_);
    return count_;
}

void UiSender::Loop() {
    Event* evs[2] = {&stop_, &wake_};
    for (;;) {
        Item it;
        bool have = false;
        {
            std::lock_guard<std::mutex> lk(lock_);
            if (count_ > 0) {
                it = ring_[head_];
                have = true;
            } else {
                wake_.Reset();  // under the lock: a Queue after this sets it again
            }
        }
        if (!have) {
            if (WaitAny(evs, 2) == 0) return;
            continue;
        }
        if (stop_.IsSet()) return;
        // Sent without lock_, so Queue and Pending don't wait for the handler. The item is counted
        // off afterwards, even when no queue is installed and it is dropped.
        if (UiQueue* q = UiQueue::Current()) q->Send(it.target, it.m.id, it.m.wParam, it.m.lParam);
        std::lock_guard<std::mutex> lk(lock_);
        head_ = (head_ + 1) % kCapacity;
        --count_;
    }
}

}  // namespace platform
