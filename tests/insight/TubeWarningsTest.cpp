// The tube warnings' notice: a tube near its length is nearly full, a tube at its length
// is full (beside the line's "tube full" alarm it must not say "nearly").
#include <gtest/gtest.h>

#include "insight/TubeWarnings.h"

namespace {

struct TubeTextCase {
    int32_t pass, fail, length, distance;
    const char* text;
};

}  // namespace

TEST(TubeWarnings, SayNearlyFullBelowTheLengthAndFullAtIt) {
    const TubeTextCase cases[] = {
        {4, 0, 6, 1, ""},
        {5, 0, 6, 1, "PASS nearly full 5/6"},
        {6, 0, 6, 1, "PASS full 6/6"},
        {0, 6, 6, 2, "FAIL full 6/6"},
        {6, 5, 6, 1, "PASS full 6/6 \xC2\xB7 FAIL nearly full 5/6"},
        {51, 0, 0, 5, "PASS full 51/51"},  // a length of 0 stands for 51
        {7, 0, 6, 0, "PASS full 7/6"},     // a count set above the length is full too
        {5, 0, 6, 0, ""},
    };
    for (const TubeTextCase& c : cases) {
        insight::TubeLevels l;
        l.passCount = c.pass;
        l.failCount = c.fail;
        l.tubeLength = c.length;
        l.distance = c.distance;
        const insight::TubeWarnings w = insight::EvaluateTubeWarnings(l);
        EXPECT_EQ(insight::TubeWarningText(w, l), c.text) << c.pass << "/" << c.fail << " of " << c.length;
    }
}

TEST(TubeWarnings, AFullTubeIsNoNewWarningAfterItsNearlyFullOne) {
    insight::TubeLevels l;
    l.tubeLength = 6;
    l.distance = 1;
    l.passCount = 5;
    const insight::TubeWarnings nearly = insight::EvaluateTubeWarnings(l);
    l.passCount = 6;
    const insight::TubeWarnings full = insight::EvaluateTubeWarnings(l);
    EXPECT_TRUE(full.passFull);
    EXPECT_FALSE(full.NewSince(nearly));  // its voice was spoken once, when it began
}
