/*
 * Checks how settings are read from an INI file, what replaces missing or out-of-range values, and
 * how timings are written back. The first test loads from a path with no file, while the others
 * use a scratch file, so each runs on its own data. Timings follow two rules: some keys replace
 * zero and negatives by a default, others replace only negatives, so for those a zero survives
 * loading.
 */
#include <gtest/gtest.h>

#include "IniFixture.h"
#include "settings/Keys.h"
#include "settings/RunningSettings.h"

using namespace settings;

TEST(RunningSettings, NoFileGivesTheStartUpDefaults) {
    IniFile f("/nonexistent/ZorvCons.ini");
    RunningSettings r = LoadRunningSettings(f);
    EXPECT_EQ(r.tubeLength, 51);
    EXPECT_EQ(r.port, 0);
    EXPECT_EQ(r.options, 0u);
    EXPECT_EQ(r.together, 0);
    const TimingSettings& t = r.timings;
    // Keys tested with value <= 0 take their defaults...
    EXPECT_EQ(t.CylinderWork, 300);
    EXPECT_EQ(t.SliderWork, 300);
    EXPECT_EQ(t.BlowerWork, 200);
    EXPECT_EQ(t.ZifferOpen, 200);
    EXPECT_EQ(t.ZifferClose, 300);
    EXPECT_EQ(t.InputWait, 3000);
    EXPECT_EQ(t.SliderWait, 600);
    EXPECT_EQ(t.TransferWait, 1000);
    EXPECT_EQ(t.PgmTimeout, 20);
    // ...the ones tested with value < 0 keep the 0 of a missing key.
    EXPECT_EQ(t.Buzzer, 0);
    EXPECT_EQ(t.Blower, 0);
    EXPECT_EQ(t.Repeat, 0);
    EXPECT_EQ(t.ProgramDefect, 0);
    EXPECT_EQ(t.ProgramSimulate, 0);
    EXPECT_EQ(t.MarkerWork, 0);
    EXPECT_EQ(t.DryerWork, 0);
}

// The member pointer lets one test body check whichever timing field the INI line sets.
struct TimingCase {
    const char* name;
    const char* line;
    int32_t TimingSettings::*field;
    int32_t expect;
};

class TimingDefaults : public ::testing::TestWithParam<TimingCase> {};

TEST_P(TimingDefaults, DefaultWhenTests) {
    IniScratch s;
    // The case supplies only the key line; the section header must precede it for the key to be
    // found under TIMES.
    s.Write(std::string("[TIMES]\r\n") + GetParam().line + "\r\n");
    EXPECT_EQ(LoadTimings(IniFile(s.path)).*GetParam().field, GetParam().expect);
}

// The pairs at -5 and 0 pin down the boundary: CylinderWork gives 300 for both, while MarkerWork
// gives 500 for -5 but keeps 0. Number parsing stops at the first non-digit, so 2500ms reads as
// 2500, and text without digits ends at the default 3000.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimingDefaults,
    ::testing::Values(TimingCase{"cylinder_negative", "CylinderWork=-5", &TimingSettings::CylinderWork, 300},
                      TimingCase{"cylinder_zero", "CylinderWork=0", &TimingSettings::CylinderWork, 300},
                      TimingCase{"marker_negative", "MarkerWork=-5", &TimingSettings::MarkerWork, 500},
                      TimingCase{"marker_zero", "MarkerWork=0", &TimingSettings::MarkerWork, 0},
                      TimingCase{"input_wait_suffix", "InputWait=2500ms", &TimingSettings::InputWait, 2500},
                      TimingCase{"input_wait_text", "InputWait=abc", &TimingSettings::InputWait, 3000},
                      TimingCase{"simulate_quarters", "ProgramSimulate=8", &TimingSettings::ProgramSimulate, 8},
                      TimingCase{"pgm_timeout_blank_key", "pgm TIMEOUT=7", &TimingSettings::PgmTimeout, 7},
                      TimingCase{"buzzer_negative", "Buzzer=-1", &TimingSettings::Buzzer, 3},
                      TimingCase{"dryer_negative", "DryerWork=-1", &TimingSettings::DryerWork, 2000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunningSettings, TimingsRoundTripInTableOrder) {
    IniScratch s;
    IniFile f(s.path);
    TimingSettings t = LoadTimings(f);
    t.Buzzer = 2;
    t.DryerWork = 1500;
    SaveTimings(t, f);
    std::string text = s.Read();
    // A missing left-hand key makes find return npos, the largest value, so the comparison fails
    // then too.
    EXPECT_LT(text.find("Buzzer=2"), text.find("Blower="));
    EXPECT_LT(text.find("ProgramSimulate="), text.find("MarkerWork="));
    EXPECT_LT(text.find("MarkerWork="), text.find("DryerWork=1500"));
    TimingSettings back = LoadTimings(f);
    EXPECT_EQ(back.Buzzer, 2);
    EXPECT_EQ(back.DryerWork, 1500);
    EXPECT_EQ(back.InputWait, 3000);
}

// Seven characters go in and the first four come back; the excess is dropped, not rejected.
TEST(Keys, FileExtIsCutToFourCharacters) {
    IniScratch s;
    s.Write("[MISC]\r\nFileExt=abcdefg\r\n");
    EXPECT_EQ(keys::FileExt.Read(IniFile(s.path)), "abcd");
}
