#pragma once
// The feed's topics and their JSON payloads (documented field by field in docs/installing.md).
//
//   <prefix>/state    retained: the console's state, replaced at every change; the broker
//                     puts the last will {"state":"offline"} there when the console is gone
//   <prefix>/alarm    one message per alarm
//   <prefix>/device   one message per device record of the journal, in sequence order
#include <cstdint>
#include <string>

#include "journal/DeviceRecord.h"

namespace fleet {

// What the console shows, as the feed passes it on.
struct LineSnapshot {
    std::string state;    // "starting", "ready", "running", "paused", "alarm"
    std::string alarm;    // the alarm that stopped the line (state "alarm"), else empty
    std::string project;  // the work project, empty when none is loaded
    std::string device;   // the device the programmer reported
    std::string memberId, memberName;
    int32_t pass = 0, fail = 0;  // the day's counts, as the console shows them
    int32_t target = 0;          // the target's remaining count, 0: none
    int32_t runDevices = 0, runPass = 0, runFail = 0;  // counted in the current run
    double uph = 0;        // devices per hour over the last 20 devices
    double uphRun = 0;     // devices per hour since the run began
    double yield = 0;      // percent passed in the run
    bool operator==(const LineSnapshot&) const = default;
};

inline constexpr const char* kStateTopic = "state";
inline constexpr const char* kAlarmTopic = "alarm";
inline constexpr const char* kDeviceTopic = "device";

// "<prefix>/<name>"
std::string Topic(const std::string& prefix, const char* name);

// The time now in UTC to the millisecond, "2026-12-19T16:30:28.123Z".
std::string UtcNow();

std::string StatePayload(const std::string& handler, const LineSnapshot& s, const std::string& utc);
// The last will, and what a console that ends in order leaves behind.
std::string OfflinePayload(const std::string& handler);
// seq: the alarm's number since the console started (1 for the first); dropped: alarms
// left out before it because the queue was full while the broker could not be reached.
std::string AlarmPayload(const std::string& handler, const std::string& text, const std::string& utc,
                         int64_t seq, int64_t dropped);
std::string DevicePayload(const journal::DeviceRecord& r);

// An alarm line of the console as the feed shows it: without the tag "ALM > " and the
// trailing line ends; inner line ends become "\n".
std::string AlarmText(const std::string& logLine);

}  // namespace fleet
