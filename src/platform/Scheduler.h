#pragma once
// Internal to the platform layer: the one lock behind events, waits and simulated time,
// and the bookkeeping that lets the simulated clock know when every participating
// thread is blocked.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

class Event;

struct Waiter {
    std::condition_variable cv;
    Event* const* events = nullptr;  // what it waits on (simulated time)
    int count = 0;
    int64_t timeoutUs = -1;   // simulated time-out, -1 none
    int64_t deadlineUs = -1;  // simulated deadline, -1 none
    bool woken = false;       // set by an event or by the simulated clock
    bool counted = false;     // counted as a blocked participant
};

namespace sched {

std::mutex& Lock();

// Simulated time (only while SimClock is installed).
bool SimActive();
int64_t SimNowUs();

// Participants: platform threads started while simulated time is active.
void AddParticipant();    // on the creating thread, before the new one runs
void EnterParticipant();  // on the new thread
void LeaveParticipant();
bool IsParticipant();

// Called under Lock(): a participant/non-participant starts or stops blocking.
void BeginWait(Waiter& w);
void EndWait(Waiter& w);
// Called under Lock() when a waiter is woken by another thread (Event::Set).
void Wake(Waiter& w);

// Simulated timer deadlines (the timer service registers its earliest one).
void NotifyChanged();  // under Lock(): something the advancing thread may wait for changed

}  // namespace sched
}  // namespace platform
