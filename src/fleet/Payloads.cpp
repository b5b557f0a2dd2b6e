/*
 * Builds the texts the feed sends: topic names, a UTC time stamp and one JSON object per state,
 * alarm or device record. The functions keep no state between calls, so different threads may use
 * them at once. The caller supplies the time for states and alarms, while a device record brings
 * its own. AlarmText prepares a console line to serve as an alarm's text.
 */
#include "fleet/Payloads.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "fleet/Json.h"

namespace fleet {

std::string Topic(const std::string& prefix, const char* name) { return prefix + "/" + name; }

std::string UtcNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm {};
    // gmtime_r fills the caller's own tm. The shared buffer of gmtime could be overwritten
    // meanwhile, since OfferAlarm takes the time on whatever thread calls it.
    gmtime_r(&t, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

std::string StatePayload(const std::string& handler, const LineSnapshot& s, const std::string& utc) {
    JsonObject o;
    o.Add("handler", handler).Add("state", s.state).Add("alarm", s.alarm).Add("utc", utc);
    o.Add("project", s.project).Add("device", s.device);
    o.Add("member", s.memberId).Add("memberName", s.memberName);
    o.Add("pass", s.pass).Add("fail", s.fail).Add("target", s.target);
    o.Add("runDevices", s.runDevices).Add("runPass", s.runPass).Add("runFail", s.runFail);
    o.AddFixed("uph", s.uph, 0).AddFixed("uphRun", s.uphRun, 0).AddFixed("yield", s.yield, 1);
    return o.Text();
}

// Carries no time, because OpenClient registers this text as the will before connecting, long
// before it may be sent.
std::string OfflinePayload(const std::string& handler) {
    return JsonObject().Add("handler", handler).Add("state", "offline").Text();
}

std::string AlarmPayload(const std::string& handler, const std::string& text, const std::string& utc,
                         int64_t seq, int64_t dropped) {
    return JsonObject()
        .Add("handler", handler)
        .Add("utc", utc)
        .Add("seq", seq)
        .Add("text", text)
        .Add("dropped", dropped)
        .Text();
}

std::string DevicePayload(const journal::DeviceRecord& r) {
    std::string stages = "[";
    // The comma goes before each element but the first, so 5, 7, 9 gives [5,7,9].
    for (size_t i = 0; i < std::size(r.stageMs); ++i) stages += (i ? "," : "") + std::to_string(r.stageMs[i]);
    stages += "]";
    JsonObject o;
    o.Add("uid", r.Uid()).Add("seq", r.seq).Add("utc", r.utc).Add("handler", r.handler);
    o.Add("member", r.member).Add("project", r.project).Add("file", r.file).Add("device", r.device);
    o.Add("checksum", r.checksum).Add("serial", r.serial).Add("operation", r.operation);
    o.Add("result", r.result).Add("resultText", r.resultText).Add("insertion", r.insertion);
    o.Add("tube", r.tube).Add("tubePosition", r.tubePosition).Add("cycleMs", r.cycleMs);
    o.AddRaw("stageMs", stages).Add("alarm", r.alarm);
    o.Add("reportFile", r.reportFile).Add("reportDate", r.reportDate);
    return o.Text();
}

std::string AlarmText(const std::string& logLine) {
    // rfind with position 0 tests only the start of the line, so a tag further in stays.
    std::string t = logLine.rfind("ALM > ", 0) == 0 ? logLine.substr(6) : logLine;
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n' || t.back() == ' ')) t.pop_back();
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        // The CR of a CR LF pair is dropped and a lone CR becomes LF, so A CR LF B CR C gives
        // three lines without blank ones between.
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') continue;
        out += t[i] == '\r' ? '\n' : t[i];
    }
    return out;
}

}  // namespace fleet
