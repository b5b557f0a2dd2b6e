#pragma once
// The four values the tube length and target dialog edits, handed in by the console
// before it opens and read back after it closes. Toolkit-free, so the console's logic
// can hold them.
#include <cstdint>

namespace settings {

struct TubeValues {
    int32_t length = 0;     // capacity of one output tube ([CONFIGURATION] TUBE LENGTH)
    int32_t passCount = 0;  // devices now in the PASS tube
    int32_t failCount = 0;  // devices now in the FAIL tube
    int32_t target = 0;     // devices still to be done in this run; 0: no target

    bool operator==(const TubeValues&) const = default;
};

}  // namespace settings
