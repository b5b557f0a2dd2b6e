#pragma once
// The console's running settings, read once when the console window is created.
#include <cstdint>
#include <span>

#include "settings/IniFile.h"

namespace settings {

// The eighteen timing words in their record order; the two spares are never read or shown.
struct TimingSettings {
    int32_t CylinderWork = 0;
    int32_t Spare1 = 0;
    int32_t SliderWork = 0;
    int32_t BlowerWork = 0;
    int32_t MarkerWork = 0;
    int32_t DryerWork = 0;
    int32_t ZifferOpen = 0;
    int32_t ZifferClose = 0;
    int32_t InputWait = 0;
    int32_t SliderWait = 0;
    int32_t TransferWait = 0;
    int32_t Spare2 = 0;
    int32_t Buzzer = 0;
    int32_t Blower = 0;
    int32_t Repeat = 0;
    int32_t PgmTimeout = 0;       // seconds
    int32_t ProgramDefect = 0;    // failures in a row
    int32_t ProgramSimulate = 0;  // quarter seconds
};
static_assert(sizeof(TimingSettings) == 18 * sizeof(int32_t));

struct IntKey;

// One [TIMES] word: its key, its place in the record, its default and whether 0 from the
// file is replaced too (value <= 0) or kept (value < 0).
struct TimingWord {
    const IntKey* key;
    int32_t TimingSettings::*field;
    int32_t def;
    bool zeroTakesDefault;
};
// The sixteen words in the order they are read and written (Buzzer first, DryerWork last).
std::span<const TimingWord> TimingWords();

struct RunningSettings {
    TimingSettings timings;
    uint32_t options = 0;  // INTERFACE
    int32_t port = 0;      // COMn of the serial link, 0 none
    int32_t together = 0;
    int32_t tubeLength = 51;
};

// Reads the sixteen [TIMES] words (each with its "default when" test), INTERFACE, PORT,
// TOGETHER and TUBE LENGTH, in that order.
TimingSettings LoadTimings(const IniFile& f = ProfileFile());
RunningSettings LoadRunningSettings(const IniFile& f = ProfileFile());
// The times page's Save: the sixteen words in the order they are read.
void SaveTimings(const TimingSettings& t, IniFile& f = ProfileFile());

}  // namespace settings
