// The flight recorder's ring: only changes are stored, the window is the last 30 s with
// the lines at its start, a ring that went round many times still gives the newest
// samples in order, and a recorder switched off stores nothing.
#include <gtest/gtest.h>

#include "line/IoRecorder.h"

using line::CIoRecorder;
using line::IoSample;

namespace {

const uint8_t kIdle[2] = {0xFF, 0xFF};
const uint8_t kQueue[2] = {0xFE, 0xFF};

}  // namespace

TEST(IoRecorder, StoresOnlyTheTicksWhereALineOrAStepChanged) {
    CIoRecorder r;
    r.Sample(10, kIdle, 0x0080, 0, 0);
    for (uint32_t ms = 11; ms < 20; ++ms) r.Sample(ms, kIdle, 0x0080, 0, 0);  // steady
    r.Sample(20, kQueue, 0x0080, 0, 0);                                      // an input
    r.Sample(21, kQueue, 0x0088, 0, 0);                                      // an output
    r.Sample(22, kQueue, 0x0088, 8, 0);                                      // a step
    r.Sample(23, kQueue, 0x0088, 8, 0);
    const std::vector<IoSample> w = r.Window(23);
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].ms, 10u);
    EXPECT_EQ(w[1].ms, 20u);
    EXPECT_TRUE(w[1].InputActive(0));
    EXPECT_FALSE(w[0].InputActive(0));
    EXPECT_TRUE(w[2].OutputOn(3));
    EXPECT_TRUE(w[2].OutputOn(7));
    EXPECT_EQ(w[3].supplyStep, 8);
}

TEST(IoRecorder, TheWindowIsTheLastThirtySecondsWithTheLinesAtItsStart) {
    CIoRecorder r;
    const uint8_t a[2] = {0xFE, 0xFF}, b[2] = {0xFD, 0xFF};
    for (uint32_t ms = 0; ms <= 100000; ms += 1000) r.Sample(ms, (ms / 1000) % 2 ? a : b, 0, 0, 0);
    const std::vector<IoSample> w = r.Window(100000);
    // 70000 gives the lines at the window's start (70000 to 100000).
    ASSERT_EQ(w.size(), 31u);
    EXPECT_EQ(w.front().ms, 70000u);
    EXPECT_EQ(w.back().ms, 100000u);
}

TEST(IoRecorder, ARingThatWentRoundKeepsTheNewestSamplesInOrder) {
    CIoRecorder r;
    const uint64_t n = 3ull * CIoRecorder::kCapacity + 123;
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t raw[2] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
        r.Sample(static_cast<uint32_t>(i), raw, 0, 0, 0);  // a change on every 1 ms tick
    }
    EXPECT_EQ(r.Stored(), n);
    const std::vector<IoSample> w = r.Window(static_cast<uint32_t>(n - 1));
    // Every tick of the last 30 s (and the one before them) is there, in order.
    ASSERT_EQ(w.size(), CIoRecorder::kWindowMs + 1);
    for (size_t k = 0; k < w.size(); ++k) {
        const uint64_t i = n - w.size() + k;
        ASSERT_EQ(w[k].ms, static_cast<uint32_t>(i)) << k;
        ASSERT_EQ(w[k].in[0], static_cast<uint8_t>(i)) << k;
    }
}

TEST(IoRecorder, SwitchedOffItStoresNothing) {
    CIoRecorder r;
    r.SetEnabled(false);
    r.Sample(1, kQueue, 1, 2, 3);
    EXPECT_EQ(r.Stored(), 0u);
    EXPECT_TRUE(r.Window(1).empty());
}
