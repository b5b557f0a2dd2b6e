#include "remotelib/RefusalNotices.h"

namespace remotelib {

namespace {
constexpr const char* kHead = "Remote control refused ";

std::string Seconds(RefusalNotices::Clock::duration d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(d).count()) + " s";
}
}  // namespace

std::string RefusalNotices::Refused(const std::string& peer, const std::string& reason,
                                    Clock::time_point now) {
    // An interval that has ended is told first; this refusal then counts in the next one.
    std::string due = Due(now);
    if (open_) {
        ++count_;
        last_ = peer + ": " + reason;
        return due;
    }
    open_ = true;  // after a quiet interval (Due said nothing)
    end_ = now + kInterval;
    count_ = 0;
    return std::string(kHead) + "a connection from " + peer + ": " + reason;
}

std::string RefusalNotices::Due(Clock::time_point now) {
    if (!open_ || now < end_) return {};
    if (count_ == 0) {
        open_ = false;  // a quiet interval: the next refusal is told in full
        return {};
    }
    std::string line = std::string(kHead) + std::to_string(count_) + " more connection" +
                       (count_ == 1 ? "" : "s") + " in the last " + Seconds(kInterval) +
                       " (the last from " + last_ + ")";
    count_ = 0;
    last_.clear();
    end_ = now + kInterval;
    return line;
}

RefusalNotices::Clock::time_point RefusalNotices::NextDue() const {
    return open_ && count_ > 0 ? end_ : Clock::time_point::max();
}

}  // namespace remotelib
