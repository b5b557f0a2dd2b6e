#pragma once
// The axis scale shared by the Production window's charts.
#include <algorithm>
#include <cmath>

namespace charts {

// A round step (1, 2 or 5 times a power of ten) for an axis that shows up to top in
// about `ticks` steps.
inline double NiceStep(double top, int ticks) {
    const double raw = top / std::max(1, ticks);
    const double p = std::pow(10.0, std::floor(std::log10(std::max(raw, 1e-9))));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * p) return m * p;
    return 10 * p;
}

}  // namespace charts
