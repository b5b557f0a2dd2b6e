#pragma once
// COMn as a device path: the [SERIAL] Device pattern with %d standing for n-1.
#include <string>

namespace settings {

std::string SerialDevicePath(const std::string& devicePattern, int n);

}  // namespace settings
