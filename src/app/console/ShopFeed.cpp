/*
 * Turns what the console shows into line snapshots and alarm texts for the MQTT publisher, which
 * works on its own thread. A window timer drives Refresh, which builds a snapshot on the
 * user-interface thread, offers it and wakes the record reader when a count has moved. Alarm lines
 * arrive separately through the console's listener, and the publisher's log lines travel back
 * through the user-interface queue.
 */
#include "app/console/ShopFeed.h"

#include "common/Messages.h"
#include "common/Types.h"

namespace console {

// A bad prefix or an unreadable password file ends in null, but a missing journal does not: the
// feed then runs with state and alarms alone. The password file is read only when a user is set
// too.
std::unique_ptr<ShopFeed> ShopFeed::Create(ConsoleLogic& console, fleet::MqttSettings settings) {
    if (!settings.enabled) return nullptr;
    std::string bad;
    if (!fleet::TopicPrefixValid(settings.topicPrefix, bad)) {
        console.LogLineKind("ERR > MQTT: " + bad + "; the feed stays off.\r\n", LOG_ERROR);
        return nullptr;
    }
    std::string password;
    if (!settings.user.empty() && !settings.passwordFile.empty()) {
        std::string why;
        if (!fleet::ReadPasswordFile(settings.passwordFile, password, why)) {
            console.LogLineKind("ERR > MQTT: password file " + why + "; the feed stays off.\r\n", LOG_ERROR);
            return nullptr;
        }
    }
    // The journal serves its readers beside its writer (thread-safe); the feed keeps its
    // own cursor there.
    journal::RecordSource* records = console.Journal().Journal();
    if (!records)
        console.LogLineKind("ERR > MQTT: no device journal; the feed publishes no device records.\r\n", LOG_ERROR);
    return std::make_unique<ShopFeed>(console, std::move(settings), std::move(password), records);
}

ShopFeed::ShopFeed(ConsoleLogic& console, fleet::MqttSettings settings, std::string password,
                   journal::RecordSource* records)
    : console_(console),
      publisher_(std::move(settings), std::move(password), records, [this](const std::string& text, LogKind kind) {
          // From the feed's thread: queued for the user-interface thread, never waited for.
          if (auto* q = platform::UiQueue::Current()) q->Notify(this, [this, text, kind] { console_.LogLineKind(text, kind); });
      }) {
    // The first state is offered before the publisher starts, so its thread has one from the
    // outset.
    console_.SetAlarmListener(this);
    Refresh();
    publisher_.Start();
    if (auto* q = platform::UiQueue::Current()) q->SetTimer(this, kRefreshTimer, kRefreshMs);
}

ShopFeed::~ShopFeed() {
    console_.SetAlarmListener(nullptr);
    if (auto* q = platform::UiQueue::Current()) q->KillTimer(this, kRefreshTimer);
    // The publisher's thread can queue log lines for this object until it has stopped, so Forget
    // comes after Stop; the other way round, a late line could run on a destroyed feed.
    publisher_.Stop();
    if (auto* q = platform::UiQueue::Current()) q->Forget(this);
}

void ShopFeed::OnAlarmLine(const std::string& text) {
    const std::string alarm = fleet::AlarmText(text);
    {
        // The lock covers just the copy, which Snapshot reads; the publisher is called without it.
        std::lock_guard lk(alarmLock_);
        lastAlarm_ = alarm;
    }
    publisher_.OfferAlarm(alarm);
}

fleet::LineSnapshot ShopFeed::Snapshot() {
    fleet::LineSnapshot s;
    const int32_t state = console_.Line().State();
    // The state is a set of bits, so the order ranks them: running wins over emergency, and
    // emergency over stop. A stopped line is an alarm only while bit value 2 of TowerBlink is set:
    // 3 gives "alarm", 1 gives "paused".
    if (state & LINE_RUN) s.state = "running";
    else if (state & LINE_EMERGENCY) s.state = "alarm";
    else if (state & LINE_STOP) s.state = (console_.TowerBlink() & 2) ? "alarm" : "paused";
    else if (state & LINE_READY) s.state = "ready";
    else s.state = "starting";
    // lastAlarm_ is not cleared when the line recovers, so it goes out only with the alarm state.
    if (s.state == "alarm") {
        std::lock_guard lk(alarmLock_);
        s.alarm = lastAlarm_;
    }
    ConsoleLogic& logic = console_;
    s.project = logic.Project().projectName;
    s.device = logic.Project().deviceName;
    s.memberId = logic.Member().id;
    s.memberName = logic.Member().name;
    s.pass = logic.Day().pass;
    s.fail = logic.Day().fail;
    s.target = console_.Target();
    // The run's figures come from the meter, the pass and fail above from the day's counts, so the
    // two sets need not agree.
    const insight::Figures f = logic.Insight().Meter().Current(console_.Target());
    s.runDevices = f.devices;
    s.runPass = f.pass;
    s.runFail = f.fail;
    s.uph = f.perHourRecent;
    s.uphRun = f.perHourRun;
    s.yield = f.yieldPercent;
    return s;
}

void ShopFeed::Refresh() {
    const fleet::LineSnapshot s = Snapshot();
    // Unequal rather than greater: a count falling back, say from 120 to 0, also triggers a look.
    // The last values start at -1, so the first call does too.
    publisher_.OfferState(s);
    // A device counted is a record in the journal: look for it now, not at the next poll.
    if (s.runDevices != lastDevices_ || s.pass != lastPass_ || s.fail != lastFail_) publisher_.RecordsAdded();
    lastDevices_ = s.runDevices;
    lastPass_ = s.pass;
    lastFail_ = s.fail;
}

intptr_t ShopFeed::OnMessage(const platform::Message& m) {
    if (m.id == msg::WM_TIMER && m.wParam == kRefreshTimer) Refresh();
    return 0;
}

}  // namespace console
