/*
 * Collects what a broker delivers and lets a test wait for it. Connect starts libmosquitto's
 * network thread, where the callbacks subscribe, count acknowledgements and store messages; the
 * test's thread reads these under m_ and sleeps on cv_. Two helpers examine JSON payloads.
 */
#include "TestSubscriber.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <mosquitto.h>

namespace fleet::test {

TestSubscriber::TestSubscriber(std::string clientId, int port, std::vector<std::string> topics, bool persistent)
    : id_(std::move(clientId)), port_(port), topics_(std::move(topics)) {
    mosquitto_lib_init();
    // The second argument asks for a clean session, hence the negation; the last one comes back as
    // self in each callback.
    client_ = mosquitto_new(id_.c_str(), !persistent, this);
    mosquitto_connect_callback_set(client_, &TestSubscriber::OnConnect);
    mosquitto_message_callback_set(client_, &TestSubscriber::OnMessage);
    mosquitto_subscribe_callback_set(client_, &TestSubscriber::OnSubscribe);
    mosquitto_reconnect_delay_set(client_, 1, 1, false);
}

// Disconnecting first lets the network thread finish, which the unforced stop waits for; only then
// can the client be freed without a callback still using it.
TestSubscriber::~TestSubscriber() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
}

bool TestSubscriber::Connect(std::string& why) {
    const int rc = mosquitto_connect(client_, "127.0.0.1", port_, 30);
    if (rc != MOSQ_ERR_SUCCESS) {
        why = mosquitto_strerror(rc);
        return false;
    }
    mosquitto_loop_start(client_);
    std::unique_lock lk(m_);
    if (!cv_.wait_for(lk, std::chrono::seconds(10), [&] { return subscribed_ > 0; })) {
        why = "no answer to the subscription";
        return false;
    }
    return true;
}

// Subscribing here rather than in Connect repeats it after each reconnection. A refused connection
// subscribes to nothing, so Connect runs into its time limit.
void TestSubscriber::OnConnect(mosquitto* m, void* self, int rc) {
    auto* s = static_cast<TestSubscriber*>(self);
    if (rc != 0) return;
    for (const std::string& t : s->topics_) mosquitto_subscribe(m, nullptr, t.c_str(), 1);
}

void TestSubscriber::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto* s = static_cast<TestSubscriber*>(self);
    std::lock_guard lk(s->m_);
    // One acknowledgement arrives per filter and the count is never reset: two topics and one
    // reconnection make 4.
    ++s->subscribed_;
    s->cv_.notify_all();
}

void TestSubscriber::OnMessage(mosquitto*, void* self, const struct mosquitto_message* msg) {
    auto* s = static_cast<TestSubscriber*>(self);
    std::lock_guard lk(s->m_);
    // The library frees msg after the callback, so topic and payload are copied.
    s->messages_.push_back({msg->topic, std::string(static_cast<const char*>(msg->payload),
                                                    static_cast<size_t>(msg->payloadlen)),
                            msg->retain});
    s->cv_.notify_all();
}

std::vector<Received> TestSubscriber::Messages() const {
    std::lock_guard lk(m_);
    return messages_;
}

bool TestSubscriber::WaitFor(const std::function<bool(const std::vector<Received>&)>& pred,
                             std::chrono::milliseconds limit) const {
    std::unique_lock lk(m_);
    // pred runs with m_ held, so it must not call Messages() or Subscriptions().
    return cv_.wait_for(lk, limit, [&] { return pred(messages_); });
}

int TestSubscriber::Subscriptions() const {
    std::lock_guard lk(m_);
    return subscribed_;
}

bool IsJsonObject(const std::string& json) {
    QJsonParseError error{};
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    // A valid top-level array still gives false.
    return error.error == QJsonParseError::NoError && d.isObject();
}

std::string JsonField(const std::string& json, const std::string& name) {
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    const QJsonValue v = d.object().value(QString::fromStdString(name));
    if (v.isString()) return v.toString().toStdString();
    if (v.isDouble()) {
        const double x = v.toDouble();
        // Whole numbers lose their decimals and others keep one: 3.0 gives "3", 12.34 gives
        // "12.3".
        if (x == static_cast<double>(static_cast<long long>(x))) return std::to_string(static_cast<long long>(x));
        return QString::number(x, 'f', 1).toStdString();
    }
    if (v.isBool()) return v.toBool() ? "true" : "false";
    if (v.isNull()) return "null";
    if (v.isArray()) return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact).toStdString();
    // An absent field, a nested object and unparsable text all end here, while an explicit null
    // gave "null" above.
    return {};
}

}  // namespace fleet::test
