#pragma once
// The journal's writer thread: a commit with a full sync takes a few milliseconds on an
// SSD and far more on a spinning disk, too long for the user-interface thread. The
// console hands each record over and goes on; the writer commits the records in the
// order they came and reports each commit (or its failure) from its own thread, where
// the console posts it on to the user-interface thread, which only then counts the
// device.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "journal/DeviceJournal.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace journal {

class JournalWriter {
public:
    struct Written {
        uint64_t ticket = 0;  // Submit's number, 1 for the first record handed over
        bool ok = false;      // committed; false: the journal refused it (error says why)
        DeviceRecord record;  // with its sequence number when committed
        std::string error;
    };
    // Called on the writer thread, once per record, in the order of Submit.
    using Done = std::function<void(const Written&)>;

    explicit JournalWriter(DeviceJournal& journal);
    ~JournalWriter();  // Stop
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    bool Start(Done done);
    // The report without a thread: Submit then commits on the caller's thread.
    void SetDone(Done done);
    // Commits what was handed over, then ends the thread.
    void Stop();
    bool Running() const;

    // Hands a record over; returns its ticket. Without a running thread the record is
    // committed at once on the calling thread (and Done called there).
    uint64_t Submit(DeviceRecord rec);
    // Waits until the record of the ticket (and every one before it) is committed or
    // refused, at most timeoutMs of real time; true when it was.
    bool WaitWritten(uint64_t ticket, int64_t timeoutMs);
    uint64_t LastTicket() const;
    uint64_t WrittenTicket() const;

private:
    void Run();
    Written Write(uint64_t ticket, DeviceRecord rec);

    DeviceJournal& journal_;
    Done done_;
    mutable std::mutex m_;
    std::condition_variable written_;
    std::deque<std::pair<uint64_t, DeviceRecord>> queue_;
    uint64_t lastTicket_ = 0;
    uint64_t writtenTicket_ = 0;
    bool stop_ = false;
    platform::Event wake_;
    platform::Thread thread_;
};

}  // namespace journal
