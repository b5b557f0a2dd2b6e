#pragma once
// The result of each simulated operation: the first FailFirst fail, then a draw of the
// random generator (started at RandomStart) against the hardware error and fail ratios.
// One source serves the remote link and the serial line, so a run gives the same results
// whichever link starts the operations.
#include <cstdint>
#include <random>

#include "sim/pgsim/PgSimOptions.h"

namespace pgsim {

enum class Outcome { Good, Fail, HwError };

class Outcomes {
public:
    explicit Outcomes(const Options& o)
        : random_(o.randomStart), failRatio_(o.failRatio), hwErrorRatio_(o.hwErrorRatio),
          failFirstLeft_(o.failFirst) {}
    Outcome Next();

private:
    std::mt19937 random_;
    double failRatio_;
    double hwErrorRatio_;
    int failFirstLeft_;
};

}  // namespace pgsim
