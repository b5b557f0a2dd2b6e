#pragma once
// The console's live feed to the shop's MQTT broker ([MQTT] in the INI file): made where
// the program is assembled, which reads the section once, it starts the publisher (a thread of
// its own) and hands it what the console shows: the state with its counts and figures
// (looked at every kRefreshMs on the user-interface thread and passed on when it has
// changed), every alarm line, and the device records of the journal. Nothing here waits
// for the network.
#include <memory>
#include <mutex>
#include <string>

#include "app/console/ConsoleLogic.h"
#include "fleet/Payloads.h"
#include "fleet/Publisher.h"
#include "journal/DeviceRecord.h"
#include "platform/UiQueue.h"

namespace console {

class ShopFeed : public platform::MessageTarget, public ConsoleAlarmListener {
public:
    static constexpr uint32_t kRefreshMs = 500;
    static constexpr uint32_t kRefreshTimer = 0x5F01;  // the feed's own window timer

    // Null when [MQTT] names no broker (settings, read for the journal's handler name), or
    // when the topic prefix or the password file is refused (logged: the feed then stays
    // off rather than connecting without the password). The records come from the
    // console's journal (opened before); without one none are published.
    static std::unique_ptr<ShopFeed> Create(ConsoleLogic& console, fleet::MqttSettings settings);
    ShopFeed(ConsoleLogic& console, fleet::MqttSettings settings, std::string password,
             journal::RecordSource* records);
    ~ShopFeed() override;  // ends the feed: "offline", then the connection

    // What the console shows now, as the feed passes it on (user-interface thread).
    fleet::LineSnapshot Snapshot();
    // Hands the snapshot to the publisher (it passes on changes only).
    void Refresh();
    fleet::Publisher& Publisher() { return publisher_; }

    void OnAlarmLine(const std::string& text) override;
    intptr_t OnMessage(const platform::Message& m) override;

private:
    ConsoleLogic& console_;
    fleet::Publisher publisher_;
    mutable std::mutex alarmLock_;
    std::string lastAlarm_;
    int32_t lastDevices_ = -1, lastPass_ = -1, lastFail_ = -1;
};

}  // namespace console
