/*
 * Puts the number in at the first %d only: /dev/ttyS%d with 3 gives /dev/ttyS2; a pattern without
 * %d returns unchanged.
 */
#include "settings/SerialDevice.h"

namespace settings {

std::string SerialDevicePath(const std::string& devicePattern, int n) {
    const std::size_t at = devicePattern.find("%d");
    if (at == std::string::npos) return devicePattern;
    return devicePattern.substr(0, at) + std::to_string(n - 1) + devicePattern.substr(at + 2);
}

}  // namespace settings
