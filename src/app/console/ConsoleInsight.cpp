/*
 * Turns the line's counts into what the operator reads: socket wear, tube warnings, production
 * figures and run state. The meter's insertion count only grows towards the wear counter through
 * TakeInsertions, which adds the difference since the last look. Refresh and OnResult both go
 * through it and then save, and a failed save is retried by later refreshes. Refresh also rebuilds
 * the warning and figures texts kept in members. Times come from a 32-bit millisecond clock paired
 * with a wall-clock origin.
 */
#include "app/console/ConsoleInsight.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "app/console/ConsoleLogic.h"
#include "line/Liner.h"
#include "platform/Clock.h"
#include "settings/Keys.h"

namespace {

// The wall clock now, in milliseconds since the epoch.
int64_t WallNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// How far the local wall clock is into its quarter hour at the epoch moment wallMs.
uint32_t IntoQuarterHour(int64_t wallMs) {
    const std::time_t t = static_cast<std::time_t>(wallMs / 1000);
    std::tm local{};
    localtime_r(&t, &local);
    // At 10:37:20.250 the minute gives 37 % 15 = 7, so the result is (7 * 60 + 20) * 1000 + 250 =
    // 440250 ms.
    return static_cast<uint32_t>(((local.tm_min % 15) * 60 + local.tm_sec) * 1000 + wallMs % 1000);
}

}  // namespace

// The shift is given a start moved back to the last local quarter hour. Its initialiser reads both
// origins, so they must be declared before it in the class. The wear counter uses the default life
// until ReadSettings replaces it.
ConsoleInsight::ConsoleInsight(ConsoleLogic& console)
    : console_(console),
      originMs_(platform::NowMs()),
      originWallMs_(WallNowMs()),
      shift_(originMs_, originMs_ - IntoQuarterHour(originWallMs_)),
      wear_(std::make_unique<insight::CSocketWear>(kWearFile, settings::keys::SocketLife.def)) {}

void ConsoleInsight::ReadSettings() {
    wear_ = std::make_unique<insight::CSocketWear>(kWearFile, settings::keys::SocketLife.Read());
    if (!wear_->Load()) console_.LogLineKind("ERR > Socket wear: cannot read " + std::string(kWearFile) + ".\r\n", LOG_ERROR);
    distance_ = settings::keys::TubeWarning.Read();
    inputCapacity_ = settings::keys::InputTube.Read();
    voice_ = settings::keys::TubeVoice.Read() != 0;
    shift_.SetHours(settings::keys::ShiftHours.Read());
    // Sets the baseline to the meter's present count, so that only insertions from here on are
    // added to the counter just loaded.
    insertionsTaken_ = meter_.Insertions();
}

void ConsoleInsight::AttachLine(CLiner& liner) {
    liner.SetObserver(&watchers_);
    liner.Recorder().SetEnabled(settings::keys::Recorder.Read() != 0);
    liner.SetTraceFolder(kTraceFolder);
}

// Returns true when the count has moved, which tells the caller that a save is due. With 10 taken
// and 12 seen, 2 are added. Only the levels 90 and 100 write a log line.
bool ConsoleInsight::TakeInsertions() {
    const uint64_t seen = meter_.Insertions();
    if (seen == insertionsTaken_) return false;
    const int level = wear_->AddInsertions(seen - insertionsTaken_);
    insertionsTaken_ = seen;
    char text[160];
    if (level == 90) {
        std::snprintf(text, sizeof text, "LOG > Socket wear: %d %% of its life (%llu of %lld insertions).\r\n",
                      wear_->Percent(), static_cast<unsigned long long>(wear_->Count()),
                      static_cast<long long>(wear_->Life()));
        console_.LogLineKind(text, LOG_NOTIFY);
    } else if (level == 100) {
        std::snprintf(text, sizeof text, "LOG > Socket worn out: %llu of %lld insertions, change the socket.\r\n",
                      static_cast<unsigned long long>(wear_->Count()), static_cast<long long>(wear_->Life()));
        console_.LogLineKind(text, LOG_FAULT);
    }
    return true;
}

void ConsoleInsight::NoteResult(bool pass) { meter_.Result(platform::NowMs(), pass); }

void ConsoleInsight::OnResult(bool pass) {
    // Pending insertions go in first, so the one save below covers them and the result.
    TakeInsertions();
    wear_->AddResult(pass);
    SaveWear();
}

