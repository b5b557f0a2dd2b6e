// The lateness figures of the latency check and the benches: percentiles by rank, the
// last bucket for very late wake-ups (its real maximum kept), negative lateness as 0.
#include <gtest/gtest.h>

#include <vector>

#include "platform/PeriodicWait.h"

namespace {

// One set of samples in microseconds, in any order, with the figures expected from them.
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
    // The expected percentiles fit the sorted sample at zero-based index floor(p * (n - 1)). With
    // five samples p99 gives floor(3.96) = 3, the fourth value: 2500, not the maximum 3000. Where
    // that fourth value is 25000 it lies in the last bucket, which reports the real maximum,
    // 30000.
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

TEST(LatenessHistogram, FinePercentilesInTenthsOfAMicrosecond) {
    struct Case {
        const char* name;
        std::vector<int64_t> ns;
        double p50, p99;
    };
    std::vector<int64_t> spread;  // 3.0 to 12.9 us
    for (int i = 0; i < 100; ++i) spread.push_back(3000 + i * 100);
    // Nanosecond samples fall into buckets a tenth of a microsecond wide and read back as the
    // bucket's middle: 5040 ns lies between 5.0 and 5.1 us and gives 5.05. Beyond the fine range
    // there is no half-tenth added, so 250000 ns gives 250.
    const Case cases[] = {
        // 5.04 and 5.96 us are both "5" in whole microseconds.
        {"tenths where whole microseconds are equal", {5040, 5040, 5960}, 5.05, 5.05},
        {"the other tenth", {5960, 5960, 5040}, 5.95, 5.95},
        {"a spread", spread, 7.95, 12.85},
        {"a tail beyond the fine range takes whole microseconds", {4000, 4000, 250000}, 4.05, 4.05},
        {"the tail itself", {250000, 250000, 4000}, 250, 250},
    };
    for (const Case& c : cases) {
        platform::LatenessHistogram h;
        for (int64_t n : c.ns) h.AddNs(n);
        EXPECT_EQ(h.Count(), static_cast<int64_t>(c.ns.size())) << c.name;
        EXPECT_DOUBLE_EQ(h.FinePercentile(0.5), c.p50) << c.name;
        EXPECT_DOUBLE_EQ(h.FinePercentile(0.99), c.p99) << c.name;
    }
    // Added in whole microseconds, the fine figures are the whole ones.
    platform::LatenessHistogram whole;
    for (int64_t us : {5, 5, 6}) whole.Add(us);
    EXPECT_DOUBLE_EQ(whole.FinePercentile(0.5), 5.0);
}

TEST(LatenessHistogram, CountBetweenAndClear) {
    platform::LatenessHistogram h;
    for (int64_t s : {0, 4, 5, 9, 10, 999, 1000, 50000}) h.Add(s);
    // The lower bound is included and the upper one is not, so 5 counts in the second range only.
    EXPECT_EQ(h.CountBetween(0, 5), 2);
    EXPECT_EQ(h.CountBetween(5, 10), 2);
    EXPECT_EQ(h.CountBetween(10, 1000), 2);
    // 50000 is counted in the last bucket, and an upper bound of kMaxUs + 1 takes that bucket in.
    EXPECT_EQ(h.CountBetween(1000, platform::LatenessHistogram::kMaxUs + 1), 2);
    // Clear must drop the separately kept maximum too; a percentile of no samples is 0.
    h.Clear();
    EXPECT_EQ(h.Count(), 0);
    EXPECT_EQ(h.Max(), 0);
    EXPECT_EQ(h.Percentile(0.99), 0);
}

}  // namespace
