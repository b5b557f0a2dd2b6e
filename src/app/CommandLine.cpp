/*
 * Reads the arguments once from left to right into a CommandLine and stops at the first one it
 * cannot accept, with a one-line message. The console's own options are tried first, then Qt's,
 * which are stepped over without being stored. Rules between options are checked after the loop,
 * so the order they are given in does not matter. After a false return the result may be partly
 * filled.
 */
#include "app/CommandLine.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ClockScale.h"

namespace startup {
namespace {

// Qt's own options (QCoreApplication, QGuiApplication and the X11 ones, QApplication),
// taken with one dash or two, as Qt takes them.
constexpr const char* kQtWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                        "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                        "display", "geometry", "title", "name", "visual", "style",
                                        "stylesheet", "qmljsdebugger"};
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// 2: a Qt option with its value in the next argument, 1: a Qt option on its own (a flag,
// or "-name=value"), 0: not Qt's.
int QtOption(const std::string& a) {
    if (a.size() < 2 || a[0] != '-') return 0;
    // Drops one dash or two; a bare "--" leaves an empty name, which matches neither table and so
    // gives 0.
    std::string name = a.substr(a[1] == '-' ? 2 : 1);
    const std::size_t eq = name.find('=');
    const bool inlineValue = eq != std::string::npos;
    if (inlineValue) name.resize(eq);
    for (const char* q : kQtWithValue)
        if (name == q) return inlineValue ? 1 : 2;
    // A flag with a value, such as "-sync=1", falls through to 0 and is reported as unknown.
    for (const char* q : kQtFlags)
        if (name == q && !inlineValue) return 1;
    return 0;
}

// strtol skips leading blanks and takes a plus sign, so " +5" passes, while "5x" stops at the x
// and is refused. A number too large for long comes back as the largest long, which fails the
// range check whenever high is below that. On failure out keeps its old value.
bool WholeNumber(const std::string& s, long low, long high, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

bool WholeSeconds(const std::string& s, int& out) { return WholeNumber(s, 1, 86400 * 7, out); }

}  // namespace

bool ParseCommandLine(int argc, char** argv, CommandLine& out, std::string& message) {
    out = CommandLine{};
    // Kept apart from the value, since an explicit 600 cannot be told from the default limit.
    bool limitGiven = false;
    bool devicesGiven = false;
    bool faultsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // "--name VALUE" or "--name=VALUE".
        auto value = [&](const char* name, std::string& into) {
            const std::string inlinePrefix = std::string(name) + "=";
            if (a.rfind(inlinePrefix, 0) == 0) {
                into = a.substr(inlinePrefix.size());
            } else if (i + 1 < argc) {
                // Takes the next argument whatever it looks like, so "--workspace --help" sets the
                // workspace to "--help"; moving i keeps the loop from reading it again.
                into = argv[++i];
            } else {
                message = std::string(name) + " needs a value";
                return false;
            }
            if (into.empty()) {
                message = std::string(name) + " needs a value";
                return false;
            }
            return true;
        };
        // The "=" in the prefix keeps "--autorun" from claiming "--autorun-limit=60", so these
        // branches can stand in any order.
        auto is = [&](const char* name) { return a == name || a.rfind(std::string(name) + "=", 0) == 0; };
        if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--version") {
            out.version = true;
        } else if (is("--workspace")) {
            if (!value("--workspace", out.workspace)) return false;
            out.hasWorkspace = true;
        } else if (a == "--trace") {
            // The bare form does not take the next argument: in "--trace FILE", FILE is read on
            // its own and refused as unexpected.
            out.hasTrace = true;
        } else if (a.rfind("--trace=", 0) == 0) {
            out.hasTrace = true;
            out.trace = a.substr(8);
        } else if (is("--autorun")) {
            if (!value("--autorun", out.autorunId)) return false;
            out.autorun = true;
        } else if (is("--autorun-limit")) {
            std::string v;
            if (!value("--autorun-limit", v)) return false;
            if (!WholeSeconds(v, out.autorunLimitSeconds)) {
                message = "--autorun-limit takes a whole number of seconds: " + v;
                return false;
            }
            limitGiven = true;
        } else if (is("--autorun-devices")) {
            std::string v;
            if (!value("--autorun-devices", v)) return false;
            if (!WholeNumber(v, 1, 100000000, out.autorunDevices)) {
                message = "--autorun-devices takes a whole number of devices from 1: " + v;
                return false;
            }
            devicesGiven = true;
        } else if (is("--autorun-faults")) {
            std::string v;
            if (!value("--autorun-faults", v)) return false;
            if (!WholeNumber(v, 1, 100000000, out.autorunFaults)) {
                message = "--autorun-faults takes a whole number of devices from 1: " + v;
                return false;
            }
            faultsGiven = true;
        } else if (is("--speed")) {
            std::string v;
            if (!value("--speed", v)) return false;
            if (!WholeNumber(v, 1, platform::kMaxClockScale, out.speed)) {
                message = "--speed takes a whole factor from 1 to " + std::to_string(platform::kMaxClockScale) + ": " + v;
                return false;
            }
        } else if (const int qt = QtOption(a); qt > 0) {
            // Kind 2 moves i past the value; for kind 1 the short circuit leaves i where it is.
            if (qt == 2 && ++i >= argc) {
                message = a + " needs a value";
                return false;
            }
        } else {
            message = (a.size() > 1 && a[0] == '-' ? "unknown option " : "unexpected argument ") + a;
            return false;
        }
    }
    if (limitGiven && !out.autorun) {
        message = "--autorun-limit belongs to --autorun ID";
        return false;
    }
    if (devicesGiven && !out.autorun) {
        message = "--autorun-devices belongs to --autorun ID";
        return false;
    }
    // Devices without --autorun were refused just above, so this check ties the faults to both
    // options.
    if (faultsGiven && !devicesGiven) {
        message = "--autorun-faults belongs to --autorun-devices N";
        return false;
    }
    return true;
}

}  // namespace startup
