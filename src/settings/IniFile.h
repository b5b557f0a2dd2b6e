#pragma once
// Reader and writer of the handler's INI file with the behaviour of the Windows
// private-profile functions: section and key names match without regard to case,
// the first of duplicate sections or keys wins, integer reads take the signed decimal
// prefix, writes replace in place or append (the section at the end when missing) and
// create the file on first write. A line ends in CR LF, CR or LF, as Windows reads it; a
// new file gets CR LF, an existing one keeps its own line end.
#include <cstdint>
#include <string>

namespace settings {

// The INI file may hold the administrator's and the database's passwords: a file made by a
// write is readable by its owner only. An existing file keeps its mode.
inline constexpr unsigned kNewIniFileMode = 0600;

class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& Path() const { return path_; }

    // At most size-1 characters of the value, or of the default without its trailing
    // blanks when the key or file is missing (GetPrivateProfileString). size 0 yields an
    // empty string. The file's text read for it is wiped afterwards: it may hold passwords.
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& def, std::size_t size) const;

    // Signed decimal prefix of the value; def when the key is missing, 0 when the
    // value does not begin with a number (GetPrivateProfileInt).
    int32_t GetInt(const std::string& section, const std::string& key, int32_t def) const;

    // Replaces or appends the key; creates the file (mode kNewIniFileMode). The file is
    // replaced whole, so a failed write leaves it as it was. False when the file cannot be
    // written, or when the section, key or value holds a line break; errno then tells why
    // (the setting pages tell the operator which keys were not saved).
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInt(const std::string& section, const std::string& key, int32_t value);

    // Whether the key is present (used where a missing key differs from an empty one).
    bool HasKey(const std::string& section, const std::string& key) const;

private:
    std::string path_;
};

// The handler's INI file, "ZorvCons.ini" in the working directory (the workspace).
// Tests may point it elsewhere.
IniFile& ProfileFile();
void SetProfilePath(const std::string& path);

}  // namespace settings
