#include "fleet/Publisher.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mosquitto.h>
#include <mutex>

namespace fleet {
namespace {

void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

std::string Endpoint(const MqttSettings& s) { return s.host + ":" + std::to_string(s.port); }

// A reason as part of a log line: the library's texts end in a full stop of their own.
std::string Reason(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

Publisher::Publisher(MqttSettings settings, std::string password, journal::RecordSource* records, LogFn log)
    : settings_(std::move(settings)),
      password_(std::move(password)),
      records_(records),
      log_(std::move(log)),
      stateTopic_(Topic(settings_.topicPrefix, kStateTopic)),
      alarmTopic_(Topic(settings_.topicPrefix, kAlarmTopic)),
      deviceTopic_(Topic(settings_.topicPrefix, kDeviceTopic)) {
    InitLibrary();
}

Publisher::~Publisher() { Stop(); }

bool Publisher::Start() {
    {
        std::lock_guard lk(m_);
        if (started_) return false;
        started_ = true;
        stop_ = false;
    }
    // The thread waits on the network, not on the program clock.
    return thread_.Start([this] { Run(); }, platform::Priority::Normal, "mqtt", false);
}

void Publisher::Stop() {
    {
        std::lock_guard lk(m_);
        if (!started_) return;
        stop_ = true;
    }
    cv_.notify_all();
    thread_.Join();
    std::lock_guard lk(m_);
    started_ = false;
}

void Publisher::OfferState(const LineSnapshot& snapshot) {
    {
        std::lock_guard lk(m_);
        if (state_ && *state_ == snapshot) return;
        state_ = snapshot;
        stateDirty_ = true;
    }
    cv_.notify_all();
}

void Publisher::OfferAlarm(const std::string& text) {
    {
        std::lock_guard lk(m_);
        if (alarms_.size() >= kMaxAlarms) {
            alarms_.pop_front();  // the newest alarms matter most; the state shows the latest
            ++progress_.alarmsDropped;
        }
        alarms_.push_back({++alarmSeq_, text, UtcNow(), -1});
    }
    cv_.notify_all();
}

void Publisher::RecordsAdded() {
    {
        std::lock_guard lk(m_);
        wakeRecords_ = true;
    }
    cv_.notify_all();
}

Publisher::Progress Publisher::Now() const {
    std::lock_guard lk(m_);
    return progress_;
}

bool Publisher::WaitFor(const std::function<bool(const Progress&)>& pred, std::chrono::milliseconds limit) const {
    std::unique_lock lk(m_);
    return cv_.wait_for(lk, limit, [&] { return pred(progress_); });
}

void Publisher::Log(const std::string& text, LogKind kind) const {
    if (log_) log_(text, kind);
}

// --- The client's callbacks (the client's own thread) --------------------------------------

void Publisher::OnConnect(mosquitto*, void* self, int rc) {
    auto* p = static_cast<Publisher*>(self);
    {
        std::lock_guard lk(p->m_);
        p->connackRc_ = rc;
    }
    p->cv_.notify_all();
}

void Publisher::OnDisconnect(mosquitto* m, void* self, int rc) {
    auto* p = static_cast<Publisher*>(self);
    // The client's loop ends here instead of connecting again by itself: the feed's
    // thread replaces the client, so that what this one held is not sent a second time.
    mosquitto_disconnect(m);
    {
        std::lock_guard lk(p->m_);
        p->lost_ = true;
        p->lostRc_ = rc;
    }
    p->cv_.notify_all();
}

// A connect that fails inside the client's thread (the broker's certificate refused) is
// told only here; the client would try again by itself, unseen. The library may hold its
// own locks here: the feed's thread ends the client, not this call.
void Publisher::OnLibraryLog(mosquitto*, void* self, int level, const char* text) {
    if (level != MOSQ_LOG_ERR) return;
    auto* p = static_cast<Publisher*>(self);
    {
        std::lock_guard lk(p->m_);
        if (p->connackRc_ == 0) return;  // a session's end comes as a disconnect
        p->lost_ = true;
        p->lostText_ = text ? text : "";
    }
    p->cv_.notify_all();
}

void Publisher::OnPublish(mosquitto*, void* self, int mid) {
    auto* p = static_cast<Publisher*>(self);
    {
        std::lock_guard lk(p->m_);
        p->acked_.push_back(mid);
    }
    p->cv_.notify_all();
}

// --- The feed's thread ------------------------------------------------------------------------

bool Publisher::OpenClient(std::string& why) {
    mosquitto* m = mosquitto_new(settings_.clientId.c_str(), true, this);
    if (!m) {
        why = "cannot make a client";
        return false;
    }
    const std::string offline = OfflinePayload(settings_.handler);
    int rc = mosquitto_will_set(m, stateTopic_.c_str(), static_cast<int>(offline.size()), offline.data(), 1, true);
    if (rc == MOSQ_ERR_SUCCESS && !settings_.user.empty())
        rc = mosquitto_username_pw_set(m, settings_.user.c_str(), password_.c_str());
    if (rc == MOSQ_ERR_SUCCESS && settings_.tls) {
        // Without a CA file the system's certificate store; the broker's name is checked.
        const bool ownCa = !settings_.caFile.empty();
        rc = mosquitto_tls_set(m, ownCa ? settings_.caFile.c_str() : nullptr, ownCa ? nullptr : "/etc/ssl/certs",
                               nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) why = "TLS with the CA file " + settings_.caFile + ": ";
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        why += mosquitto_strerror(rc);
        mosquitto_destroy(m);
        return false;
    }
    mosquitto_connect_callback_set(m, &Publisher::OnConnect);
    mosquitto_disconnect_callback_set(m, &Publisher::OnDisconnect);
    mosquitto_publish_callback_set(m, &Publisher::OnPublish);
    mosquitto_log_callback_set(m, &Publisher::OnLibraryLog);
    {
        std::lock_guard lk(m_);
        connackRc_ = -1;
        lost_ = false;
        lostText_.clear();
        acked_.clear();
    }
    rc = mosquitto_connect_async(m, settings_.host.c_str(), settings_.port, kKeepAliveSeconds);
    if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_start(m);
    if (rc != MOSQ_ERR_SUCCESS) {
        why = rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(errno)) : std::string(mosquitto_strerror(rc));
        {
            // The library's own words when it logged them (a refused certificate).
            std::lock_guard lk(m_);
            if (!lostText_.empty()) why = lostText_;
        }
        mosquitto_destroy(m);
        return false;
    }
    client_ = m;
    connectBegan_ = Clock::now();
    return true;
}

void Publisher::CloseClient() {
    if (!client_) return;
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
    client_ = nullptr;
    session_ = false;
    inflight_.clear();
    std::lock_guard lk(m_);
    connackRc_ = -1;
    lost_ = false;
    lostText_.clear();
    acked_.clear();
    for (Alarm& a : alarms_) a.mid = -1;
    progress_.connected = false;
    cv_.notify_all();  // the watchers of the progress
}

void Publisher::Run() {
    cursor_ = storedCursor_ = records_ ? records_->Cursor(kMqttCursor) : 0;
    int backoffMs = kMinBackoffMs;
    bool outage = false;  // one log line per outage, not one per attempt
    Clock::time_point nextTry = Clock::now();
    std::unique_lock lk(m_);
    progress_.cursor = cursor_;
    const auto retryLater = [&] {
        nextTry = Clock::now() + std::chrono::milliseconds(backoffMs);
        backoffMs = std::min(backoffMs * 2, kMaxBackoffMs);
    };
    while (!stop_) {
        if (!client_) {
            if (Clock::now() < nextTry) {
                cv_.wait_until(lk, nextTry, [&] { return stop_; });
                continue;
            }
            lk.unlock();
            std::string why;
            const bool opened = OpenClient(why);
            if (!opened && !outage)
                Log("ERR > MQTT: cannot connect to " + Endpoint(settings_) + ": " + Reason(why) + "; trying again.\r\n",
                    LOG_ERROR);
            lk.lock();
            if (!opened) {
                outage = true;
                retryLater();
            }
            continue;
        }
        if (lost_ || connackRc_ > 0) {
            const int refused = connackRc_ > 0 ? connackRc_ : 0;
            const std::string reason = !lostText_.empty() ? lostText_ : std::string(mosquitto_strerror(lostRc_));
            const bool wasSession = session_;
            lk.unlock();
            CloseClient();
            if (refused && !outage)
                Log("ERR > MQTT: " + Endpoint(settings_) + " refused the connection: " +
                        Reason(mosquitto_connack_string(refused)) + ".\r\n",
                    LOG_ERROR);
            else if (!outage)
                Log("ERR > MQTT: " + std::string(wasSession ? "lost the connection to " : "cannot connect to ") +
                        Endpoint(settings_) + ": " + Reason(reason) + "; trying again.\r\n",
                    LOG_ERROR);
            lk.lock();
            outage = true;
            if (refused) backoffMs = kMaxBackoffMs;  // a refusal does not mend itself soon
            retryLater();
            continue;
        }
        if (connackRc_ == 0 && !session_) {
            // A new session: the state again (it may have been lost with the broker), the
            // alarms not yet acknowledged, the records after the cursor.
            session_ = true;
            backoffMs = kMinBackoffMs;
            outage = false;
            progress_.connected = true;
            ++progress_.connections;
            stateDirty_ = state_.has_value();
            for (Alarm& a : alarms_) a.mid = -1;
            inflight_.clear();
            sentUpTo_ = cursor_;
            lk.unlock();
            Log("LOG > MQTT: connected to " + Endpoint(settings_) + ", topics " + settings_.topicPrefix + "/#.\r\n",
                LOG_NOTIFY);
            cv_.notify_all();
            lk.lock();
        }
        if (session_) {
            lk.unlock();
            Pump();
            lk.lock();
        }
        const auto due = [&] {
            if (stop_ || lost_ || connackRc_ > 0 || (connackRc_ == 0 && !session_) || !acked_.empty()) return true;
            if (!session_) return false;
            if (stateDirty_ || wakeRecords_) return true;
            return std::any_of(alarms_.begin(), alarms_.end(), [](const Alarm& a) { return a.mid < 0; });
        };
        if (!session_ && connackRc_ < 0) {
            // Connecting: the broker answers, or the attempt fails after kConnectWaitMs.
            const auto deadline = connectBegan_ + std::chrono::milliseconds(kConnectWaitMs);
            if (!cv_.wait_until(lk, deadline, due)) {
                lost_ = true;
                lostText_ = "no answer within " + std::to_string(kConnectWaitMs / 1000) + " s";
            }
        } else if (session_ && records_ && inflight_.size() < kRecordWindow) {
            cv_.wait_for(lk, std::chrono::milliseconds(kRecordPollMs), due);
        } else {
            cv_.wait(lk, due);
        }
    }
    const bool live = session_ && !lost_;
    lk.unlock();
    if (client_) {
        if (live) {
            PublishOffline();
            // The broker answers in order: the records sent before "offline" are
            // acknowledged by now, and the cursor goes over them before the end.
            std::vector<int> acks;
            {
                std::lock_guard g(m_);
                acks.swap(acked_);
            }
            TakeAcks(acks);
            StoreCursor();
        }
        CloseClient();
    }
}

void Publisher::Pump() {
    std::vector<int> acks;
    std::optional<LineSnapshot> state;
    std::vector<Alarm> unsent;
    {
        std::lock_guard lk(m_);
        acks.swap(acked_);
        if (stateDirty_) state = state_;
        stateDirty_ = false;
        wakeRecords_ = false;
        for (const Alarm& a : alarms_)
            if (a.mid < 0) unsent.push_back(a);
    }
    bool broken = false;
    if (state) broken = !Publish(stateTopic_, StatePayload(settings_.handler, *state, UtcNow()), true, nullptr);
    for (Alarm& a : unsent) {
        if (broken) break;
        int64_t dropped = 0;
        {
            std::lock_guard lk(m_);
            dropped = progress_.alarmsDropped;
        }
        broken = !Publish(alarmTopic_, AlarmPayload(settings_.handler, a.text, a.utc, a.seq, dropped), false, &a.mid);
        if (broken) break;
        std::lock_guard lk(m_);
        for (Alarm& q : alarms_)
            if (q.seq == a.seq) q.mid = a.mid;
    }
    if (!broken) PublishRecords();
    TakeAcks(acks);
    StoreCursor();
}

bool Publisher::Publish(const std::string& topic, const std::string& payload, bool retain, int* mid) {
    const int rc = mosquitto_publish(client_, mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1,
                                     retain);
    if (rc == MOSQ_ERR_SUCCESS) return true;
    // The connection is going (the topics were checked when the settings were read): the
    // session ends here, and what was not acknowledged goes again on the next one.
    {
        std::lock_guard lk(m_);
        lost_ = true;
        lostRc_ = rc;
    }
    cv_.notify_all();
    return false;
}

void Publisher::PublishRecords() {
    if (!records_) return;
    // Each round publishes at least one record or ends, so the rounds are bounded by the window.
    while (inflight_.size() < kRecordWindow) {
        const std::vector<journal::DeviceRecord> batch = records_->ReadAfter(sentUpTo_, kRecordWindow - inflight_.size());
        bool published = false;
        for (const journal::DeviceRecord& r : batch) {
            if (r.seq <= sentUpTo_ || inflight_.size() >= kRecordWindow) continue;
            int mid = 0;
            if (!Publish(deviceTopic_, DevicePayload(r), false, &mid)) return;  // again on the next session
            inflight_.push_back({r.seq, mid, false});
            sentUpTo_ = r.seq;
            published = true;
            {
                std::lock_guard lk(m_);
                ++progress_.recordsPublished;
            }
            cv_.notify_all();
        }
        if (!published) return;
    }
}

void Publisher::TakeAcks(std::vector<int>& acks) {
    if (acks.empty()) return;
    int64_t records = 0, alarms = 0;
    for (int mid : acks) {
        if (mid == offlineMid_) continue;
        auto rec = std::find_if(inflight_.begin(), inflight_.end(), [mid](const InFlight& f) { return f.mid == mid; });
        if (rec != inflight_.end()) {
            rec->acked = true;
            ++records;
            continue;
        }
        std::lock_guard lk(m_);
        auto al = std::find_if(alarms_.begin(), alarms_.end(), [mid](const Alarm& a) { return a.mid == mid; });
        if (al != alarms_.end()) {
            alarms_.erase(al);
            ++alarms;
        }
    }
    // The cursor moves over the acknowledged records at the front, in order.
    while (!inflight_.empty() && inflight_.front().acked) {
        cursor_ = inflight_.front().seq;
        inflight_.pop_front();
    }
    {
        std::lock_guard lk(m_);
        progress_.recordsAcked += records;
        progress_.alarmsAcked += alarms;
    }
    cv_.notify_all();
}

void Publisher::StoreCursor() {
    if (!records_ || cursor_ == storedCursor_) return;
    records_->SetCursor(kMqttCursor, cursor_);
    storedCursor_ = cursor_;
    {
        std::lock_guard lk(m_);
        progress_.cursor = cursor_;
    }
    cv_.notify_all();
}

void Publisher::PublishOffline() {
    const std::string payload = OfflinePayload(settings_.handler);
    int mid = -1;
    if (mosquitto_publish(client_, &mid, stateTopic_.c_str(), static_cast<int>(payload.size()), payload.data(), 1,
                          true) != MOSQ_ERR_SUCCESS)
        return;
    std::unique_lock lk(m_);
    offlineMid_ = mid;
    cv_.wait_for(lk, std::chrono::milliseconds(kOfflineWaitMs), [&] {
        return lost_ || std::find(acked_.begin(), acked_.end(), mid) != acked_.end();
    });
    offlineMid_ = -1;
}

}  // namespace fleet
