/*
 * Turns the INI section into ready-to-use broker settings and offers two separate checks. Reading
 * only fills in defaults and judges nothing: the topic prefix is tested by TopicPrefixValid and
 * the password is fetched by ReadPasswordFile. Both return false with a reason in why, and leave
 * why alone on success.
 */
#include "fleet/MqttSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mosquitto.h>

#include "settings/Keys.h"

namespace fleet {

std::string TopicLevel(const std::string& name) {
    // Bytes from 0x80 up pass unchanged, so UTF-8 names survive: "A/B+" becomes "A_B_".
    std::string level = name.empty() ? std::string("handler") : name;
    for (char& c : level)
        if (c == '/' || c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    return level;
}

MqttSettings ReadMqttSettings(const std::string& handler, const settings::IniFile& ini) {
    namespace k = settings::keys;
    MqttSettings s;
    s.host = k::MqttHost.Read(ini);
    s.enabled = !s.host.empty();
    s.tls = k::MqttTls.Read(ini) != 0;
    const bool portGiven = ini.HasKey(k::MqttPort.section, k::MqttPort.key);
    // The key's presence decides, not its value: an explicit 1883 stays 1883 even with TLS on.
    s.port = portGiven ? k::MqttPort.Read(ini) : (s.tls ? kDefaultTlsPort : kDefaultPort);
    s.caFile = k::MqttCaFile.Read(ini);
    s.user = k::MqttUser.Read(ini);
    s.passwordFile = k::MqttPasswordFile.Read(ini);
    s.handler = handler;
    s.topicPrefix = k::MqttTopicPrefix.Read(ini);
    while (!s.topicPrefix.empty() && s.topicPrefix.back() == '/') s.topicPrefix.pop_back();
    // A prefix made only of slashes has been stripped to nothing by now and also gets the default.
    if (s.topicPrefix.empty()) s.topicPrefix = "kolvar7100/" + TopicLevel(s.handler);
    s.clientId = "zorvcons-" + TopicLevel(s.handler);
    return s;
}

bool TopicPrefixValid(const std::string& prefix, std::string& why) {
    const std::string topic = prefix + "/device";  // the longest of the three
    // An empty prefix needs its own test, since "/device" alone would pass as a topic. The first
    // library call also limits the length, so the cast to int below cannot overflow.
    if (prefix.empty() || mosquitto_pub_topic_check2(topic.data(), topic.size()) != MOSQ_ERR_SUCCESS ||
        mosquitto_validate_utf8(topic.data(), static_cast<int>(topic.size())) != MOSQ_ERR_SUCCESS) {
        why = "TopicPrefix \"" + prefix + "\" is no topic to publish on (it must be UTF-8 without '+' or '#')";
        return false;
    }
    return true;
}

bool ReadPasswordFile(const std::string& path, std::string& password, std::string& why) {
    password.clear();
    // Opened first and checked on the open file, so the mode looked at is the one of the
    // file read (no swap between the look and the read).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // A directory can be opened read-only too, so the type is tested here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = path + " is not a regular file";
        return false;
    }
    // Any group or other bit refuses the file: 0640 fails, 0600 and 0400 pass.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        why = path + " may be read by others (mode " + mode + "); make it readable by its owner only (chmod 600)";
        return false;
    }
    std::string text;
    char buf[512];
    for (;;) {  // a password file is small: stop at the first line or 64 KiB
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.find('\n') != std::string::npos || text.size() > 65536) break;
    }
    ::close(fd);
    // Cutting at either character also handles CRLF files. Without a line end the whole text is
    // taken, and an empty file gives an empty password.
    const size_t end = text.find_first_of("\r\n");
    password = text.substr(0, end);
    return true;
}

}  // namespace fleet
