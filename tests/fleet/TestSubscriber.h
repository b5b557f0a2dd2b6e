#pragma once
// A real MQTT client that reads the feed (libmosquitto, its own network thread): it
// subscribes with QoS 1 and keeps every message it gets. With a persistent session the
// broker keeps what comes while it is away (a broker restarted from its saved state
// included); after a lost connection it connects again by itself.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace fleet::test {

struct Received {
    std::string topic;
    std::string payload;
    bool retained = false;
};

class TestSubscriber {
public:
    // topics: filters such as "kolvar7100/line07/#".
    TestSubscriber(std::string clientId, int port, std::vector<std::string> topics, bool persistent = false);
    ~TestSubscriber();
    TestSubscriber(const TestSubscriber&) = delete;
    TestSubscriber& operator=(const TestSubscriber&) = delete;

    // Connects and waits (at most 10 s) for the broker's answer to the subscription.
    bool Connect(std::string& why);
    std::vector<Received> Messages() const;
    // Waits (real time, at most limit) until pred holds for the messages so far.
    bool WaitFor(const std::function<bool(const std::vector<Received>&)>& pred,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    int Subscriptions() const;  // subscriptions acknowledged, reconnections included

private:
    static void OnConnect(mosquitto* m, void* self, int rc);
    static void OnMessage(mosquitto* m, void* self, const mosquitto_message* msg);
    static void OnSubscribe(mosquitto* m, void* self, int mid, int count, const int* granted);

    std::string id_;
    int port_;
    std::vector<std::string> topics_;
    mosquitto* client_ = nullptr;
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    std::vector<Received> messages_;
    int subscribed_ = 0;
};

// The value of a top-level field of a JSON object ("" when absent); strings without quotes.
std::string JsonField(const std::string& json, const std::string& name);
bool IsJsonObject(const std::string& json);

}  // namespace fleet::test
