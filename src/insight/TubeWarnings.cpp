#include "insight/TubeWarnings.h"

namespace insight {

TubeWarnings EvaluateTubeWarnings(const TubeLevels& l) {
    const int32_t length = l.tubeLength > 0 ? l.tubeLength : 51;
    const int32_t n = l.distance > 0 ? l.distance : 0;
    TubeWarnings w;
    w.passNearlyFull = l.passCount >= length - n;
    w.failNearlyFull = l.failCount >= length - n;
    w.inputNearlyEmpty = l.inputCapacity > 0 && l.fedSinceRefill >= l.inputCapacity - n;
    return w;
}

std::string TubeWarningText(const TubeWarnings& w, const TubeLevels& l) {
    const int32_t length = l.tubeLength > 0 ? l.tubeLength : 51;
    std::string text;
    auto add = [&text](const std::string& piece) { text += (text.empty() ? "" : " \xC2\xB7 ") + piece; };
    if (w.passNearlyFull) add("PASS nearly full " + std::to_string(l.passCount) + "/" + std::to_string(length));
    if (w.failNearlyFull) add("FAIL nearly full " + std::to_string(l.failCount) + "/" + std::to_string(length));
    if (w.inputNearlyEmpty)
        add("Input nearly empty " + std::to_string(l.fedSinceRefill) + "/" + std::to_string(l.inputCapacity));
    return text;
}

}  // namespace insight
