#include "platform/UiQueue.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/Clock.h"
#include "platform/Thread.h"
#include "platform/TimerService.h"
#include "platform/WindowMessages.h"

namespace platform {

MessageTarget::~MessageTarget() {
    if (UiQueue* q = UiQueue::Current()) q->Forget(this);
}

namespace {
std::atomic<UiQueue*> g_current{nullptr};

struct Item {
    MessageTarget* target;
    Message m;
    // Sent messages only: where the handler's result goes and who waits for it.
    intptr_t* result = nullptr;
    Event* done = nullptr;
    // Notifications only: what runs instead of the target's handler; nobody waits.
    std::function<void()> call;

    void Release() const {
        if (!done) return;
        *result = 0;
        done->Set();
    }
};
}  // namespace

struct UiQueue::Impl {
    std::mutex m;
    std::deque<Item> sent;
    std::deque<Item> posted;
    Event pending;
    Event sentPending;
    std::thread::id uiThread;
    std::function<void()> wake;
    std::map<std::pair<MessageTarget*, uint32_t>, uint32_t> timers;  // -> timer service id
    std::set<std::pair<MessageTarget*, uint32_t>> timerQueued;       // WM_TIMER waiting

    void Wake() {
        std::function<void()> w;
        {
            std::lock_guard<std::mutex> lk(m);
            w = wake;
        }
        if (w) w();
    }
    // Whether anything is queued, for a look without the lock (a pump that finds the queue
    // empty most of the times it looks).
    std::atomic<bool> queued{false};

