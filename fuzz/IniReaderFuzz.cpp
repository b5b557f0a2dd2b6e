// The INI reader on any file: reads never exceed their size, and a write changes only
// the key written; every other key reads as before.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "settings/IniFile.h"

namespace {

// Compares without regard to case, so a key the input spells "written KEY" under "[fuzzwrite]"
// counts as the one the target writes. The sizes are compared first because std::equal reads as
// many characters of b as a has.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast matters for bytes from 0x80 up: where char is signed they would be
               // negative, which tolower does not accept.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Control bytes as \xNN, for the report of a finding.
std::string Shown(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        char buf[8];
        if (c < 0x20 || c >= 0x7F) std::snprintf(buf, sizeof buf, "\\x%02X", c);
        else std::snprintf(buf, sizeof buf, "%c", c);
        out += buf;
    }
    return out;
}

// Names to ask for: the handler's own and a few taken from the file's lines.
std::vector<std::pair<std::string, std::string>> Questions(const std::string& text) {
    // These six stand first and count towards the limit of 24 below, so at most 18 names come from
    // the file.
    std::vector<std::pair<std::string, std::string>> q = {
        {"MISC", "WorkProjectFolder"}, {"IO", "Driver"}, {"REMOTELIB", "PORT"},
        {"Serial", "PGM timeout"},     {"", ""},         {"MISC", ""}};
    std::string section;
    std::size_t start = 0;
    while (start < text.size() && q.size() < 24) {
        std::size_t end = text.find('\n', start);
        // A last line without a line feed runs to the end of the text; start then passes the size
        // and the loop ends.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[' && line.find(']') != std::string::npos) {
            section = line.substr(1, line.find(']') - 1);
        } else if (line.find('=') != std::string::npos) {
            // The key is taken untrimmed up to the first '=', so "a=b=c" asks for "a". A line that
            // opens with '[' but has no ']' lands here too if it holds a '='.
            q.emplace_back(section, line.substr(0, line.find('=')));
        }
        start = end + 1;
    }
    return q;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using fuzzsupport::Check;
    const std::string text(reinterpret_cast<const char*>(data), size);
    settings::IniFile ini(fuzzsupport::WriteScratch("fuzz.ini", text));

    const auto questions = Questions(text);
    std::vector<std::string> before;
    for (const auto& [section, key] : questions) {
        for (std::size_t n : {0, 1, 5, 256}) {
            std::string v = ini.GetString(section, key, "default", n);
            // Size 5 allows four characters. The max makes size 0 demand an empty string, as size
            // 1 does; without it the check could not hold for 0.
            Check(v.size() + 1 <= std::max<std::size_t>(n, 1), "GetString returned more than size-1");
        }
        (void)ini.GetInt(section, key, -7);
        (void)ini.HasKey(section, key);
        // The odd default tells a missing key from one with an empty value. The entries stay in
        // step with questions, as the comparison after the write goes by index.
        before.push_back(ini.GetString(section, key, "\x01missing", 4096));
    }

    const std::string section = "FuzzWrite", key = "Written key";
    if (!ini.WriteString(section, key, "value 1")) return 0;  // the folder is gone
    Check(ini.GetString(section, key, "", 4096) == "value 1", "a written key does not read back");
    // The default is 5, so 0 shows that the key was found and its text gave no number.
    Check(ini.GetInt(section, key, 5) == 0, "a written text reads as a number");
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const auto& [s, k] = questions[i];
        // The input may already hold the written key, and that one is allowed to change.
        if (SameName(s, section) && SameName(k, key)) continue;
        const std::string after = ini.GetString(s, k, "\x01missing", 4096);
        if (after != before[i]) {
            std::fprintf(stderr, "[%s] %s: \"%s\" became \"%s\"\n", Shown(s).c_str(), Shown(k).c_str(),
                         Shown(before[i]).c_str(), Shown(after).c_str());
            fuzzsupport::Fail("a write changed another key");
        }
    }
    Check(ini.WriteInt(section, key, -42) && ini.GetInt(section, key, 0) == -42,
          "a written number does not read back");
    return 0;
}
