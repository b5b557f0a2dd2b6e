// CSite: operations, the status poll and the interpretation of reply lines.
#include "programmer/Site.h"

#include <cctype>

#include "platform/Clock.h"
#include "platform/TimerService.h"
#include "programmer/RemoteLib.h"
#include "programmer/ReplyText.h"

using programmer::ContainsNoCase;
using programmer::Cut;
using programmer::TrimBlanks;
using programmer::ValueAfter;

namespace {
constexpr int32_t kPollTicks = 15;        // 15 ticks of 10 ms: a poll every 150 ms
constexpr uint32_t kPollPeriodMs = 10;
constexpr std::size_t kNameMax = 127;     // manufacturer, device
constexpr std::size_t kSerialMax = 31;    // serialization mode and data
constexpr std::string_view kSerialSeparator = "\\*/n\\*/";
}  // namespace

// The platform's timers have 1 ms resolution throughout, so the resolution request that
// the site makes for its lifetime needs no call here.
CSite::CSite(CRemoteLib& lib) : lib_(lib) {}

CSite::~CSite() {
    StopTimer();
    // Lines handled while the application closes must not reach a console going away.
    owner_ = nullptr;
    progressBar_ = nullptr;
    CloseApplication();
    ReapChildren();
    EndChildren();
}

void CSite::StopTimer() {
    if (timer_) platform::timers::Stop(timer_);
    timer_ = 0;
}

void CSite::Start(ISiteHost* owner) {
    StopTimer();
    owner_ = owner;
    messageText_.clear();
    started_ = true;
    UpdatePoll();
}

// The poll tick runs only while an operation is busy: an idle console sends nothing, so
// the timer thread need not wake 100 times a second for it. The first status request
// goes out a full poll period after the operation became busy.
void CSite::UpdatePoll() {
    const uint8_t op = operation_.load();
    const bool wanted = started_ && op >= 2 && op <= 7 && busy_.load();
    if (wanted && !timer_) {
        pollCountdown_.store(kPollTicks);
        timer_ = platform::timers::StartPeriodic(kPollPeriodMs, [this] { OnTimerTick(); });
    } else if (!wanted && timer_) {
        StopTimer();
    }
}

// Timer thread: touches only the countdown, reads the operation and busy bytes.
void CSite::OnTimerTick() {
    int32_t c = pollCountdown_.load();
    if (c != 0) pollCountdown_.store(--c);
    if (c != 0) return;
    pollCountdown_.store(kPollTicks);
    uint8_t op = operation_.load();
    if (op >= 2 && op <= 7 && busy_.load()) lib_.SEND_CMD_GetProgStatus();
}

bool CSite::Connected() {
    if (lib_.ServerHasConnectedClient()) return true;
    // No programmer, no running operation: a busy flag left by an application that went
    // away mid-operation would otherwise refuse every start after it is back.
    busy_ = 0;
    UpdatePoll();
    return false;
}

int CSite::CheckReady() {
    if (!Connected()) return -1;
    if (busy_) {
        RemoteLog("Busy.\r\n");
        return 0;
    }
    return 2;
}

void CSite::StopOperation(uint32_t waitMs) {
    lib_.SEND_CMD_Stop();
    lib_.ClientServerProcessMessages();
    platform::SleepMs(waitMs);
}

int CSite::Operate(uint8_t code) {
    if (!Connected()) return 0;
    if (CheckReady() == 0) return 0;
    if (code != operation_) {
        StopOperation(250);
        operation_ = code;
        UpdatePoll();
    }
    switch (code) {
        case SITE_OP_VERIFY: lib_.SEND_CMD_VerifyDevice(); break;
        case SITE_OP_PROGRAM: lib_.SEND_CMD_ProgramDevice(); break;
        case SITE_OP_ERASE: lib_.SEND_CMD_EraseDevice(); break;
        default:
            operation_ = SITE_OP_NONE;
            UpdatePoll();
            return 0;
    }
    lib_.ClientServerProcessMessages();
    platform::SleepMs(0);
    return 1;
}

void CSite::RemoteLog(const std::string& text) {
    std::string line = "RMT > " + text;
    if (text.find('\n') == std::string::npos) line += "\r\n";
    if (owner_) owner_->SiteLog(line);
}

void CSite::Raise(SiteEvent e, SiteEventArgs args) {
    if (owner_) owner_->OnSiteEvent(SiteEventWord(e, siteNumber_), args);
}

void CSite::UpdateProgressBar() {
    if (!progressBar_ || !progressBar_->IsLive()) return;
    int p = progressBar_->Position();
    // A progress that falls back (a new phase) first completes the bar.
    progressBar_->SetPosition(progress_ < p && p != 100 ? 100 : progress_);
}