    // Under m. The flag first: a thread woken by the events finds it set.
    void MarkQueued(bool sentToo = false) {
        queued.store(true, std::memory_order_release);
        if (sentToo) sentPending.Set();
        pending.Set();
    }
    // Under m.
    void UpdateEvents() {
        if (sent.empty()) sentPending.Reset();
        if (sent.empty() && posted.empty()) {
            queued.store(false, std::memory_order_release);
            pending.Reset();
        }
    }
    bool PopSent(Item& out) {
        std::lock_guard<std::mutex> lk(m);
        if (sent.empty()) {
            UpdateEvents();
            return false;
        }
        out = std::move(sent.front());
        sent.pop_front();
        UpdateEvents();
        return true;
    }
    bool PopPosted(Item& out) {
        std::lock_guard<std::mutex> lk(m);
        if (posted.empty()) {
            UpdateEvents();
            return false;
        }
        out = std::move(posted.front());
        posted.pop_front();
        if (out.m.id == WM_TIMER) timerQueued.erase({out.target, static_cast<uint32_t>(out.m.wParam)});
        UpdateEvents();
        return true;
    }
};

UiQueue::UiQueue() : d_(std::make_unique<Impl>()) { d_->uiThread = std::this_thread::get_id(); }

UiQueue::~UiQueue() {
    std::vector<uint32_t> ids;
    {
        std::lock_guard<std::mutex> lk(d_->m);
        for (auto& [key, id] : d_->timers) ids.push_back(id);
        d_->timers.clear();
        // Nobody will handle what is left: release the senders.
        for (Item& it : d_->sent) it.Release();
        d_->sent.clear();
    }
    for (uint32_t id : ids) timers::Stop(id);
    UiQueue* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

UiQueue* UiQueue::Current() { return g_current.load(); }
void UiQueue::SetCurrent(UiQueue* q) { g_current.store(q); }

void UiQueue::BindToCurrentThread() {
    std::lock_guard<std::mutex> lk(d_->m);
    d_->uiThread = std::this_thread::get_id();
}

// As the thread it acts for: work the simulated clock does in a worker's place on the UI
// thread posts and notifies as that worker would.
bool UiQueue::IsUiThread() const {
    std::lock_guard<std::mutex> lk(d_->m);
    return d_->uiThread == ActingThreadId();
}

void UiQueue::Post(MessageTarget* target, uint32_t id, uintptr_t wParam, intptr_t lParam) {
    if (!target) return;
    {
        std::lock_guard<std::mutex> lk(d_->m);
        d_->posted.push_back(Item{target, Message{id, wParam, lParam}});
        d_->MarkQueued();
    }
    d_->Wake();
}

intptr_t UiQueue::Send(MessageTarget* target, uint32_t id, uintptr_t wParam, intptr_t lParam) {
    if (!target) return 0;
    // On the UI thread itself at once (also in a worker's place: it cannot wait for itself).
    bool onUiThread;
    {
        std::lock_guard<std::mutex> lk(d_->m);
        onUiThread = d_->uiThread == std::this_thread::get_id();
    }
    if (onUiThread) return target->OnMessage(Message{id, wParam, lParam});
    intptr_t result = 0;
    Event done;
    {
        std::lock_guard<std::mutex> lk(d_->m);
        d_->sent.push_back(Item{target, Message{id, wParam, lParam}, &result, &done});
        d_->MarkQueued(true);
    }
    d_->Wake();
    WaitOne(done);
    return result;
}

void UiQueue::Notify(MessageTarget* target, std::function<void()> fn) {
    if (!target || !fn) return;
    if (IsUiThread()) {
        fn();
        return;
    }
    {
        std::lock_guard<std::mutex> lk(d_->m);
        Item it{target, Message{}};
        it.call = std::move(fn);
        d_->sent.push_back(std::move(it));
        d_->MarkQueued(true);
    }
    d_->Wake();
}

void UiQueue::PostCall(MessageTarget* target, std::function<void()> fn) {
    if (!target || !fn) return;
    {
        std::lock_guard<std::mutex> lk(d_->m);
        Item it{target, Message{}};
        it.call = std::move(fn);
        d_->posted.push_back(std::move(it));
        d_->MarkQueued();
    }
    d_->Wake();
}

void UiQueue::SendNotify(MessageTarget* target, uint32_t id, uintptr_t wParam, intptr_t lParam) {
    Notify(target, [target, m = Message{id, wParam, lParam}] { target->OnMessage(m); });
}

void UiQueue::Forget(MessageTarget* target) {
    std::vector<uint32_t> ids;
    // Dropped calls are destroyed after the lock: what they hold may reach the queue.
    std::vector<Item> dropped;
    {
        std::lock_guard<std::mutex> lk(d_->m);
        auto& p = d_->posted;
        for (auto it = p.begin(); it != p.end();) {
            if (it->target == target) {
                if (it->call) dropped.push_back(std::move(*it));
                it = p.erase(it);
            } else {
                ++it;
            }
        }
        auto& s = d_->sent;
        for (auto it = s.begin(); it != s.end();) {
            if (it->target == target) {
                it->Release();
                if (it->call) dropped.push_back(std::move(*it));
                it = s.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = d_->timers.begin(); it != d_->timers.end();) {
            if (it->first.first == target) {
                ids.push_back(it->second);
                it = d_->timers.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = d_->timerQueued.begin(); it != d_->timerQueued.end();)
            it = it->first == target ? d_->timerQueued.erase(it) : std::next(it);
        d_->UpdateEvents();
    }
    for (uint32_t id : ids) timers::Stop(id);
}

void UiQueue::SetTimer(MessageTarget* target, uint32_t timerId, uint32_t periodMs) {
    KillTimer(target, timerId);
    Impl* d = d_.get();
    const auto key = std::make_pair(target, timerId);
    uint32_t id = timers::StartPeriodic(periodMs, [d, key] {
        {
            std::lock_guard<std::mutex> lk(d->m);
            if (!d->timers.count(key) || d->timerQueued.count(key)) return;  // one pending at a time
            d->timerQueued.insert(key);
            d->posted.push_back(Item{key.first, Message{WM_TIMER, key.second, 0}});
            d->MarkQueued();
        }
        d->Wake();
    });
    std::lock_guard<std::mutex> lk(d_->m);
    d_->timers[key] = id;
}

void UiQueue::KillTimer(MessageTarget* target, uint32_t timerId) {
    uint32_t id = 0;
    const auto key = std::make_pair(target, timerId);
    {
        std::lock_guard<std::mutex> lk(d_->m);
        auto it = d_->timers.find(key);
        if (it != d_->timers.end()) {
            id = it->second;
            d_->timers.erase(it);
        }
        // A WM_TIMER already queued for a killed timer is not delivered.
        if (d_->timerQueued.erase(key)) {
            auto& p = d_->posted;
            p.erase(std::remove_if(p.begin(), p.end(),
                                   [&](const Item& it) {
                                       return it.target == target && it.m.id == WM_TIMER &&
                                              it.m.wParam == timerId;
                                   }),
                    p.end());
            d_->UpdateEvents();
        }
    }
    if (id) timers::Stop(id);
}

int UiQueue::ProcessSent() {
    int n = 0;
    Item it;
    while (d_->PopSent(it)) {
        if (it.call) {
            it.call();
        } else {
            *it.result = it.target->OnMessage(it.m);
            it.done->Set();
        }
        ++n;
    }
    return n;
}

int UiQueue::ProcessPending() {
    if (!d_->queued.load(std::memory_order_acquire)) return 0;
    int n = ProcessSent();
    size_t budget;
    {
        std::lock_guard<std::mutex> lk(d_->m);
        budget = d_->posted.size();  // what is queued now; later posts wait for the next round
    }
    Item it;
    while (budget-- > 0 && d_->PopPosted(it)) {
        if (it.call)
            it.call();
        else
            it.target->OnMessage(it.m);
        it.call = nullptr;  // a call's captures go as soon as it has run
        ++n;
        n += ProcessSent();
    }
    return n;
}

Event& UiQueue::Pending() { return d_->pending; }
Event& UiQueue::SentPending() { return d_->sentPending; }

void UiQueue::SetWakeup(std::function<void()> wake) {
    std::lock_guard<std::mutex> lk(d_->m);
    d_->wake = std::move(wake);
}

// ---------------------------------------------------------------------------------------

namespace {
// What Invoke's calls are queued for; the calls themselves travel as notifications.
class InvokeTarget : public MessageTarget {
public:
    intptr_t OnMessage(const Message&) override { return 0; }
};
}  // namespace

struct PlainUiThread::Impl {
    UiQueue queue;
    Event stop;
    Event bound;
    Thread thread;
    InvokeTarget invoker;
};

PlainUiThread::PlainUiThread() : d_(std::make_unique<Impl>()) {
    UiQueue::SetCurrent(&d_->queue);
    Impl* d = d_.get();
    d->thread.Start(
        [d] {
            d->queue.BindToCurrentThread();
            d->bound.Set();
            Event* evs[2] = {&d->stop, &d->queue.Pending()};
            while (WaitAny(evs, 2) != 0) d->queue.ProcessPending();
        },
        Priority::Normal, "ui");
    WaitOne(d->bound);
}

PlainUiThread::~PlainUiThread() {
    d_->stop.Set();
    d_->thread.Join();
    UiQueue::SetCurrent(nullptr);
}

UiQueue& PlainUiThread::Queue() { return d_->queue; }

void PlainUiThread::Invoke(const std::function<void()>& fn) {
    // In the order of the sent messages, as a Send would be; on the UI thread at once.
    Event done;
    d_->queue.Notify(&d_->invoker, [&fn, &done] {
        fn();
        done.Set();
    });
    WaitOne(done);
}

}  // namespace platform
