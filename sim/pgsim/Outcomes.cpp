/*
 * Decides how each operation ends: forced failures come first and use up no random draw, later
 * calls take one draw each.
 */
#include "sim/pgsim/Outcomes.h"

namespace pgsim {

Outcome Outcomes::Next() {
    if (failFirstLeft_ > 0) {
        --failFirstLeft_;
        return Outcome::Fail;
    }
    const double r = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
    return r < hwErrorRatio_ ? Outcome::HwError
           : r < hwErrorRatio_ + failRatio_ ? Outcome::Fail
                                             : Outcome::Good;
}

}  // namespace pgsim
