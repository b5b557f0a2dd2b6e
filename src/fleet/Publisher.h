#pragma once
// The console's live feed to the shop's MQTT broker (libmosquitto). Everything it does
// runs on a thread of its own: the console only hands it snapshots and alarm texts, which
// never wait, so a broker that is down or slow never slows or stops the line.
//
// - State: the newest snapshot wins; it is published retained on <prefix>/state whenever
//   it changes and again after every connect. The last will puts {"state":"offline"}
//   there when the console vanishes; a console that ends in order leaves the same.
// - Alarms: queued (at most kMaxAlarms; the oldest go first when it is full, and are
//   counted), published with QoS 1 and kept until the broker has acknowledged them.
// - Device records: read from the journal after its cursor kMqttCursor, published in
//   sequence order with QoS 1, at most kRecordWindow unacknowledged at a time. The cursor
//   moves only over records the broker has acknowledged (PUBACK), so a broker that goes
//   down, or a console that is killed, loses nothing: the next connection starts again
//   after the cursor. A record may then arrive twice; its uid tells the copies apart.
//
// Each connection has a client of its own: when a connection is lost the client goes and
// a new one connects after a pause (0.5 s, doubling up to 10 s), so nothing the old one
// held is sent again behind the feed's back.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/Types.h"
#include "fleet/MqttSettings.h"
#include "fleet/Payloads.h"
#include "journal/DeviceRecord.h"
#include "platform/Thread.h"

struct mosquitto;

namespace fleet {

inline constexpr const char* kMqttCursor = "mqtt";

class Publisher {
public:
    static constexpr size_t kMaxAlarms = 64;
    static constexpr size_t kRecordWindow = 20;
    static constexpr int kKeepAliveSeconds = 30;
    static constexpr int kRecordPollMs = 1000;  // a look into the journal without a wake-up
    static constexpr int kMinBackoffMs = 500;
    static constexpr int kMaxBackoffMs = 10000;
    static constexpr int kOfflineWaitMs = 2000;  // at Stop: the broker's answer to "offline"
    static constexpr int kConnectWaitMs = 15000; // a connect without the broker's answer fails

    // Log lines for the console log ("LOG > MQTT: ...", "ERR > MQTT: ..."), from the
    // feed's thread: the receiver must not wait for the user-interface thread.
    using LogFn = std::function<void(const std::string& text, LogKind kind)>;

    // records may be null: no device records are published. The password is used only
    // with a user name.
    Publisher(MqttSettings settings, std::string password, journal::RecordSource* records, LogFn log);
    ~Publisher();
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // Starts the feed's thread; false when it runs already.
    bool Start();
    // Publishes the offline state (waiting at most kOfflineWaitMs for the broker), ends
    // the connection and joins the thread. Safe to call more than once.
    void Stop();

    // Any thread; never waits for the network.
    void OfferState(const LineSnapshot& snapshot);
    void OfferAlarm(const std::string& text);
    // New records were committed to the journal: look now rather than at the next poll.
    void RecordsAdded();

    const MqttSettings& Settings() const { return settings_; }

    // What the feed has done so far (status, tests).
    struct Progress {
        bool connected = false;
        int connections = 0;          // successful connects since Start
        int64_t cursor = 0;           // the journal cursor as last stored
        int64_t alarmsDropped = 0;
        int64_t alarmsAcked = 0;
        int64_t recordsPublished = 0; // device records handed to the connection (copies included)
        int64_t recordsAcked = 0;     // acknowledgements of device records (copies included)
    };
    Progress Now() const;
    // Waits (real time, at most limit) until pred holds for the progress; true when it did.
    bool WaitFor(const std::function<bool(const Progress&)>& pred, std::chrono::milliseconds limit) const;

private:
    struct Alarm {
        int64_t seq = 0;
        std::string text, utc;
        int mid = -1;  // -1: not sent on this connection
    };
    struct InFlight {
        int64_t seq = 0;
        int mid = 0;
        bool acked = false;
    };
    using Clock = std::chrono::steady_clock;

    void Run();
    // Worker thread, without the lock: a client and its connection attempt.
    bool OpenClient(std::string& why);
    void CloseClient();
    // Worker thread, without the lock: what is due on a live connection.
    void Pump();
    void TakeAcks(std::vector<int>& acks);
    void PublishRecords();
    // QoS 1; false (and the session ends) when the client refuses it.
    bool Publish(const std::string& topic, const std::string& payload, bool retain, int* mid);
    void StoreCursor();
    void Log(const std::string& text, LogKind kind) const;
    // The last will and the end in order.
    void PublishOffline();

    static void OnConnect(mosquitto* m, void* self, int rc);
    static void OnDisconnect(mosquitto* m, void* self, int rc);
    static void OnPublish(mosquitto* m, void* self, int mid);
    static void OnLibraryLog(mosquitto* m, void* self, int level, const char* text);

    const MqttSettings settings_;
    const std::string password_;
    journal::RecordSource* const records_;
    const LogFn log_;
    const std::string stateTopic_, alarmTopic_, deviceTopic_;

    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    bool stop_ = false;
    bool wakeRecords_ = false;
    // Set by the client's callbacks (its own thread).
    int connackRc_ = -1;  // -1: no answer yet
    bool lost_ = false;
    int lostRc_ = 0;
    std::string lostText_;  // why a connect failed, in the library's words (a TLS error)
    std::vector<int> acked_;
    // Offered by the console.
    std::optional<LineSnapshot> state_;
    bool stateDirty_ = false;
    std::deque<Alarm> alarms_;
    int64_t alarmSeq_ = 0;
    Progress progress_;
    bool started_ = false;

    // The feed's thread only.
    mosquitto* client_ = nullptr;
    Clock::time_point connectBegan_;
    bool session_ = false;  // connected and the session's first publications done
    std::deque<InFlight> inflight_;
    int64_t sentUpTo_ = 0;
    int64_t cursor_ = 0;
    int64_t storedCursor_ = 0;
    int offlineMid_ = -1;
    platform::Thread thread_;
};

}  // namespace fleet
