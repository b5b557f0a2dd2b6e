// The [MQTT] section and the broker's password file.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "fleet/MqttSettings.h"
#include "journal/JournalFolder.h"

namespace {

// Writes the text as the ini file, with CR LF line ends, and reads the settings back for the given
// handler. Each call overwrites the same file in the folder, so the cases of a test must run one
// after the other.
fleet::MqttSettings Read(const journal::test::JournalFolder& folder, const std::string& ini,
                         const std::string& handler = "line07") {
    std::string crlf;
    for (char c : ini) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const std::string path = folder.File("ZorvCons.ini");
    // The stream is a temporary that is closed at the end of this statement. The text is therefore
    // on disk before IniFile opens the path in the next one.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << crlf;
    return fleet::ReadMqttSettings(handler, settings::IniFile(path));
}

}  // namespace

// A Host switches the feed on. TLS=1 moves the default port from 1883 to 8883, but a Port that is
// given wins. The slash and the '#' of a handler's name become '_' while its space stays, so
// "line/07 #2" gives "line_07 _2"; an empty name gives "handler". A TopicPrefix loses its last
// slash and leaves the client id alone. Section and key names are found in small letters too.
TEST(MqttSettings, TheSectionIsReadWithItsDefaults) {
    journal::test::JournalFolder folder;
    struct Case {
        const char* ini;
        const char* handler;
        bool enabled;
        const char* host;
        int port;
        bool tls;
        const char* prefix;
        const char* clientId;
    } cases[] = {
        {"[CONFIGURATION]\nINTERFACE=0\n", "line07", false, "", 1883, false, "kolvar7100/line07", "zorvcons-line07"},
        {"[MQTT]\nHost=broker.shop.lan\n", "line07", true, "broker.shop.lan", 1883, false, "kolvar7100/line07",
         "zorvcons-line07"},
        {"[MQTT]\nHost=b\nTLS=1\n", "line07", true, "b", 8883, true, "kolvar7100/line07", "zorvcons-line07"},
        {"[MQTT]\nHost=b\nTLS=1\nPort=18883\n", "line07", true, "b", 18883, true, "kolvar7100/line07",
         "zorvcons-line07"},
        {"[MQTT]\nHost=b\n", "line/07 #2", true, "b", 1883, false, "kolvar7100/line_07 _2", "zorvcons-line_07 _2"},
        {"[MQTT]\nHost=b\n", "", true, "b", 1883, false, "kolvar7100/handler", "zorvcons-handler"},
        {"[mqtt]\nhost=b\nTopicPrefix=shop/hall2/line07/\n", "line07", true, "b", 1883, false, "shop/hall2/line07",
         "zorvcons-line07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        const fleet::MqttSettings s = Read(folder, c.ini, c.handler);
        EXPECT_EQ(s.enabled, c.enabled);
        EXPECT_EQ(s.host, c.host);
        EXPECT_EQ(s.port, c.port);
        EXPECT_EQ(s.tls, c.tls);
        EXPECT_EQ(s.topicPrefix, c.prefix);
        EXPECT_EQ(s.clientId, c.clientId);
    }
    // The settings carry the path of the password file, not the password.
    const fleet::MqttSettings s =
        Read(folder, "[MQTT]\nHost=b\nCAFile=/etc/zorv/ca.crt\nUser=line07\nPasswordFile=/etc/zorv/mqtt.pw\n");
    EXPECT_EQ(s.caFile, "/etc/zorv/ca.crt");
    EXPECT_EQ(s.user, "line07");
    EXPECT_EQ(s.passwordFile, "/etc/zorv/mqtt.pw");
}

TEST(MqttSettings, OnlyAPasswordFileThatOnlyItsOwnerMayReadIsTaken) {
    journal::test::JournalFolder folder;
    const std::string file = folder.File("mqtt.pw");
    // Only the first line is the password, with its space kept and its line end removed.
    std::ofstream(file) << "s3cret pass\nsecond line\n";
    struct Case {
        mode_t mode;
        bool taken;
        const char* why;
    } cases[] = {
        {0600, true, ""},
        {0400, true, ""},
        {0640, false, "may be read by others (mode 0640); make it readable by its owner only (chmod 600)"},
        {0604, false, "may be read by others (mode 0604)"},
        {0620, false, "may be read by others (mode 0620)"},
    };
    for (const Case& c : cases) {
        // The trace prints the mode as a decimal number: 0640 shows as 416.
        SCOPED_TRACE(c.mode);
        // chmod sets exactly these bits, whatever the umask was when the file was created.
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        // The password starts out filled, so a refusal passes only if the function clears it.
        std::string password = "left over", why;
        EXPECT_EQ(fleet::ReadPasswordFile(file, password, why), c.taken);
        if (c.taken) {
            EXPECT_EQ(password, "s3cret pass");
        } else {
            EXPECT_EQ(password, "");
            // The first refused row expects the advice with chmod as well, the others just the
            // start of the reason. Mode 0620 is refused in the same words although it gives the
            // group only write access.
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
            // The reason is a text for people to read, so it must not quote the file's content.
            EXPECT_EQ(why.find("s3cret"), std::string::npos);
        }
    }
    std::string password, why;
    EXPECT_FALSE(fleet::ReadPasswordFile(folder.File("missing.pw"), password, why));
    EXPECT_NE(why.find("cannot read " + folder.File("missing.pw")), std::string::npos) << why;
    // A directory exists, so it is refused for its type and not as missing.
    EXPECT_FALSE(fleet::ReadPasswordFile(folder.Path(), password, why));
    EXPECT_NE(why.find("is not a regular file"), std::string::npos) << why;
}

// MQTT allows '+' and '#' only in subscriptions. A topic to publish on needs at least one
// character and must be valid UTF-8, which rules out the empty prefix and the byte FF.
TEST(MqttSettings, APrefixWithWildcardsIsNoTopic) {
    struct Case {
        const char* prefix;
        bool valid;
    } cases[] = {
        {"kolvar7100/line07", true}, {"shop/hall 2/line07", true}, {"shop/+/line07", false},
        {"shop/#", false},           {"", false},                  {"shop/\xFF", false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(fleet::TopicPrefixValid(c.prefix, why), c.valid) << c.prefix;
        if (!c.valid) EXPECT_NE(why.find("is no topic to publish on"), std::string::npos) << why;
    }
}
