#include "platform/Thread.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <future>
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
    std::atomic<int> priorityError{0};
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
    // The answer to the priority request is handed back before the body runs; a plain
    // promise, not a platform event: it is no wait on the program clock.
    std::promise<void> asked;
    std::future<void> answered = asked.get_future();
    st->thread = std::thread([st, body = std::move(body), priority, sim, name, asked = std::move(asked)]() mutable {
        if (!name.empty()) pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        if (priority == Priority::Highest) {
            sched_param sp{};
            sp.sched_priority = HighPriorityValue();
            const int rc = pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
            st->priorityError = rc;
            st->highGranted = rc == 0;
        }
        asked.set_value();
        if (sim) sched::EnterParticipant();
        body();
        st->running = false;
        // Set while still taking part: on the simulated clock a joining thread then gets
        // its turn as this one leaves.
        st->done.Set();
        if (sim) sched::LeaveParticipant();
    });
    st->handle = static_cast<uintptr_t>(st->thread.native_handle());
    answered.wait();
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

int Thread::HighPriorityValue() { return sched_get_priority_min(SCHED_FIFO) + 10; }

int Thread::PriorityError() const { return state_ ? state_->priorityError.load() : 0; }

}  // namespace platform