void CSite::DispatchReply(std::string_view line) {
    line = line.substr(0, kMaxReplyLine);
    if (line == "programisbusy") {
        OnBusy();
    } else if (line.find("opresult:") != std::string_view::npos) {
        OnOperationResult(line);
    } else if (line.find("optype") != std::string_view::npos) {
        OnProgress(line);
    } else if (line.find("loadresult:") != std::string_view::npos) {
        OnLoadResult(line);
    } else if (line.find("clienprogramisreadyanswer") != std::string_view::npos) {
        // The answer follows the keyword; the keyword itself holds "isready".
        std::string_view answer = ValueAfter(line, "clienprogramisreadyanswer");
        RemoteLog(answer.find("isready") != std::string_view::npos ? "Programmer is connected.\r\n"
                                                                   : "Programmer is not found.\r\n");
    } else if (line.find("logline:") != std::string_view::npos) {
        // information for the programmer's own log only
    } else if (line.find("infoline:") != std::string_view::npos) {
        std::string_view value = ValueAfter(line, "infoline:");
        if (value.size() > 4) RemoteLog(std::string(value));
    } else if (line.find("curdevice:") != std::string_view::npos) {
        OnCurrentDevice(ValueAfter(line, "curdevice:"));
    } else if (line.find("devserialnumber:") != std::string_view::npos) {
        OnSerialization(ValueAfter(line, "devserialnumber:"));
    } else if (line.find("getdevchecksumresult:") != std::string_view::npos) {
        OnChecksum(ValueAfter(line, "getdevchecksumresult:"));
    } else if (line.find("devmastersnum:") != std::string_view::npos ||
               line.find("prognameandsnres:") != std::string_view::npos) {
        // not used by the handler
    } else {
        messageText_ = "Unkonw : ";
        messageText_.append(line);
        messageText_ += "\r\n";
        RemoteLog(messageText_);
    }
}

void CSite::OnBusy() {
    if (operation_ == SITE_OP_NONE) return;
    progress_ = 0;
    busy_ = 1;
    UpdatePoll();
    UpdateProgressBar();
    SiteEventArgs a;
    a.number = 1;
    Raise(SiteEvent::Busy, a);
}

void CSite::OnOperationResult(std::string_view line) {
    if (operation_ == SITE_OP_NONE) return;
    progress_ = 100;
    busy_ = 0;
    UpdatePoll();
    UpdateProgressBar();
    if (ContainsNoCase(line, "oprGood")) {
        result_ = SITE_RESULT_GOOD;
    } else if (ContainsNoCase(line, "oprHWError")) {
        result_ = SITE_RESULT_HWERROR;
    } else if (ContainsNoCase(line, "oprFail")) {
        result_ = SITE_RESULT_FAILED;
    } else {
        return;  // busy cleared and bar completed, but nothing to report
    }
    SiteEventArgs a;
    a.number = result_ == SITE_RESULT_GOOD ? 1 : 0;
    a.text1 = Cut(TrimBlanks(ValueAfter(line, "opresult:")), kSerialMax);  // the programmer's own word
    Raise(SiteEvent::OperationResult, a);
}

void CSite::OnProgress(std::string_view line) {
    int64_t n = 0;
    std::size_t at = line.find("progress");
    if (at != std::string_view::npos) {
        std::size_t i = at + 8;
        while (i < line.size() && !std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
        // Digits beyond the range only matter as "too large": stop counting there.
        for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
            if (n <= 1000) n = n * 10 + (line[i] - '0');
    }
    if (n > 100) return;
    progress_ = static_cast<int32_t>(n);
    UpdateProgressBar();
}

void CSite::OnLoadResult(std::string_view line) {
    if (ContainsNoCase(line, "frgood"))
        loadResult_ = SITE_LOAD_LOADED;
    else if (ContainsNoCase(line, "frcancelled"))
        loadResult_ = SITE_LOAD_CANCELLED;
    else
        loadResult_ = SITE_LOAD_FAILED;
    SiteEventArgs a;
    a.text1 = lastLoadPath_;  // the most recent load, project or file
    a.number = loadResult_ == SITE_LOAD_LOADED ? 1 : 0;
    Raise(SiteEvent::LoadResult, a);
}

void CSite::OnCurrentDevice(std::string_view value) {
    std::size_t cut = value.find("####");
    if (cut == std::string_view::npos) return;
    manufacturer_ = Cut(TrimBlanks(value.substr(0, cut)), kNameMax);
    device_ = Cut(TrimBlanks(value.substr(cut + 4)), kNameMax);
    SiteEventArgs a;
    a.text1 = manufacturer_;
    a.text2 = device_;
    Raise(SiteEvent::CurrentDevice, a);
}

void CSite::OnSerialization(std::string_view value) {
    if (TrimBlanks(value) == "None") {
        serialMode_.clear();
        serialData_.clear();
        return;
    }
    std::size_t cut = value.find(kSerialSeparator);
    if (cut == std::string_view::npos) return;
    serialMode_ = Cut(TrimBlanks(value.substr(0, cut)), kSerialMax);
    serialData_ = Cut(TrimBlanks(value.substr(cut + kSerialSeparator.size())), kSerialMax);
    SiteEventArgs a;
    a.text1 = serialMode_;
    a.text2 = serialData_;
    Raise(SiteEvent::Serialization, a);
}

void CSite::OnChecksum(std::string_view value) {
    uint32_t sum = 0;
    for (char c : value) {
        char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        int d;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else
            break;
        sum = (sum << 4) | static_cast<uint32_t>(d);  // digits beyond eight shift out
    }
    checksum_ = sum;
    SiteEventArgs a;
    a.number = checksum_;
    Raise(SiteEvent::Checksum, a);
}
