#include "records/DatabaseSettings.h"

#include <cctype>
#include <filesystem>

#include <strings.h>

#include "settings/IniFile.h"
#include "settings/Keys.h"

namespace records {

std::string FormatConnectionString(const std::string& connectionTemplate, const std::string& path) {
    std::string out;
    for (std::size_t i = 0; i < connectionTemplate.size(); ++i) {
        if (connectionTemplate[i] == '%' && i + 1 < connectionTemplate.size() && connectionTemplate[i + 1] == 's') {
            out += path;
            ++i;
        } else {
            out += connectionTemplate[i];
        }
    }
    return out;
}

std::string ConnectionString(const settings::IniFile& ini) {
    const std::string tmpl = settings::keys::DbConnection.Read(ini);
    const std::string path = settings::keys::DbPath.Read(ini);
    return FormatConnectionString(tmpl, path);
}

std::string ConnectionKeyword(const std::string& connectionString, const std::string& keyword) {
    std::size_t pos = 0;
    while (pos < connectionString.size()) {
        std::size_t end = connectionString.find(';', pos);
        if (end == std::string::npos) end = connectionString.size();
        const std::string part = connectionString.substr(pos, end - pos);
        const std::size_t eq = part.find('=');
        if (eq != std::string::npos) {
            std::string key = part.substr(0, eq);
            while (!key.empty() && key.front() == ' ') key.erase(0, 1);
            while (!key.empty() && key.back() == ' ') key.pop_back();
            if (strcasecmp(key.c_str(), keyword.c_str()) == 0) {
                std::string value = part.substr(eq + 1);
                if (value.size() >= 2 && value.front() == '{' && value.back() == '}')
                    value = value.substr(1, value.size() - 2);
                return value;
            }
        }
        pos = end + 1;
    }
    return {};
}

std::string MaskPasswords(const std::string& connectionString) {
    const std::string& s = connectionString;
    std::string out;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t eq = s.find_first_of("=;", pos);
        if (eq == std::string::npos || s[eq] == ';') {  // no value: kept as it is
            const std::size_t end = eq == std::string::npos ? s.size() : eq + 1;
            out.append(s, pos, end - pos);
            pos = end;
            continue;
        }
        std::string key = s.substr(pos, eq - pos);
        while (!key.empty() && key.front() == ' ') key.erase(0, 1);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        // A braced value may hold ';' and runs to its closing brace ("}}" is one brace).
        std::size_t i = eq + 1;
        while (i < s.size() && s[i] == ' ') ++i;
        std::size_t valueEnd = i;
        if (i < s.size() && s[i] == '{') {
            std::size_t j = i + 1;
            while (j < s.size()) {
                if (s[j] == '}') {
                    if (j + 1 < s.size() && s[j + 1] == '}') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            valueEnd = j;
        }
        std::size_t end = s.find(';', valueEnd);
        if (end == std::string::npos) end = s.size();
        out.append(s, pos, eq + 1 - pos);
        const bool secret = strcasecmp(key.c_str(), "pwd") == 0 || strcasecmp(key.c_str(), "password") == 0;
        if (secret) out += "***";
        else out.append(s, eq + 1, end - eq - 1);
        if (end < s.size()) out += ';';
        pos = end + 1;
    }
    return out;
}

std::string MissingDatabaseFile(const std::string& connectionString) {
    std::string driver = ConnectionKeyword(connectionString, "Driver");
    for (char& c : driver) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (driver.find("sqlite") == std::string::npos) return {};
    const std::string file = ConnectionKeyword(connectionString, "Database");
    std::error_code ec;
    if (file.empty() || std::filesystem::exists(file, ec)) return {};
    return file;
}

}  // namespace records
