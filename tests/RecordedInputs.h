#pragma once
// What the line controller's flight recorder holds of an input, for the tests of the scan.
#include <cstdint>
#include <vector>

#include "line/IoRecorder.h"

namespace testsupport {

// The time of the first recorded sample at or after fromMs in which the input's line is
// active (or not); UINT32_MAX when the recorder holds none.
inline uint32_t RecordedAt(const std::vector<line::IoSample>& window, int bit, bool active, uint32_t fromMs) {
    for (const line::IoSample& s : window)
        if (s.ms >= fromMs && s.InputActive(bit) == active) return s.ms;
    return UINT32_MAX;
}

}  // namespace testsupport
