#pragma once
// Every section and key of ZorvCons.ini in one place, with its read limit and default.
// Components read and write settings through these descriptors only.
#include <cstdint>
#include <string>

#include "settings/IniFile.h"

namespace settings {

struct TextKey {
    const char* section;
    const char* key;
    const char* def;
    std::size_t size;  // buffer size of the read: at most size-1 characters
    std::string Read(const IniFile& f = ProfileFile()) const { return f.GetString(section, key, def, size); }
    bool Write(const std::string& v, IniFile& f = ProfileFile()) const { return f.WriteString(section, key, v); }
};

struct IntKey {
    const char* section;
    const char* key;
    int32_t def;
    int32_t Read(const IniFile& f = ProfileFile()) const { return f.GetInt(section, key, def); }
    bool Write(int32_t v, IniFile& f = ProfileFile()) const { return f.WriteInt(section, key, v); }
};

namespace keys {

// [CONFIGURATION]
inline constexpr IntKey Interface{"CONFIGURATION", "INTERFACE", 0};
inline constexpr IntKey Port{"CONFIGURATION", "PORT", 0};
inline constexpr IntKey TubeLength{"CONFIGURATION", "TUBE LENGTH", 51};
inline constexpr TextKey Handler{"CONFIGURATION", "HANDLER", "Kolvar7100", 260};

// [REMOTELIB]
inline constexpr IntKey Together{"REMOTELIB", "TOGETHER", 0};
inline constexpr TextKey RemotePort{"REMOTELIB", "PORT", "telnet", 100};
inline constexpr std::size_t kRemoteWrittenMax = 29;  // the general page writes at most 29
// The default of ADDRESS is the loopback host name of this machine (see LoopbackName()).
inline constexpr TextKey RemoteAddress{"REMOTELIB", "ADDRESS", "localhost", 100};
// Linux: path of the remote-control library; empty means libremotelb.so beside the program.
inline constexpr TextKey RemoteLibrary{"REMOTELIB", "Library", "", 1024};
// Linux: path of the programmer application; empty means pgsim beside the program.
inline constexpr TextKey ProgrammerApp{"REMOTELIB", "Programmer", "", 1024};

// [TIMES]: the sixteen timing words, in the order they are read and written.
inline constexpr IntKey Buzzer{"TIMES", "Buzzer", 0};
inline constexpr IntKey Blower{"TIMES", "Blower", 0};
inline constexpr IntKey Repeat{"TIMES", "Repeat", 0};
inline constexpr IntKey CylinderWork{"TIMES", "CylinderWork", 0};
inline constexpr IntKey SliderWork{"TIMES", "SliderWork", 0};
inline constexpr IntKey BlowerWork{"TIMES", "BlowerWork", 0};
inline constexpr IntKey ZifferOpen{"TIMES", "ZifferOpen", 0};
inline constexpr IntKey ZifferClose{"TIMES", "ZifferClose", 0};
inline constexpr IntKey InputWait{"TIMES", "InputWait", 0};
inline constexpr IntKey SliderWait{"TIMES", "SliderWait", 0};
inline constexpr IntKey TransferWait{"TIMES", "TransferWait", 0};
inline constexpr IntKey PgmTimeout{"TIMES", "PGM timeout", 0};
inline constexpr IntKey ProgramDefect{"TIMES", "ProgramDefect", 0};
inline constexpr IntKey ProgramSimulate{"TIMES", "ProgramSimulate", 0};
inline constexpr IntKey MarkerWork{"TIMES", "MarkerWork", 0};
inline constexpr IntKey DryerWork{"TIMES", "DryerWork", 0};

// [MISC]
inline constexpr TextKey FileExt{"MISC", "FileExt", "hex", 5};
inline constexpr TextKey WorkProjectFolder{"MISC", "WorkProjectFolder", "", 260};
// The windows' language: empty or "auto" follows the system locale; "ko", "en".
inline constexpr TextKey Language{"MISC", "Language", "", 16};

// [VOICE]
inline constexpr TextKey VoiceFolder{"VOICE", "Folder", "", 60};

// [Administrator]
inline constexpr TextKey AdminId{"Administrator", "ID", "Admin", 12};
// May hold an Argon2id hash or, for compatibility, a plain value.
inline constexpr TextKey AdminPassword{"Administrator", "Password", "", 128};

// Linux: [DATABASE] Connection, the ODBC connection string; %s stands for Path, the
// database file relative to the workspace. NoCreat=1: a missing file is a connect error,
// not a new empty database.
inline constexpr TextKey DbConnection{"DATABASE", "Connection",
                                      "DRIVER={SQLite3};Database=%s;Timeout=5000;NoCreat=1;", 1024};
inline constexpr TextKey DbPath{"DATABASE", "Path", "DB/ZorvCons.db", 260};

// Linux: [IO] Driver, the digital I/O backend: "comedi" (the real PCI-1750) or "sim"
// (the simulated machine). Empty means the real card.
inline constexpr TextKey IoDriver{"IO", "Driver", "", 32};

// Linux: [SIM] InputDevices, the devices in the simulated machine's input tube at start
// (the first waits at the queue); 0 gives the empty machine that a pilot run wants.
// Values outside 0 to 1000 are taken as the nearest end.
inline constexpr IntKey SimInputDevices{"SIM", "InputDevices", 20};
// Linux: [SIM] Speed, the faster clock: program time runs this many times as fast as real
// time (1 to 100; 1, real time, is the default), for the console, the simulated machine and
// the programmer simulator alike. Only with the simulated card; the command line's
// --speed wins.
inline constexpr IntKey SimSpeed{"SIM", "Speed", 1};

// Linux: [SERIAL] Device, the device path pattern of COMn; %d stands for n-1.
inline constexpr TextKey SerialDevice{"SERIAL", "Device", "/dev/ttyS%d", 256};

// Linux: [INSIGHT], the production figures, the flight recorder, the socket's wear and
// the tube warnings. SocketLife: insertions a socket is good for (warnings at 90 % and
// 100 %); TubeWarning: the distance in devices at which the tube warnings begin;
// InputTube: the devices an input tube holds (0: no input tube warning); TubeVoice: 1
// speaks voice 19 when a tube warning begins (with option "Voice"); Recorder: 0 switches
// the flight recorder and its alarm traces off.
inline constexpr IntKey SocketLife{"INSIGHT", "SocketLife", 50000};
inline constexpr IntKey TubeWarning{"INSIGHT", "TubeWarning", 5};
inline constexpr IntKey InputTube{"INSIGHT", "InputTube", 0};
inline constexpr IntKey TubeVoice{"INSIGHT", "TubeVoice", 0};
inline constexpr IntKey Recorder{"INSIGHT", "Recorder", 1};
// ShiftHours: the hours the Production window's shift charts reach back (1 to 24).
inline constexpr IntKey ShiftHours{"INSIGHT", "ShiftHours", 8};

// Linux: [JOURNAL], the device journal (journal/devices.db in the workspace). Days: how
// long a record is kept once the work report and every forwarder have it; MinFreeMB: the
// status bar warns when the journal's disk has less room left; Handler: the handler's name
// in every record, unique in a fleet (the device table's key is the name and the
// record's number), empty for the machine's host name; DeviceTable: 0 keeps the records
// out of the records database's device table.
inline constexpr IntKey JournalDays{"JOURNAL", "Days", 30};
inline constexpr IntKey JournalMinFreeMB{"JOURNAL", "MinFreeMB", 500};
inline constexpr TextKey JournalHandler{"JOURNAL", "Handler", "", 65};
inline constexpr IntKey JournalDeviceTable{"JOURNAL", "DeviceTable", 1};

// Linux: [MQTT], the live feed to the shop's message broker; off while Host is empty.
// Port: 1883, or 8883 with TLS=1 when the key is missing. CAFile: the certificate
// authority that signed the broker's certificate (empty: the system's store).
// PasswordFile: the file that holds User's password (readable by its owner only).
// TopicPrefix: empty means "kolvar7100/<handler>", the handler's name of the journal's
// records ([JOURNAL] Handler, or the host name).
inline constexpr TextKey MqttHost{"MQTT", "Host", "", 256};
inline constexpr IntKey MqttPort{"MQTT", "Port", 1883};
inline constexpr IntKey MqttTls{"MQTT", "TLS", 0};
inline constexpr TextKey MqttCaFile{"MQTT", "CAFile", "", 1024};
inline constexpr TextKey MqttUser{"MQTT", "User", "", 256};
inline constexpr TextKey MqttPasswordFile{"MQTT", "PasswordFile", "", 1024};
inline constexpr TextKey MqttTopicPrefix{"MQTT", "TopicPrefix", "", 256};

}  // namespace keys

// Name of this machine's loopback interface, the default of [REMOTELIB] ADDRESS.
std::string LoopbackName();

}  // namespace settings
