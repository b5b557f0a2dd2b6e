/*
 * Builds the simulator's options from three layers: the defaults already in Options, then the INI
 * file, then the command line, each overriding the one before. ParseOptions goes over the
 * arguments twice, because the workspace and INI path must be known before ReadIni can run,
 * wherever they stand on the line. The two sources treat bad values differently: ReadIni corrects
 * many of them or keeps the former value, while ParseOptions mostly stops with a message.
 */
#include "sim/pgsim/PgSimOptions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/ClockScale.h"
#include "remotelib/Handshake.h"
#include "settings/Keys.h"

namespace pgsim {

namespace {

constexpr int kMaxSpeed = platform::kMaxClockScale;  // as the console's

// Accepts a whole number from 0 to 100000000 and leaves out untouched otherwise. The end pointer
// must reach the end of the text, so "12x" is refused. The upper limit keeps the value within int
// and also catches the huge result strtol gives on overflow.
bool ToInt(const std::string& s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || v < 0 || v > 100000000) return false;
    out = static_cast<int>(v);
    return true;
}

// Like ToInt, it writes out only on success. ReadIni counts on this when it ignores the result: an
// unreadable ratio there leaves the former one.
bool ToRatio(const std::string& s, double& out) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end || v < 0.0 || v > 1.0) return false;
    out = v;
    return true;
}

std::string InWorkspace(const Options& o, const std::string& path) { return o.InWorkspace(path); }

// The one list of fault names for both the INI file and the command line. A new SerialFault value
// needs an entry here to be selectable, and the help text lists the names separately.
constexpr std::pair<const char*, SerialFault> kFaultNames[] = {
    {"none", SerialFault::None},         {"silent", SerialFault::Silent},
    {"refuse", SerialFault::Refuse},     {"checksum", SerialFault::Checksum},
    {"cut", SerialFault::Cut},           {"unknown-status", SerialFault::UnknownStatus},
    {"lower-case", SerialFault::LowerCase}, {"noise", SerialFault::Noise}};

// Needs the workspace and INI path to be final, since the path is resolved through them. For
// several keys the value already in o serves as the default, so the defaults of Options hold when
// the key is absent.
void ReadIni(Options& o) {
    settings::IniFile ini(InWorkspace(o, o.iniPath));
    o.address = settings::keys::RemoteAddress.Read(ini);
    // An address or port that is present but empty counts as not given and gets the standard
    // value.
    if (o.address.empty()) o.address = settings::LoopbackName();
    o.port = settings::keys::RemotePort.Read(ini);
    if (o.port.empty()) o.port = settings::keys::RemotePort.def;
    const char* s = "PGSIM";
    o.opTimeMs = ini.GetInt(s, "OpTime", o.opTimeMs);
    o.steps = ini.GetInt(s, "Steps", o.steps);
    ToRatio(ini.GetString(s, "FailRatio", "0", 32), o.failRatio);
    ToRatio(ini.GetString(s, "HwErrorRatio", "0", 32), o.hwErrorRatio);
    o.randomStart = static_cast<uint32_t>(ini.GetInt(s, "RandomStart", 1));
    o.failFirst = ini.GetInt(s, "FailFirst", 0);
    o.busy = ini.GetInt(s, "Busy", 0) != 0;
    o.silent = ini.GetInt(s, "Silent", 0) != 0;
    o.connectDelayMs = ini.GetInt(s, "ConnectDelay", 0);
    o.ignoreClose = ini.GetInt(s, "IgnoreClose", 0) != 0;
    o.loadFail = ini.GetInt(s, "LoadFail", 0) != 0;
    o.manufacturer = ini.GetString(s, "Manufacturer", o.manufacturer, 128);
    o.device = ini.GetString(s, "Device", o.device, 128);
    o.serialPath = ini.GetString(s, "Serial", "", 256);
    o.serialPty = ini.GetString(s, "SerialPty", "", 256);
    // The result is ignored: an unknown name leaves the fault as it was, while the same name on
    // the command line is an error.
    SerialFaultNamed(ini.GetString(s, "SerialFault", "none", 32), o.serialFault);
    o.serialFaultCount = ini.GetInt(s, "SerialFaultCount", 0);
    o.serialResends = ini.GetInt(s, "SerialResends", o.serialResends);
    o.remote = settings::keys::Together.Read(ini) > 0;
    // Out-of-range speeds are pulled to the nearest limit here, whereas --speed refuses them.
    o.speed = std::clamp(settings::keys::SimSpeed.Read(ini), 1, kMaxSpeed);
    // The engine divides by the number of steps when it works out the progress, so 0 must not get
    // through.
    if (o.steps < 1) o.steps = 1;
    if (o.opTimeMs < 0) o.opTimeMs = 0;
    if (o.serialFaultCount < 0) o.serialFaultCount = 0;
    if (o.serialResends < 0) o.serialResends = 0;
}

}  // namespace

