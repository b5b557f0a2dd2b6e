/*
 * Moves journal commits off the caller's thread while keeping their order. Submit numbers each
 * record and queues it, Run commits the records one at a time through Write, reports each through
 * Done and then wakes those in WaitWritten. The mutex covers the queue, tickets, callback and stop
 * flag, but is not held during a commit or a report.
 */
#include "journal/JournalWriter.h"

#include <chrono>

namespace journal {

// The journal is only referenced and must outlive the writer, whose destructor may still commit
// queued records.
JournalWriter::JournalWriter(DeviceJournal& journal) : journal_(journal) {}

JournalWriter::~JournalWriter() { Stop(); }

bool JournalWriter::Start(Done done) {
    if (thread_.Running()) return false;
    {
        std::lock_guard<std::mutex> lock(m_);
        done_ = std::move(done);
        stop_ = false;
    }
    // On the program clock: simulated time waits while a commit is being written, so the
    // count that follows it comes at the same simulated moment every time.
    return thread_.Start([this] { Run(); }, platform::Priority::Normal, "journal");
}

void JournalWriter::SetDone(Done done) {
    std::lock_guard<std::mutex> lock(m_);
    done_ = std::move(done);
}

// Run looks at stop_ only when the queue is empty, so everything queued is committed before Join
// returns.
void JournalWriter::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    wake_.Set();
    if (thread_.Running()) thread_.Join();
}

bool JournalWriter::Running() const { return thread_.Running(); }

JournalWriter::Written JournalWriter::Write(uint64_t ticket, DeviceRecord rec) {
    Written w;
    w.ticket = ticket;
    w.ok = journal_.Append(rec);
    if (!w.ok) w.error = journal_.LastError();
    w.record = std::move(rec);
    return w;
}

uint64_t JournalWriter::Submit(DeviceRecord rec) {
    uint64_t ticket;
    bool threaded;
    {
        std::lock_guard<std::mutex> lock(m_);
        // Ticket and queue place are taken under one lock, so queue order is ticket order, which
        // WaitWritten depends on.
        ticket = ++lastTicket_;
        threaded = thread_.Running() && !stop_;
        if (threaded) queue_.emplace_back(ticket, std::move(rec));
    }
    if (threaded) {
        wake_.Set();
        return ticket;
    }
    const Written w = Write(ticket, std::move(rec));
    Done done;
    {
        std::lock_guard<std::mutex> lock(m_);
        writtenTicket_ = ticket;
        done = done_;
    }
    written_.notify_all();
    if (done) done(w);
    return ticket;
}

void JournalWriter::Run() {
    for (;;) {
        std::pair<uint64_t, DeviceRecord> next;
        Done done;
        {
            std::unique_lock<std::mutex> lock(m_);
            if (queue_.empty()) {
                if (stop_) return;
                // Reset while the lock still shows an empty queue. Submit sets the event after
                // queuing, so a record added from here on wakes the wait below; an extra wake just
                // loops.
                wake_.Reset();
                lock.unlock();
                platform::WaitOne(wake_);
                continue;
            }
            next = std::move(queue_.front());
            queue_.pop_front();
            done = done_;
        }
        const Written w = Write(next.first, std::move(next.second));
        // Reported before the ticket counts as written: whoever waits for it then finds
        // the report already posted.
        if (done) done(w);
        {
            std::lock_guard<std::mutex> lock(m_);
            writtenTicket_ = w.ticket;
        }
        written_.notify_all();
    }
}

bool JournalWriter::WaitWritten(uint64_t ticket, int64_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_);
    // A refused record counts as written too. Done must not wait for its own ticket on the writer
    // thread, as the number rises only after it returns.
    return written_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return writtenTicket_ >= ticket; });
}

uint64_t JournalWriter::LastTicket() const {
    std::lock_guard<std::mutex> lock(m_);
    return lastTicket_;
}

uint64_t JournalWriter::WrittenTicket() const {
    std::lock_guard<std::mutex> lock(m_);
    return writtenTicket_;
}

}  // namespace journal
