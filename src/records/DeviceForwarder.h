#pragma once
// Store and forward into the device table: a worker thread with a database connection of
// its own (the ODBC drivers want one thread per connection) reads the journal after its
// cursor, inserts each record under its uid (a record that is there already is passed
// over, so a replay after a crash is harmless) and moves the cursor on. When the database
// cannot be reached or refuses, it tries again after a wait that doubles up to a minute;
// the handler goes on meanwhile, and when the database is back every record arrives, once.
// Its waits run on the program clock, so the simulated clock drives the back-off in tests.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "journal/DeviceRecord.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace records {

class CQuery;

class DeviceForwarder {
public:
    static constexpr const char* kConsumer = "devicetable";
    struct Options {
        std::string connection;
        size_t batch = 200;
        uint32_t firstRetryMs = 1000;
        uint32_t maxRetryMs = 60000;
    };
    // A line for the console's log when the table stops or starts taking records again;
    // called on the forwarder's thread.
    using Notice = std::function<void(const std::string& text, bool error)>;

    DeviceForwarder(journal::RecordSource& source, Options options, Notice notice = nullptr);
    ~DeviceForwarder();  // Stop
    DeviceForwarder(const DeviceForwarder&) = delete;
    DeviceForwarder& operator=(const DeviceForwarder&) = delete;

    bool Start();
    // Ends the thread after the insert under way.
    void Stop();
    // New records are in the journal.
    void Wake();
    // Before the end: waits until the records up to lastSeq are in the table, the table
    // does not take them, or timeoutMs of real time have passed. True when they are in.
    bool Drain(int64_t lastSeq, int timeoutMs);

    // Records the table has taken since Start, and the cursor.
    int64_t Forwarded() const { return forwarded_.load(); }
    int64_t Cursor() const { return cursor_.load(); }
    // The last attempt failed; the next one comes after the back-off.
    bool Down() const { return down_.load(); }
    // Connection attempts and inserts refused, since Start.
    int64_t Failures() const { return failures_.load(); }

private:
    void Run();
    // One pass: connect if needed, forward what the journal holds. False on a failure.
    bool Pass();
    void Note(bool down, const std::string& why);

    journal::RecordSource& source_;
    Options options_;
    Notice notice_;
    std::unique_ptr<CQuery> query_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> down_{false};
    std::atomic<int64_t> forwarded_{0};
    std::atomic<int64_t> cursor_{0};
    std::atomic<int64_t> failures_{0};
    bool everDown_ = false;
    platform::Event wake_;
    platform::Event stopEvent_;
    platform::Thread thread_;
};

}  // namespace records
