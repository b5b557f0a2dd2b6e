/*
 * Turns the tty entries of a sysfs folder into a numbered COM list. Each entry must first pass the
 * hardware test, then its device path is matched against the configured pattern to get its number.
 * The root folder is shared state that SetSerialSysRoot replaces for later readers.
 */
#include "settings/ui/SerialPorts.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace settings::ui {
namespace {

namespace fs = std::filesystem;

// A tty with hardware behind it: sysfs gives it a device link; a serial-core port also
// has a type, 0 for a slot where no UART answered.
bool Present(const fs::path& tty) {
    std::error_code ec;
    if (!fs::exists(tty / "device", ec)) return false;
    std::ifstream type(tty / "type");
    // Without a type file the device link alone is enough.
    if (!type) return true;
    int t = 0;
    return (type >> t) && t != 0;
}

// n for a device path of the pattern's form (prefix, digits, suffix), or 0.
int NumberOf(const std::string& pattern, const std::string& path) {
    const std::size_t at = pattern.find("%d");
    // A pattern without a number names a single device, which becomes COM1.
    if (at == std::string::npos) return path == pattern ? 1 : 0;
    const std::string prefix = pattern.substr(0, at), suffix = pattern.substr(at + 2);
    // The length test demands at least one digit and keeps prefix and suffix from overlapping.
    if (path.size() <= prefix.size() + suffix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string digits = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    // Six digits at most keep stoi within range. With the pattern /dev/ttyS%d, /dev/ttyS3 gives 4.
    if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return 0;
    return std::stoi(digits) + 1;
}

std::string& SysRoot() {
    static std::string root = "/sys/class/tty";
    return root;
}

}  // namespace

const std::string& SerialSysRoot() { return SysRoot(); }
void SetSerialSysRoot(const std::string& root) { SysRoot() = root; }

std::vector<SerialPortEntry> ListSerialPorts(const std::string& devicePattern, const std::string& sysRoot) {
    std::vector<std::pair<int, std::string>> found;
    std::error_code ec;
    // A folder that cannot be opened yields no entries, which leads to the fallback list.
    for (const fs::directory_entry& e : fs::directory_iterator(sysRoot, ec)) {
        if (!Present(e.path())) continue;
        const std::string path = "/dev/" + e.path().filename().string();
        if (const int n = NumberOf(devicePattern, path)) found.emplace_back(n, path);
    }
    // Sorting by number puts COM2 before COM10 and brings equal numbers together, as unique
    // requires; of ttyS01 and ttyS1, the first stays.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                found.end());
    std::vector<SerialPortEntry> ports;
    for (const auto& [n, path] : found) ports.push_back({"COM" + std::to_string(n), path});
    if (ports.empty())
        for (int n = 1; n <= 4; ++n) ports.push_back({"COM" + std::to_string(n), SerialDevicePath(devicePattern, n)});
    return ports;
}

}  // namespace settings::ui
