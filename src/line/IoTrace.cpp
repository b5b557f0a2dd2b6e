/*
 * Turns a recorded alarm window into a text file and back. WriteIoTrace formats the whole trace in
 * memory and hands it to ReplaceFile; ReadIoTrace loads a file and leaves the checking to
 * ParseIoTrace, which expects the lines in the order FormatIoTrace writes them: magic, alarm,
 * time, columns, samples, end.
 */
#include "line/IoTrace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/SafeFile.h"

namespace line {
namespace {

constexpr const char* kMagic = "KOLVAR7100 IOTRACE 1";
constexpr const char* kColumns = "columns ms in0 in1 out0 out1 supply egress";

// Keeps the alarm text on its one line; the backslash itself is doubled so that Unescape can tell
// a literal \n from a line break.
std::string Escape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '\\') o += "\\\\";
        else if (c == '\r') o += "\\r";
        else if (c == '\n') o += "\\n";
        else o += c;
    }
    return o;
}

std::string Unescape(const std::string& s) {
    std::string o;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            o += n == 'r' ? '\r' : n == 'n' ? '\n' : n;
        } else {
            o += s[i];
        }
    }
    return o;
}

bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

}  // namespace

std::string IoTraceFileName() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char name[64];
    std::strftime(name, sizeof name, "alarm-%Y%m%d-%H%M%S.iotrace", &tm);
    return name;
}

std::string FormatIoTrace(const IoTrace& t) {
    std::string o;
    o.reserve(64 + t.samples.size() * 28);
    o += kMagic;
    o += "\nalarm " + Escape(t.alarm) + "\nalarm-ms " + std::to_string(t.alarmMs) + "\n" + kColumns + "\n";
    char line[96];
    for (const IoSample& s : t.samples) {
        // The longest line has 47 characters (10 for the time, 12 for the bytes, 24 for the steps,
        // 1 line end), so it fits the buffer.
        std::snprintf(line, sizeof line, "%u %02X %02X %02X %02X %d %d\n", s.ms, s.in[0], s.in[1], s.out[0],
                      s.out[1], s.supplyStep, s.egressStep);
        o += line;
    }
    o += "end " + std::to_string(t.samples.size()) + "\n";
    return o;
}

bool ParseIoTrace(const std::string& text, IoTrace& t, std::string* why) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kMagic) return Fail(why, "not an I/O trace");
    if (!std::getline(in, line) || line.rfind("alarm ", 0) != 0) return Fail(why, "no alarm line");
    // t is filled as the lines are read, so after a failure it may hold part of a trace.
    t.alarm = Unescape(line.substr(6));
    if (!std::getline(in, line) || std::sscanf(line.c_str(), "alarm-ms %u", &t.alarmMs) != 1)
        return Fail(why, "no alarm time");
    if (!std::getline(in, line) || line != kColumns) return Fail(why, "no column line");
    t.samples.clear();
    while (std::getline(in, line)) {
        unsigned long count = 0;
        // Tested before the sample format. The count shows when sample lines were lost, and
        // whatever follows the end line is not read.
        if (std::sscanf(line.c_str(), "end %lu", &count) == 1) {
            if (count != t.samples.size()) return Fail(why, "sample count differs from the end line");
            return true;
        }
        IoSample s;
        unsigned i0, i1, o0, o1;
        // The bytes go into wider variables first, so that a hex value such as 100 (256) is
        // refused instead of being cut to 0.
        if (std::sscanf(line.c_str(), "%u %x %x %x %x %d %d", &s.ms, &i0, &i1, &o0, &o1, &s.supplyStep,
                        &s.egressStep) != 7 || i0 > 255 || i1 > 255 || o0 > 255 || o1 > 255)
            return Fail(why, "bad sample line: " + line);
        s.in[0] = static_cast<uint8_t>(i0);
        s.in[1] = static_cast<uint8_t>(i1);
        s.out[0] = static_cast<uint8_t>(o0);
        s.out[1] = static_cast<uint8_t>(o1);
        t.samples.push_back(s);
    }
    return Fail(why, "no end line (cut short)");
}

bool WriteIoTrace(const std::string& path, const IoTrace& trace, std::string* why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    if (settings::ReplaceFile(path, FormatIoTrace(trace), 0644)) return true;
    // Relies on errno as ReplaceFile left it, so no other call may come between.
    return Fail(why, std::strerror(errno));
}

bool ReadIoTrace(const std::string& path, IoTrace& trace, std::string* why) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return Fail(why, "cannot open " + path);
    std::ostringstream s;
    // An empty file gives empty text, which ParseIoTrace refuses at its first line.
    s << f.rdbuf();
    return ParseIoTrace(s.str(), trace, why);
}

}  // namespace line
