/*
 * Moves device records from the journal into the records database on a worker thread. Start reads
 * the saved cursor and launches Run, which calls Pass and then sleeps until Wake or Stop, or for
 * the back-off when Pass failed. The database connection is used by the worker alone, while other
 * threads see progress through the atomic counters and the cursor.
 */
#include "records/DeviceForwarder.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "records/DeviceTable.h"
#include "records/Query.h"

namespace records {

DeviceForwarder::DeviceForwarder(journal::RecordSource& source, Options options, Notice notice)
    : source_(source), options_(std::move(options)), notice_(std::move(notice)) {}

DeviceForwarder::~DeviceForwarder() { Stop(); }

bool DeviceForwarder::Start() {
    if (thread_.Running()) return false;
    stop_ = false;
    stopEvent_.Reset();
    cursor_ = source_.Cursor(kConsumer);
    return thread_.Start([this] { Run(); }, platform::Priority::Normal, "devicetable");
}

// The flag goes up before the event, so a woken worker finds it set. The connection is released
// only after the join, because the worker uses it until then.
void DeviceForwarder::Stop() {
    stop_ = true;
    stopEvent_.Set();
    if (thread_.Running()) thread_.Join();
    query_.reset();
}

void DeviceForwarder::Wake() { wake_.Set(); }

// Polls in steps of 10 ms and gives up early when the table is down or the worker has ended. A
// timeout of 0 just compares the cursor once.
bool DeviceForwarder::Drain(int64_t lastSeq, int timeoutMs) {
    Wake();
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (cursor_.load() >= lastSeq) return true;
        if (down_.load() || !thread_.Running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cursor_.load() >= lastSeq;
}

void DeviceForwarder::Note(bool down, const std::string& why) {
    // Only a change of state is announced, so repeated failures in a long outage give one line.
    if (down == down_.load()) return;
    down_ = down;
    if (down) everDown_ = true;
    if (!notice_) return;
    if (down) notice_("ERR > Device table: the records database does not take the devices (" + why +
                          "); they wait in the device journal.\r\n",
                      true);
    else if (everDown_)
        notice_("LOG > Device table: the records database takes the devices again.\r\n", false);
}

bool DeviceForwarder::Pass() {
    if (!query_) {
        auto q = std::make_unique<CQuery>();
        if (q->Connect(options_.connection) != 1) {
            Note(true, "cannot connect");
            return false;
        }
        query_ = std::move(q);
    }
    for (int guard = 0; guard < 1000000 && !stop_; ++guard) {
        const std::vector<journal::DeviceRecord> batch = source_.ReadAfter(cursor_.load(), options_.batch);
        if (batch.empty()) return true;
        for (const journal::DeviceRecord& r : batch) {
            if (stop_) return true;
            if (!InsertDeviceRecord(*query_, r)) {
                // The connection may be gone (a server restarted): a new one next time.
                query_.reset();
                Note(true, "insert refused");
                return false;
            }
            // Moves per record, so after a refusal in mid-batch the next pass resumes at the
            // refused record.
            cursor_ = r.seq;
            ++forwarded_;
        }
        // Once per batch: a crash before this sends the batch again, which the uid keeps
        // out of the table.
        source_.SetCursor(kConsumer, cursor_.load());
        Note(false, "");
    }
    return true;
}

void DeviceForwarder::Run() {
    uint32_t retryMs = options_.firstRetryMs;
    while (!stop_) {
        // Reset before the pass: a Wake that comes during it stays set and ends the wait below at
        // once.
        wake_.Reset();
        if (Pass()) {
            retryMs = options_.firstRetryMs;
            platform::Event* events[] = {&stopEvent_, &wake_};
            if (!stop_) platform::WaitAny(events, 2);
            continue;
        }
        ++failures_;
        // A new record does not end the back-off (the database is not back because of it);
        // Stop does.
        platform::WaitOne(stopEvent_, retryMs);
        // With the default options the waits are 1, 2, 4, 8, 16, 32 and then 60 seconds.
        retryMs = std::min(retryMs * 2, options_.maxRetryMs);
    }
}

}  // namespace records
