#include "settings/IniFile.h"

#include "settings/SafeFile.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace settings {
namespace {

// Windows trims blanks around names and values.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool ReadAll(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

// One line of the file with its end kept apart, so a write changes only what it must.
struct Line {
    std::string text;  // without the line end
    std::string end;   // "\r\n", "\n" or "" (last line)
};

std::vector<Line> SplitLines(const std::string& data) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        if (nl == std::string::npos) {
            lines.push_back({data.substr(pos), ""});
            break;
        }
        size_t end = nl;
        std::string lineEnd = "\n";
        if (end > pos && data[end - 1] == '\r') {
            --end;
            lineEnd = "\r\n";
        }
        lines.push_back({data.substr(pos, end - pos), lineEnd});
        pos = nl + 1;
    }
    return lines;
}

// Section name of a "[name]" line, or false.
bool SectionOf(const std::string& line, std::string& name) {
    std::string t = Trim(line);
    if (t.size() < 2 || t[0] != '[') return false;
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

// Key and value of a "name=value" line, or false.
bool KeyOf(const std::string& line, std::string& key, std::string& value) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

// Finds the value: the first matching key of the first matching section.
bool Lookup(const std::string& data, const std::string& section, const std::string& key,
            std::string& value) {
    bool inSection = false, seenSection = false;
    for (const Line& l : SplitLines(data)) {
        std::string name;
        if (SectionOf(l.text, name)) {
            if (inSection) return false;  // the first section of that name ended
            inSection = !seenSection && SameName(name, Trim(section));
            seenSection = seenSection || inSection;
            continue;
        }
        std::string k, v;
        if (inSection && KeyOf(l.text, k, v) && SameName(k, Trim(key))) {
            // Windows drops one pair of quotes around the whole value.
            if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') ||
                                  (v.front() == '\'' && v.back() == '\'')))
                v = v.substr(1, v.size() - 2);
            value = v;
            return true;
        }
    }
    return false;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::GetString(const std::string& section, const std::string& key,
                               const std::string& def, std::size_t size) const {
    if (size == 0) return {};
    std::string data, value;
    if (!(ReadAll(path_, data) && Lookup(data, section, key, value))) value = def;
    if (value.size() > size - 1) value.resize(size - 1);
    return value;
}

int32_t IniFile::GetInt(const std::string& section, const std::string& key, int32_t def) const {
    std::string data, value;
    if (!(ReadAll(path_, data) && Lookup(data, section, key, value))) return def;
    // The signed decimal prefix; 0 when there is none. Overflow wraps to 32 bits as the
    // Windows function's result does.
    const char* p = value.c_str();
    bool neg = false;
    if (*p == '-' || *p == '+') neg = *p++ == '-';
    uint32_t n = 0;
    while (*p >= '0' && *p <= '9') n = n * 10 + static_cast<uint32_t>(*p++ - '0');
    return static_cast<int32_t>(neg ? 0u - n : n);
}

bool IniFile::HasKey(const std::string& section, const std::string& key) const {
    std::string data, value;
    return ReadAll(path_, data) && Lookup(data, section, key, value);
}

bool IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
    // A line break would end the line early and let the rest pose as keys or sections.
    for (const std::string* s : {&section, &key, &value})
        if (s->find_first_of("\r\n") != std::string::npos) {
            errno = EINVAL;
            return false;
        }
    std::string data;
    ReadAll(path_, data);
    std::vector<Line> lines = SplitLines(data);
    // The file's own line end, CR LF for a new file.
    std::string eol = "\r\n";
    for (const Line& l : lines)
        if (!l.end.empty()) {
            eol = l.end;
            break;
        }
    const std::string entry = Trim(key) + "=" + value;

    bool inSection = false, seenSection = false;
    int lastInSection = -1;  // last non-blank line of the section
    bool done = false;
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        std::string name;
        if (SectionOf(lines[i].text, name)) {
            if (inSection) break;
            inSection = !seenSection && SameName(name, Trim(section));
            if (inSection) {
                seenSection = true;
                lastInSection = static_cast<int>(i);
            }
            continue;
        }
        if (!inSection) continue;
        std::string k, v;
        if (KeyOf(lines[i].text, k, v) && SameName(k, Trim(key))) {
            lines[i].text = entry;
            done = true;
        } else if (!Trim(lines[i].text).empty()) {
            lastInSection = static_cast<int>(i);
        }
    }
    // The last line gets a line end when something follows it. A lone CR at its end
    // belongs to its text (only CR LF is a line end), so it then takes CR LF: with LF
    // alone the CR would join the line end and the line's value would lose it.
    auto endLine = [&eol](Line& l) {
        if (!l.end.empty()) return;
        l.end = (!l.text.empty() && l.text.back() == '\r') ? "\r\n" : eol;
    };
    if (!done) {
        if (seenSection) {
            endLine(lines[lastInSection]);
            lines.insert(lines.begin() + lastInSection + 1, Line{entry, eol});
        } else {
            if (!lines.empty()) endLine(lines.back());
            lines.push_back({"[" + Trim(section) + "]", eol});
            lines.push_back({entry, eol});
        }
    }
    std::string out;
    for (const Line& l : lines) out += l.text + l.end;
    // A file without its owner's write bit is read-only, as the Windows attribute is,
    // also for root (which the kernel would let write).
    struct stat st;
    if (stat(path_.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR)) {
        errno = EACCES;
        return false;
    }
    // A new file may come to hold passwords: its owner alone reads it.
    return ReplaceFile(path_, out, kNewIniFileMode);
}

bool IniFile::WriteInt(const std::string& section, const std::string& key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

namespace {
IniFile& Profile() {
    static IniFile f("ZorvCons.ini");
    return f;
}
}  // namespace

IniFile& ProfileFile() { return Profile(); }
void SetProfilePath(const std::string& path) { Profile() = IniFile(path); }

}  // namespace settings