void ConsoleInsight::SaveWear() {
    if (!wear_->Save()) {
        // Copied at once, because building the message or logging it may change errno.
        const int error = errno;
        // Said once: the count goes on in memory and is written with the next save that works.
        if (!wearSaveFailed_)
            console_.LogLineKind("ERR > Socket wear: cannot write " + std::string(kWearFile) + " (" +
                                     std::strerror(error) + "); the count is kept until it can be.\r\n",
                                 LOG_ERROR);
        wearSaveFailed_ = true;
        return;
    }
    if (wearSaveFailed_) console_.LogLineKind("LOG > Socket wear: " + std::string(kWearFile) + " written again.\r\n", LOG_NOTIFY);
    wearSaveFailed_ = false;
}

void ConsoleInsight::Refresh() {
    // After a failed write the count is written again at each look until it goes in.
    if (TakeInsertions() || wearSaveFailed_) SaveWear();
    insight::TubeLevels levels;
    levels.passCount = console_.Line().TubeCount(1);
    levels.failCount = console_.Line().TubeCount(2);
    levels.tubeLength = console_.Running().tubeLength;
    levels.fedSinceRefill = meter_.FedSinceRefill();
    levels.inputCapacity = inputCapacity_;
    levels.distance = distance_;
    const insight::TubeWarnings now = insight::EvaluateTubeWarnings(levels);
    // Speaks only for warnings that were not there at the last refresh, so the comparison must
    // come before warnings_ is overwritten.
    if (voice_ && now.NewSince(warnings_)) console_.Line().Speak(kTubeWarningVoice);
    warnings_ = now;
    std::string text = wear_->WarningText();
    const std::string tubes = insight::TubeWarningText(now, levels);
    if (!tubes.empty()) text += (text.empty() ? "" : " \xC2\xB7 ") + tubes;
    warningText_ = text;
    const insight::Figures f = meter_.Current(console_.Target());
    figuresText_ = f.running ? insight::CProductionMeter::StatusText(f) : std::string();
}

// Converts a clock reading to wall time. The signed difference also covers readings before the
// origin: with the origin at 1000, a reading of 400 gives 600 ms earlier.
int64_t ConsoleInsight::WallMsAt(uint32_t ms) const {
    // The pair moves on a day at a time, so the signed distance never reaches the wrap.
    constexpr uint32_t kDay = 86'400'000;
    const uint32_t ahead = platform::NowMs() - originMs_;
    // The upper bound leaves out a clock reading that lies behind the origin, which would look
    // like a huge unsigned distance. At 200,000,000 ms ahead, both origins move on by 2 days, and
    // 27,200,000 ms remain.
    if (ahead > kDay && ahead < 0x80000000u) {
        const uint32_t days = ahead / kDay;
        originMs_ += days * kDay;
        originWallMs_ += static_cast<int64_t>(days) * kDay;
    }
    return originWallMs_ + static_cast<int32_t>(ms - originMs_);
}

// The alarm pointer may be null; otherwise it receives the stopping alarm's name, or an empty
// string when no alarm stopped the line.
ConsoleInsight::RunState ConsoleInsight::CurrentRunState(std::string* alarm) const {
    std::string name;
    const bool alarmStop = shift_.Stopped(&name);
    if (alarm) *alarm = alarmStop ? name : std::string();
    switch (console_.Line().State()) {
        case LINE_RUN: return RunState::Running;
        case LINE_STOP: return alarmStop ? RunState::AlarmStop : RunState::Paused;
        case LINE_EMERGENCY: return RunState::Emergency;
        default: return meter_.Current().devices ? RunState::LastRun : RunState::NoRun;
    }
}

void ConsoleInsight::OnRunEnded() {
    const insight::Figures f = meter_.Current(console_.Target());
    console_.LogLineKind(insight::CProductionMeter::RunLogText(f), LOG_NOTIFY);
    Refresh();
}

void ConsoleInsight::SocketChanged() {
    // Insertions still pending belong to the old socket, so they are counted before the total is
    // put in the message, and the message is built before Reset clears the count.
    TakeInsertions();
    char text[128];
    std::snprintf(text, sizeof text, "LOG > Socket changed after %llu insertions.\r\n",
                  static_cast<unsigned long long>(wear_->Count()));
    wear_->Reset();
    SaveWear();
    console_.LogLineKind(text, LOG_NOTIFY);
    Refresh();
    console_.ShowStatusNotice();
}
