#pragma once
// The tube warnings: an output tube nearly full (its count within the warning distance of
// the tube length) and the input tube nearly empty (the devices fed since it was last
// refilled within the distance of its set capacity). They only warn: nothing stops.
#include <cstdint>
#include <string>

namespace insight {

struct TubeLevels {
    int32_t passCount = 0, failCount = 0;
    int32_t tubeLength = 51;      // the running tube length (0 or less stands for 51)
    int32_t fedSinceRefill = 0;
    int32_t inputCapacity = 0;    // 0: no input tube warning
    int32_t distance = 5;         // below 0 is taken as 0
};

struct TubeWarnings {
    bool passNearlyFull = false, failNearlyFull = false, inputNearlyEmpty = false;
    // The count has reached the tube length (a nearly full tube that is full).
    bool passFull = false, failFull = false;
    bool Any() const { return passNearlyFull || failNearlyFull || inputNearlyEmpty; }
    // A warning that is on now and was off before.
    bool NewSince(const TubeWarnings& before) const {
        return (passNearlyFull && !before.passNearlyFull) || (failNearlyFull && !before.failNearlyFull) ||
               (inputNearlyEmpty && !before.inputNearlyEmpty);
    }
};

TubeWarnings EvaluateTubeWarnings(const TubeLevels& levels);
// "PASS nearly full 48/51" ("PASS full 51/51" at the tube length), "FAIL nearly full ...",
// "Input nearly empty 17/20", joined by " · ".
std::string TubeWarningText(const TubeWarnings& w, const TubeLevels& levels);

}  // namespace insight
