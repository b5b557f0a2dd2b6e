/*
 * Checks the text that the console makes of a duration in milliseconds, including dropped
 * fractions and the wrap of the hours.
 */
#include <gtest/gtest.h>

#include "app/console/ConsoleLogic.h"

struct WorkTimeCase {
    uint32_t ms;
    const char* text;
};

class WorkTime : public ::testing::TestWithParam<WorkTimeCase> {};

TEST_P(WorkTime, IsHoursMinutesSecondsWithHoursModulo256) {
    EXPECT_EQ(ConsoleLogic::WorkTimeText(GetParam().ms), GetParam().text);
}

// 3725999 ms gives 3725 whole seconds, which is 1 h, 2 min and 5 s. 255 hours still show in full
// with three digits, 256 wrap to 00 and 257 to 01.
INSTANTIATE_TEST_SUITE_P(
    Times, WorkTime,
    ::testing::Values(WorkTimeCase{0, "00 : 00 : 00"}, WorkTimeCase{999, "00 : 00 : 00"},
                      WorkTimeCase{3725000, "01 : 02 : 05"}, WorkTimeCase{3725999, "01 : 02 : 05"},
                      WorkTimeCase{(257u * 3600 + 2 * 60 + 5) * 1000u, "01 : 02 : 05"},
                      WorkTimeCase{(255u * 3600 + 59 * 60 + 59) * 1000u, "255 : 59 : 59"},
                      WorkTimeCase{256u * 3600 * 1000u, "00 : 00 : 00"}));
