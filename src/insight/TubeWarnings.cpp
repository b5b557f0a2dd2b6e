/*
 * Compares tube counts with the tube length and a warning distance, then words the warnings that
 * hold as one line of text. A length that is not positive falls back to 51 in both functions, so
 * the text shows the limit that was tested.
 */
#include "insight/TubeWarnings.h"

namespace insight {

TubeWarnings EvaluateTubeWarnings(const TubeLevels& l) {
    const int32_t length = l.tubeLength > 0 ? l.tubeLength : 51;
    const int32_t n = l.distance > 0 ? l.distance : 0;
    TubeWarnings w;
    // With length 51 and distance 5 the warning starts at 46. As n is never negative, a full tube
    // is also nearly full, which lets the text test only this flag.
    w.passNearlyFull = l.passCount >= length - n;
    w.failNearlyFull = l.failCount >= length - n;
    w.passFull = l.passCount >= length;
    w.failFull = l.failCount >= length;
    w.inputNearlyEmpty = l.inputCapacity > 0 && l.fedSinceRefill >= l.inputCapacity - n;
    return w;
}

std::string TubeWarningText(const TubeWarnings& w, const TubeLevels& l) {
    const int32_t length = l.tubeLength > 0 ? l.tubeLength : 51;
    std::string text;
    auto add = [&text](const std::string& piece) { text += (text.empty() ? "" : " \xC2\xB7 ") + piece; };
    auto tube = [&](const char* name, bool full, int32_t count) {
        add(std::string(name) + (full ? " full " : " nearly full ") + std::to_string(count) + "/" +
            std::to_string(length));
    };
    if (w.passNearlyFull) tube("PASS", w.passFull, l.passCount);
    if (w.failNearlyFull) tube("FAIL", w.failFull, l.failCount);
    if (w.inputNearlyEmpty)
        add("Input nearly empty " + std::to_string(l.fedSinceRefill) + "/" + std::to_string(l.inputCapacity));
    return text;
}

}  // namespace insight
