#include "records/DatabaseSettings.h"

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

}  // namespace records
