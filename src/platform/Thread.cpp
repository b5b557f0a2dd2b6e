#include "platform/Thread.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <thread>

#include "platform/Event.h"
#include "platform/Scheduler.h"
#include "platform/UiQueue.h"

namespace platform {

struct Thread::State {
    std::thread thread;
    Event done;
    std::atomic<bool> running{false};
    std::atomic<bool> highGranted{false};
    uintptr_t handle = 0;
};

Thread::~Thread() { Join(); }

bool Thread::Start(std::function<void()> body, Priority priority, const std::string& name,
                   bool onProgramClock) {
    if (state_ && state_->thread.joinable()) return false;
    state_ = std::make_shared<State>();
    auto st = state_;
    const bool sim = onProgramClock && sched::SimActive();
    if (sim) sched::AddParticipant();
    st->running = true;
    st->thread = std::thread([st, body = std::move(body), priority, sim, name] {
        if (!name.empty()) pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        if (priority == Priority::Highest) {
            sched_param sp{};
            sp.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
            st->highGranted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) == 0;
        }
        if (sim) sched::EnterParticipant();
        body();
        if (sim) sched::LeaveParticipant();
        st->running = false;
        st->done.Set();
    });
    st->handle = static_cast<uintptr_t>(st->thread.native_handle());
    return true;
}

void Thread::Join() {
    if (!state_ || !state_->thread.joinable()) return;
    UiQueue* q = UiQueue::Current();
    if (q && q->IsUiThread()) {
        // Keep handling sent messages: the thread may be blocked in a Send to us.
        Event* evs[2] = {&state_->done, &q->SentPending()};
        while (WaitAny(evs, 2) != 0) q->ProcessSent();
    } else {
        WaitOne(state_->done);
    }
    state_->thread.join();
}

bool Thread::Running() const { return state_ && state_->running; }

uintptr_t Thread::Handle() const { return state_ ? state_->handle : 0; }

bool Thread::GotHighPriority() const { return state_ && state_->highGranted; }

}  // namespace platform
