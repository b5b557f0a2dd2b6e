#pragma once
// The serial ports of this machine as the General page lists them: the "COMn" names that
// [SERIAL] Device maps to device paths, for the ports that have hardware behind them.
#include "settings/SerialDevice.h"
#include <string>
#include <vector>

namespace settings::ui {

struct SerialPortEntry {
    std::string name;  // "COMn"
    std::string path;  // the device path that [SERIAL] Device gives for n
};

// The tty devices under sysRoot (normally /sys/class/tty) that are backed by a device and,
// for ports of the serial core, whose port type is known (a bare 8250 slot reads type 0),
// mapped through the device pattern (%d stands for n-1). Sorted by n. COM1 to COM4 with
// their pattern paths when none is found.
std::vector<SerialPortEntry> ListSerialPorts(const std::string& devicePattern,
                                             const std::string& sysRoot = "/sys/class/tty");

// The sysfs folder of the tty devices that the General page looks at; tests point it at a
// tree of their own.
const std::string& SerialSysRoot();
void SetSerialSysRoot(const std::string& root);

}  // namespace settings::ui
