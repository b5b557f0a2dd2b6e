#include "settings/IniFile.h"

#include "settings/SafeFile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/Wipe.h"

namespace settings {
namespace {

// Windows trims blanks around names and values.
std::string_view Trimmed(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::string Trim(const std::string& s) { return std::string(Trimmed(s)); }

// The default of a string read loses its trailing blanks, as Windows strips them.
std::string_view WithoutTrailingBlanks(std::string_view s) {
    const size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string_view{} : s.substr(0, e + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || strncasecmp(a.data(), b.data(), a.size()) == 0);
}

// The file's bytes, read straight into out (no stream buffers of their own), so that a
// reader that wipes out afterwards leaves no copy of the file's passwords behind.
bool ReadAll(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    std::string data;
    data.resize(::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096);
    size_t have = 0;
    bool ok = true;
    for (;;) {
        if (have == data.size()) {
            // The file grew while it was read: a larger buffer, the old one wiped.
            std::string larger(data.size() * 2, '\0');
            std::memcpy(larger.data(), data.data(), have);
            secret::Wipe(data);
            data.swap(larger);
        }
        const ssize_t n = ::read(fd, data.data() + have, data.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    data.resize(have);
    secret::Wipe(out);
    out.swap(data);
    return ok;
}

// The file's text for one read, wiped when the read is done.
class FileText {
public:
    explicit FileText(const std::string& path) : ok_(ReadAll(path, data_)) {}
    ~FileText() { secret::Wipe(data_); }
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;
    bool Ok() const { return ok_; }
    std::string_view View() const { return data_; }

private:
    std::string data_;
    bool ok_;
};

// Calls f(text, end) for each line of data; f returns false to stop. A line ends in
// CR LF, CR or LF, as Windows reads it: files come from line PCs of both systems.
template <typename F>
void ForEachLine(std::string_view data, F f) {
    size_t pos = 0;
    while (pos < data.size()) {
        const size_t at = data.find_first_of("\r\n", pos);
        if (at == std::string_view::npos) {
            f(data.substr(pos), std::string_view{});
            return;
        }
        const size_t endSize = (data[at] == '\r' && at + 1 < data.size() && data[at + 1] == '\n') ? 2 : 1;
        if (!f(data.substr(pos, at - pos), data.substr(at, endSize))) return;
        pos = at + endSize;
    }
}

// One line of the file with its end kept apart, so a write changes only what it must.
struct Line {
    std::string text;  // without the line end
    std::string end;   // "\r\n", "\r", "\n" or "" (last line)
};

std::vector<Line> SplitLines(const std::string& data) {
    std::vector<Line> lines;
    ForEachLine(data, [&lines](std::string_view text, std::string_view end) {
        lines.push_back({std::string(text), std::string(end)});
        return true;
    });
    return lines;
}

// Section name of a "[name]" line, or false.
bool SectionOf(std::string_view line, std::string_view& name) {
    const std::string_view t = Trimmed(line);
    if (t.size() < 2 || t[0] != '[') return false;
    const size_t close = t.find(']');
    if (close == std::string_view::npos) return false;
    name = Trimmed(t.substr(1, close - 1));
    return true;
}

// Key and value of a "name=value" line, or false.
bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trimmed(line.substr(0, eq));
    value = Trimmed(line.substr(eq + 1));
    return true;
}

// Finds the value: the first matching key of the first matching section.
bool Lookup(std::string_view data, std::string_view section, std::string_view key, std::string_view& value) {
    section = Trimmed(section);
    key = Trimmed(key);
    bool inSection = false, seenSection = false, found = false;
    ForEachLine(data, [&](std::string_view line, std::string_view) {
        std::string_view name;
        if (SectionOf(line, name)) {
            if (inSection) return false;  // the first section of that name ended
            inSection = !seenSection && SameName(name, section);
            seenSection = seenSection || inSection;
            return true;
        }
        std::string_view k, v;
        if (!(inSection && KeyOf(line, k, v) && SameName(k, key))) return true;
        // Windows drops one pair of quotes around the whole value.
        if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
            v = v.substr(1, v.size() - 2);
        value = v;
        found = true;
        return false;
    });
    return found;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::GetString(const std::string& section, const std::string& key,
                               const std::string& def, std::size_t size) const {
    if (size == 0) return {};
    const FileText file(path_);
    std::string_view found;
    const std::string_view text =
        file.Ok() && Lookup(file.View(), section, key, found) ? found : WithoutTrailingBlanks(def);
    return std::string(text.substr(0, size - 1));
}

int32_t IniFile::GetInt(const std::string& section, const std::string& key, int32_t def) const {
    const FileText file(path_);
    std::string_view value;
    if (!(file.Ok() && Lookup(file.View(), section, key, value))) return def;
    // The signed decimal prefix; 0 when there is none. Overflow wraps to 32 bits as the
    // Windows function's result does.
    size_t i = 0;
    bool neg = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) neg = value[i++] == '-';
    uint32_t n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) n = n * 10 + static_cast<uint32_t>(value[i] - '0');
    return static_cast<int32_t>(neg ? 0u - n : n);
}

bool IniFile::HasKey(const std::string& section, const std::string& key) const {
    const FileText file(path_);
    std::string_view value;
    return file.Ok() && Lookup(file.View(), section, key, value);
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
        std::string_view name;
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
        std::string_view k, v;
        if (KeyOf(lines[i].text, k, v) && SameName(k, Trim(key))) {
            lines[i].text = entry;
            done = true;
        } else if (!Trim(lines[i].text).empty()) {
            lastInSection = static_cast<int>(i);
        }
    }
    // The last line gets a line end when something follows it.
    auto endLine = [&eol](Line& l) {
        if (l.end.empty()) l.end = eol;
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
