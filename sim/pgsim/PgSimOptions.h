#pragma once
// Behaviour of the programmer simulator: read from [PGSIM] of the workspace's INI file,
// then from the command line, which wins. The address and port of the console come from
// [REMOTELIB] ADDRESS and PORT unless given on the command line.
#include <cstdint>
#include <string>

namespace pgsim {

// Faults of the serial line, to try the console's frame receiver.
enum class SerialFault {
    None,
    Silent,         // program frames get no answer at all
    Refuse,         // program frames are refused with 0xEA
    Checksum,       // the result frame carries a wrong checksum
    Cut,            // the result frame stops after its status character
    UnknownStatus,  // the result frame comes first with an unknown status character
    LowerCase,      // the result frame's checksum digits are lower-case
    Noise,          // stray bytes come before every frame
};

struct Options {
    std::string workspace = ".";  // the console's workspace: its INI file and remote.key
    std::string iniPath = "ZorvCons.ini";  // relative paths are taken in the workspace
    std::string address = "localhost";
    std::string port = "telnet";
    int opTimeMs = 1500;        // length of one operation
    int steps = 4;              // progress reports per phase
    double failRatio = 0.0;     // share of operations that fail
    double hwErrorRatio = 0.0;  // share of operations that end in a hardware error
    uint32_t randomStart = 1;   // start value of the random generator
    int failFirst = 0;          // the first N operations fail
    bool busy = false;          // operations never end (stays busy)
    bool silent = false;        // never answers
    int connectDelayMs = 0;     // waits this long before the first connect
    int retryMs = 500;          // between connect attempts
    bool ignoreClose = false;   // stays connected after the close command
    bool loadFail = false;      // every load fails
    std::string manufacturer = "Kolvar";
    std::string device = "KV24C16";
    std::string countsFile;     // counts written here after every command
    bool headless = false;      // no window
    bool remoteEnabled = false; // "/enableremote..." was given: started by the console
    // The serial line: a device to open, or a pty made here with a link to its slave end.
    std::string serialPath;
    std::string serialPty;
    SerialFault serialFault = SerialFault::None;
    int serialFaultCount = 0;   // the fault strikes this often, 0: every time
    int serialResends = 3;      // re-sends of one status frame on negative pairs
    bool remote = false;        // the remote link besides the serial line (the console's TOGETHER)
    // The console's faster clock ([SIM] Speed, --speed): the durations above are program
    // time and pass this many times as fast.
    int speed = 1;

    // A duration of program time in real milliseconds (rounded up, so never 0 from more).
    int RealMs(int programMs) const { return programMs <= 0 ? programMs : (programMs + speed - 1) / speed; }

    bool SerialLine() const { return !serialPath.empty() || !serialPty.empty(); }
    // The remote link runs alone, besides the serial line when asked, and always when the
    // console started us.
    bool RemoteLink() const { return !SerialLine() || remote || remoteEnabled; }
    // A path of the workspace (relative paths are taken in it).
    std::string InWorkspace(const std::string& path) const;

    // The workspace's key file, which proves to the console that we belong to it.
    std::string KeyPath() const;
};

// False with a message for an unknown option or a bad value; help set for --help.
bool ParseOptions(int argc, char** argv, Options& o, std::string& message, bool& help);
// The fault of its name ("silent", "refuse", "checksum", "cut", "unknown-status",
// "lower-case", "noise", "none"); false for another name.
bool SerialFaultNamed(const std::string& name, SerialFault& out);
std::string Usage();

}  // namespace pgsim
