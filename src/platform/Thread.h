#pragma once
// Worker threads. A priority request never fails for lack of rights: "highest" asks
// for SCHED_FIFO and quietly stays at normal priority where the process may not.
// In simulated time every platform thread takes part in the clock's idle detection.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <thread>

namespace platform {

enum class Priority { Normal, Highest };

// The thread the caller acts as: itself, or while the simulated clock does a waiting
// thread's work in its place (WaitAnyInPlace), that thread.
std::thread::id ActingThreadId();

class Thread {
public:
    Thread() = default;
    ~Thread();  // joins
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when a thread is already running in this object. onProgramClock false: the
    // thread waits on outside I/O (a device, a socket) rather than on platform events, so
    // simulated time does not wait for it to block.
    bool Start(std::function<void()> body, Priority priority = Priority::Normal,
               const std::string& name = {}, bool onProgramClock = true);
    // Waits without time-out. On the UI thread it keeps handling sent messages while it
    // waits, so a worker blocked in a Send to the UI cannot deadlock the join.
    void Join();
    bool Running() const;
    // A number that identifies the thread in log lines (the "handle").
    uintptr_t Handle() const;
    // Whether the priority request was granted. Start returns only once a "highest"
    // request has been answered, so this holds its final value right after Start.
    bool GotHighPriority() const;
    // The real-time priority that "highest" asks for (SCHED_FIFO), and the error number of
    // a refused request (0 when granted or not asked for).
    static int HighPriorityValue();
    int PriorityError() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform
