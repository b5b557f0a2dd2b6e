#pragma once
// The operator's log lines about refused connections, collapsed: a stranger that connects
// again and again must not fill the log (and the disk under logs/). The first refusal is
// told in full; the ones that follow within the interval are counted, and each interval
// that counted some ends with one line giving their number and the last of them. After an
// interval without a refusal the next one is told in full again.
#include <chrono>
#include <string>

namespace remotelib {

class RefusalNotices {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kInterval = std::chrono::seconds(10);

    // A connection from peer (e.g. "127.0.0.1 port 54321") was refused for reason. Returns
    // the line to hand over now, or an empty text when it was only counted.
    std::string Refused(const std::string& peer, const std::string& reason, Clock::time_point now);
    // The count line when an interval with refusals has ended by now, else an empty text.
    std::string Due(Clock::time_point now);
    // When Due will have a line (Clock::time_point::max() when none is counted).
    Clock::time_point NextDue() const;

private:
    bool open_ = false;          // an interval is running
    Clock::time_point end_{};    // and ends here
    long count_ = 0;             // refusals counted in it
    std::string last_;           // "peer: reason" of the last of them
};

}  // namespace remotelib
