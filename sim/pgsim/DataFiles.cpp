/*
 * Reads the files a load command names and reduces them to a checksum and, for projects, the
 * settings they carry. Both readers take the whole file into memory, return a result by value and
 * report failure through ok and error. A project that names a data file passes it to ReadDataFile
 * and takes over its checksum.
 */
#include "sim/pgsim/DataFiles.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pgsim {

namespace {

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool ReadAll(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return true;
}

// One Intel HEX record: ":" count address type data checksum.
bool HexRecord(const std::string& line, DataResult& r) {
    // The shortest record has no data: ":00000001FF" is the colon and five bytes, 11 characters.
    // After the colon the digits must come in pairs.
    if (line.size() < 11 || line[0] != ':' || (line.size() - 1) % 2) return false;
    std::string bytes;
    for (std::size_t i = 1; i + 1 < line.size(); i += 2) {
        int hi = Hex(line[i]), lo = Hex(line[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    auto b = [&](std::size_t i) { return static_cast<uint8_t>(bytes[i]); };
    std::size_t count = b(0);
    // The five are the count itself, two address bytes, the type and the checksum.
    if (bytes.size() != count + 5) return false;
    uint8_t sum = 0;
    for (char c : bytes) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    // The checksum byte makes all bytes add up to 0 modulo 256: 00+00+00+01+FF is 100 hex, which
    // leaves 0.
    if (sum != 0) return false;
    // Other record types are checked but add nothing. The address is not used either, so gaps
    // between records do not count.
    if (b(3) == 0) {  // data record
        for (std::size_t i = 0; i < count; ++i) r.checksum += b(4 + i);
        r.bytes += static_cast<uint32_t>(count);
    }
    return true;
}

}  // namespace

DataResult ReadDataFile(const std::string& path) {
    DataResult r;
    std::string all;
    if (!ReadAll(path, all)) {
        r.error = "cannot read " + path;
        return r;
    }
    // The first character that is not blank picks the format. An empty file goes the raw way and
    // loads with 0 bytes.
    std::size_t first = all.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && all[first] == ':') {
        std::istringstream in(all);
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            if (line.empty()) continue;
            if (!HexRecord(line, r)) {
                // Drops what the records before the bad one had already added.
                r = DataResult{};
                r.error = "bad Intel HEX record in line " + std::to_string(n);
                return r;
            }
        }
    } else {
        for (unsigned char c : all) r.checksum += c;
        r.bytes = static_cast<uint32_t>(all.size());
    }
    r.ok = true;
    return r;
}

ProjectResult ReadProjectFile(const std::string& path, const std::string& manufacturer,
                              const std::string& device) {
    ProjectResult p;
    p.manufacturer = manufacturer;
    p.device = device;
    std::string all;
    if (!ReadAll(path, all)) {
        p.error = "cannot read " + path;
        return p;
    }
    // The header has 31 characters, so within the first 49 it may start at offset 18 at the
    // latest.
    std::string firstLine = all.substr(0, all.find('\n')).substr(0, 49);
    if (firstLine.find(kProjectHeader) == std::string::npos) {
        p.error = "not a project file (no header): " + path;
        return p;
    }
    std::string dataFile;
    std::istringstream in(all);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        std::size_t eq = line.find('=');
        if (line.empty() || line[0] == ';' || eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "Manufacturer") p.manufacturer = value;
        else if (key == "Device") p.device = value;
        else if (key == "DataFile") dataFile = value;
        else if (key == "Serialization") p.serialMode = value;
        else if (key == "SerialStart") p.serialStart = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    }
    if (!dataFile.empty()) {
        // Without a slash rfind gives npos, and npos + 1 wraps to 0: the folder is empty and the
        // name is used as it stands.
        std::string folder = path.substr(0, path.rfind('/') + 1);
        DataResult d = ReadDataFile(dataFile[0] == '/' ? dataFile : folder + dataFile);
        if (!d.ok) {
            p.error = d.error;
            return p;
        }
        p.checksum = d.checksum;
    } else {
        for (unsigned char c : all) p.checksum += c;
    }
    p.ok = true;
    return p;
}

}  // namespace pgsim
