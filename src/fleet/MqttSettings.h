#pragma once
// The [MQTT] section of the INI file: where the console's live feed goes. Read once, when
// the console window is created. The broker password is not in the INI file but in a
// file of its own that only its owner may read; a file that others may read is refused.
#include <string>

#include "settings/IniFile.h"

namespace fleet {

struct MqttSettings {
    bool enabled = false;       // Host is set
    std::string host;
    int port = 1883;
    bool tls = false;
    std::string caFile;         // empty with TLS: the system's certificate store
    std::string user;           // empty: no user name and no password
    std::string passwordFile;
    std::string topicPrefix;    // without a trailing '/'
    std::string handler;        // the handler's name, as the journal's records carry it
    std::string clientId;       // "zorvcons-<handler>"
};

inline constexpr int kDefaultPort = 1883;
inline constexpr int kDefaultTlsPort = 8883;

// The handler's name as one topic level: '/', '+', '#' and control characters become '_'.
std::string TopicLevel(const std::string& name);

// handler: the handler's name (the journal's, [JOURNAL] Handler or the host name), which
// names the default topic prefix and the client.
MqttSettings ReadMqttSettings(const std::string& handler, const settings::IniFile& ini = settings::ProfileFile());

// Whether the feed's topics under prefix are valid topics to publish on (no '+', '#' or NUL,
// UTF-8, not too long); false with the reason.
bool TopicPrefixValid(const std::string& prefix, std::string& why);

// Reads the password: the file's first line without its line end. False with a reason
// (for the log; never the password) when the file is missing, is not a regular file, or
// may be read or written by its group or others.
bool ReadPasswordFile(const std::string& path, std::string& password, std::string& why);

}  // namespace fleet
