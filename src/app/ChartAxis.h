#pragma once
// Round steps for the axes of the console's charts (the Production window, the alarm trace).
#include <algorithm>
#include <cmath>

namespace chartaxis {

// The smallest of 1, 2 and 5 times a power of ten that is at least top / ticks: the step
// of an axis that shows up to top in about that many ticks.
inline double NiceStep(double top, int ticks) {
    const double raw = top / std::max(1, ticks);
    const double p = std::pow(10.0, std::floor(std::log10(std::max(raw, 1e-9))));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * p) return m * p;
    return 10 * p;
}

}  // namespace chartaxis