// Compares exactly, capitals included, and leaves out unchanged when the name is not in the table.
bool SerialFaultNamed(const std::string& name, SerialFault& out) {
    for (const auto& f : kFaultNames) {
        if (name == f.first) {
            out = f.second;
            return true;
        }
    }
    return false;
}

// Places a relative path under the workspace: "a.ini" with workspace "/tmp/w" gives
// "/tmp/w/a.ini". Absolute and empty paths come back unchanged, and with no workspace or "." the
// path stays relative to the working directory. An empty path must stay empty, as that means no
// file was given.
std::string Options::InWorkspace(const std::string& path) const {
    if (path.empty() || path[0] == '/' || workspace.empty() || workspace == ".") return path;
    return workspace + "/" + path;
}

// Worked out on each call, so it follows the workspace as it is at that time.
std::string Options::KeyPath() const { return InWorkspace(remoteauth::kKeyFileName); }

// The defaults in brackets and the speed limit of 100 are plain text here; when one of them
// changes in the code, this text must be changed with it.
std::string Usage() {
    return "usage: pgsim [/enableremote:autoanswer] [options]\n"
           "  --workspace DIR       the console's workspace (default: the working directory);\n"
           "                        its remote.key proves to the console that we belong to it\n"
           "  --ini FILE            INI file (default ZorvCons.ini in the workspace;\n"
           "                        sections REMOTELIB, PGSIM)\n"
           "  --address HOST        console address (default [REMOTELIB] ADDRESS, localhost)\n"
           "  --port SERVICE        console port or service (default [REMOTELIB] PORT, telnet)\n"
           "  --op-time MS          length of an operation (1500)\n"
           "  --steps N             progress reports per phase (4)\n"
           "  --fail-ratio R        share of failing operations, 0..1 (0)\n"
           "  --hw-error-ratio R    share of hardware errors, 0..1 (0)\n"
           "  --random-start N      start value of the random generator (1)\n"
           "  --fail-first N        the first N operations fail (0)\n"
           "  --busy                operations never end\n"
           "  --silent              never answer\n"
           "  --connect-delay MS    wait before the first connect (0)\n"
           "  --retry MS            time between connect attempts (500)\n"
           "  --speed N             the console's faster clock: every duration passes N times\n"
           "                        as fast (1 to 100; [SIM] Speed, 1)\n"
           "  --ignore-close        stay connected after the close command\n"
           "  --load-fail           every load fails\n"
           "  --device MAKER:NAME   the current device (Kolvar:KV24C16)\n"
           "  --counts FILE         write the counts of received commands to FILE\n"
           "  --headless            run without a window\n"
           "serial line (9600 8N1, the frame protocol):\n"
           "  --serial PATH         speak on this serial device ([PGSIM] Serial)\n"
           "  --serial-pty LINK     make a pty and link LINK to its end for the console\n"
           "                        ([PGSIM] SerialPty; removed at the end)\n"
           "  --serial-fault NAME   silent, refuse, checksum, cut, unknown-status, lower-case,\n"
           "                        noise or none ([PGSIM] SerialFault)\n"
           "  --serial-fault-count N  the fault strikes N times, 0: always (0)\n"
           "  --serial-resends N    re-sends of a status frame on negative pairs (3)\n"
           "  --remote              the remote link as well (default: [REMOTELIB] TOGETHER)\n"
           "  --help                this text\n"
           "  --version             the version\n";
}

