#pragma once
// Internal to the platform layer: the one lock behind events, waits and simulated time,
// and the bookkeeping that lets the simulated clock know when every participating
// thread is blocked.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class Event;
enum class InPlace;

struct Waiter {
    std::condition_variable cv;      // real time
    std::atomic<uint32_t> park{0};   // simulated time: raised when the waiter may run
    Event* const* events = nullptr;  // what it waits on (simulated time)
    int count = 0;
    int64_t timeoutUs = -1;   // simulated time-out, -1 none
    int64_t deadlineUs = -1;  // simulated deadline, -1 none
    bool woken = false;       // set by an event or by the simulated clock
    bool counted = false;     // counted as a blocked participant
    bool participant = false; // the wait of a participant
    bool turns = false;       // woken by the thread that has the turn, it runs in its turn
                              // (a participant's wait, or a wait of the advancing thread)
    bool queued = false;      // woken, waiting for its turn
    bool parked = false;      // asleep on park (simulated time), else on cv
    // A polling wait (WaitAnyPolling): the look the clock may take in its place, and the
    // period of its time-out.
    const std::function<bool()>* idleLook = nullptr;
    int64_t periodUs = 0;
    bool looking = false;     // the clock is taking the look: the wait does not end yet
    bool onPassing = false;   // waits on an event whose idle ticks are being passed
    // A wait whose work the clock may do in place (WaitAnyInPlace), for the thread below.
    const std::function<InPlace(int)>* takeInPlace = nullptr;
    std::thread::id thread;
    const void* owner = nullptr;  // the waiting thread's mark, to tell who has the turn
    bool resumed = false;     // the clock went on in its place: the wait returns kWaitResumed
    bool ownTurn = false;     // the clock left the event to the thread: its turn wakes it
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
// Called under Lock() when a waiter is woken by another thread (Event::Set). On the
// simulated clock a participant woken by the thread that has the turn (a participant or
// the advancing thread) runs when that thread next waits: one thread runs at a time.
void Wake(Waiter& w);

}  // namespace sched
}  // namespace platform
