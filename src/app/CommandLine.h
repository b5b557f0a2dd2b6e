#pragma once
// The console's command line. Its own options are checked before anything starts, so that
// a mistyped one (--worksapce) is refused with the usage text rather than ignored; the
// toolkit's own options (-platform, -style, ...) are let through to Qt.
#include <string>

namespace startup {

struct CommandLine {
    bool help = false;
    bool version = false;
    bool hasWorkspace = false;
    std::string workspace;
    bool hasTrace = false;
    std::string trace = "stderr";  // --trace: standard error; --trace=FILE
    bool autorun = false;
    std::string autorunId;
    int autorunLimitSeconds = 600;  // the unattended run's time limit
    int autorunDevices = 0;         // --autorun-devices: devices the operator feeds (0: the input tube's)
    int autorunFaults = 0;          // --autorun-faults: devices between the troubles caused (0: none)
    int speed = 0;                  // --speed: the faster clock's factor (0: not given)
};

// False with a one-line message (naming the option) for an unknown option, a missing
// value or a bad number.
bool ParseCommandLine(int argc, char** argv, CommandLine& out, std::string& message);

}  // namespace startup
