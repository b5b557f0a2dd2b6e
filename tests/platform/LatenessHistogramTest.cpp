// The lateness figures of the latency check and the benches: percentiles by rank, the
// last bucket for very late wake-ups (its real maximum kept), negative lateness as 0.
#include <gtest/gtest.h>

#include <vector>

#include "platform/PeriodicWait.h"

namespace {

struct Case {
    const char* name;
    std::vector<int64_t> samples;
    int64_t p50, p99, max;
};

TEST(LatenessHistogram, PercentilesAndMaximum) {
    std::vector<int64_t> hundred;
    for (int i = 1; i <= 100; ++i) hundred.push_back(i);
    std::vector<int64_t> mostlyQuick(999, 10);
    mostlyQuick.push_back(60000);  // one wake-up a minute late
    const Case cases[] = {
        {"one", {7}, 7, 7, 7},
        {"one to a hundred", hundred, 50, 99, 100},
        {"negative counts as on time", {-5, -1, 0}, 0, 0, 0},
        {"beyond the last bucket", mostlyQuick, 10, 10, 60000},
        {"the late tail in the last bucket shows the maximum", {10, 10, 10, 25000, 30000}, 10, 30000, 30000},
        {"the late tail", {10, 10, 10, 2500, 3000}, 10, 2500, 3000},
    };
    for (const Case& c : cases) {
        platform::LatenessHistogram h;
        for (int64_t s : c.samples) h.Add(s);
        EXPECT_EQ(h.Count(), static_cast<int64_t>(c.samples.size())) << c.name;
        EXPECT_EQ(h.Percentile(0.5), c.p50) << c.name;
        EXPECT_EQ(h.Percentile(0.99), c.p99) << c.name;
        EXPECT_EQ(h.Max(), c.max) << c.name;
    }
}

TEST(LatenessHistogram, CountBetweenAndClear) {
    platform::LatenessHistogram h;
    for (int64_t s : {0, 4, 5, 9, 10, 999, 1000, 50000}) h.Add(s);
    EXPECT_EQ(h.CountBetween(0, 5), 2);
    EXPECT_EQ(h.CountBetween(5, 10), 2);
    EXPECT_EQ(h.CountBetween(10, 1000), 2);
    EXPECT_EQ(h.CountBetween(1000, platform::LatenessHistogram::kMaxUs + 1), 2);
    h.Clear();
    EXPECT_EQ(h.Count(), 0);
    EXPECT_EQ(h.Max(), 0);
    EXPECT_EQ(h.Percentile(0.99), 0);
}

}  // namespace
