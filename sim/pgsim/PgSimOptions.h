#pragma once
// Behaviour of the programmer simulator: read from [PGSIM] of the workspace's INI file,
// then from the command line, which wins. The address and port of the console come from
// [REMOTELIB] ADDRESS and PORT unless given on the command line.
#include <cstdint>
#include <string>

namespace pgsim {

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

    // The workspace's key file, which proves to the console that we belong to it.
    std::string KeyPath() const;
};

// False with a message for an unknown option or a bad value; help set for --help.
bool ParseOptions(int argc, char** argv, Options& o, std::string& message, bool& help);
std::string Usage();

}  // namespace pgsim
