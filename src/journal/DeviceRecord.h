#pragma once
// One device that reached a result, as the device journal keeps it and as the forwarders
// (the records database's device table, the shop's message broker) pass it on. The journal
// gives each record its sequence number; `uid` (handler name and sequence number) stays
// unique across handlers, so a forwarder that replays a record after an outage is harmless.
#include <cstdint>
#include <string>
#include <vector>

namespace journal {

struct DeviceRecord {
    int64_t seq = 0;           // the journal's sequence number, 1 for the first record
    std::string utc;           // "2026-12-19T16:30:28.123Z", UTC to the millisecond
    std::string handler;       // the handler's name
    std::string member;        // the member ID logged in
    std::string project;       // the work project
    std::string file;          // the work file loaded for the device
    std::string device;        // the device name the programmer reported
    std::string checksum;      // the file's checksum as the programmer reported it
    std::string serial;        // the serial number the programmer wrote; empty when none
    std::string operation;     // "program", "verify", "erase", ...
    std::string result;        // "pass", "fail", "skip" or "alarm"
    std::string resultText;    // the programmer's own result text
    int64_t insertion = 0;     // the socket's insertion count that laded the device
    int tube = -1;             // 0 PASS, 1 FAIL, -1 none (a device that ended in an alarm)
    int tubePosition = 0;      // its place in the tube, 1 for the first
    uint32_t cycleMs = 0;      // from the socket free to counted
    uint32_t stageMs[5] = {};  // queue wait, feed and lade, programming, egress wait, sorting
    std::string alarm;         // the alarm that ended it; empty when none
    // The work report row the console counted it in: work_report's eprj_file (empty when
    // no row is kept: the serial link alone, no work project) and date1, the local day
    // "2026/12/19" (also set without a row); the row's device is `device`.
    std::string reportFile;
    std::string reportDate;

    std::string Uid() const { return handler + ":" + std::to_string(seq); }
};

// What a forwarder reads: committed records in sequence order, and its own cursor (the last
// sequence number it has passed on), kept in the journal so that it survives a restart.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    // Up to `max` records with a sequence number above `afterSeq`, oldest first.
    virtual std::vector<DeviceRecord> ReadAfter(int64_t afterSeq, size_t max) = 0;
    virtual int64_t Cursor(const std::string& consumer) = 0;
    virtual void SetCursor(const std::string& consumer, int64_t seq) = 0;
};

}  // namespace journal