// Returns false with a message when the line cannot be used. A request for help returns true with
// help set and ends the parsing at once, so later arguments go unchecked and the caller has to
// look at help first. The message should come in empty, because some branches write their own text
// only if none is there yet.
bool ParseOptions(int argc, char** argv, Options& o, std::string& message, bool& help) {
    help = false;
    // The INI file first (a --ini given later on the line is honoured by a second pass).
    for (int i = 1; i + 1 < argc; ++i) {
        // The loop ends one short of the last argument, so there is always a following word to
        // take. When an option is repeated, the last one counts.
        if (std::strcmp(argv[i], "--ini") == 0) o.iniPath = argv[i + 1];
        if (std::strcmp(argv[i], "--workspace") == 0) o.workspace = argv[i + 1];
    }
    ReadIni(o);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the value and moves i on, so that the main loop does not read
        // it as an option. It is taken whatever it looks like, even with leading dashes.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                message = "pgsim: " + a + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string v;
        // Compares the beginning only, so "/enableremote:autoanswer" and any other ending are
        // accepted alike.
        if (a.rfind("/enableremote", 0) == 0) {
            o.remoteEnabled = true;
        } else if (a == "--help" || a == "-h") {
            help = true;
            return true;
        } else if (a == "--ini" || a == "--workspace") {
            // The first pass has already used the value; here it is only stepped over, or reported
            // when missing.
            if (!value(v)) return false;
        } else if (a == "--address") {
            if (!value(o.address)) return false;
        } else if (a == "--port") {
            if (!value(o.port)) return false;
        } else if (a == "--op-time" || a == "--steps" || a == "--fail-first" ||
                   a == "--connect-delay" || a == "--retry" || a == "--random-start" ||
                   a == "--serial-fault-count" || a == "--serial-resends" || a == "--speed") {
            int n = 0;
            if (!value(v) || !ToInt(v, n)) {
                // If the value was missing, the lambda has already said so, and that message is
                // kept.
                if (message.empty()) message = "pgsim: bad number for " + a + ": " + v;
                return false;
            }
            // Too small values for steps and retry are raised, not refused: --steps 0 becomes 1,
            // and --retry 0 becomes 10, which keeps a failing connect from being repeated without
            // a pause.
            if (a == "--op-time") o.opTimeMs = n;
            else if (a == "--steps") o.steps = n < 1 ? 1 : n;
            else if (a == "--fail-first") o.failFirst = n;
            else if (a == "--connect-delay") o.connectDelayMs = n;
            else if (a == "--retry") o.retryMs = n < 10 ? 10 : n;
            else if (a == "--serial-fault-count") o.serialFaultCount = n;
            else if (a == "--serial-resends") o.serialResends = n;
            else if (a == "--speed") {
                if (n < 1 || n > kMaxSpeed) {
                    message = "pgsim: --speed takes a whole factor from 1 to " + std::to_string(kMaxSpeed) + ": " + v;
                    return false;
                }
                o.speed = n;
            }
            else o.randomStart = static_cast<uint32_t>(n);
        } else if (a == "--fail-ratio" || a == "--hw-error-ratio") {
            double r = 0;
            if (!value(v) || !ToRatio(v, r)) {
                if (message.empty()) message = "pgsim: " + a + " takes a number from 0 to 1: " + v;
                return false;
            }
            (a == "--fail-ratio" ? o.failRatio : o.hwErrorRatio) = r;
        } else if (a == "--busy") {
            o.busy = true;
        } else if (a == "--silent") {
            o.silent = true;
        } else if (a == "--ignore-close") {
            o.ignoreClose = true;
        } else if (a == "--load-fail") {
            o.loadFail = true;
        } else if (a == "--serial") {
            if (!value(o.serialPath)) return false;
            o.serialPty.clear();  // the command line wins over the INI file
        } else if (a == "--serial-pty") {
            if (!value(o.serialPty)) return false;
            // The later of the two serial options wins, as each clears the other's setting.
            o.serialPath.clear();
        } else if (a == "--serial-fault") {
            if (!value(v)) return false;
            if (!SerialFaultNamed(v, o.serialFault)) {
                message = "pgsim: unknown serial fault " + v;
                return false;
            }
        } else if (a == "--remote") {
            o.remote = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--device") {
            if (!value(v)) return false;
            // Splits at the first colon, so "Kolvar:KV24C16" gives maker and device, and further
            // colons stay in the device name. Either part may be empty.
            std::size_t colon = v.find(':');
            if (colon == std::string::npos) {
                message = "pgsim: --device takes MAKER:NAME";
                return false;
            }
            o.manufacturer = v.substr(0, colon);
            o.device = v.substr(colon + 1);
        } else if (a == "--counts") {
            if (!value(o.countsFile)) return false;
        } else if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
            // Reached only when no known option matched, so a line such as "--port=23" gets a hint
            // on the form instead of being called unknown.
            message = "pgsim: write options as '--name value': " + a;
            return false;
        } else {
            message = "pgsim: unknown option " + a;
            return false;
        }
    }
    // Since each serial option clears the other, both can be set here only when the INI file names
    // both and the command line neither.
    if (!o.serialPath.empty() && !o.serialPty.empty()) {
        message = "pgsim: give --serial or --serial-pty, not both";
        return false;
    }
    return true;
}

}  // namespace pgsim
