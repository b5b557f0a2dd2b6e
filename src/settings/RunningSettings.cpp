/*
 * Turns the INI file's integers into one plain record of running settings and writes the timing
 * part back. A single table ties each timing key to its field in the record, so loading and saving
 * walk the same rows in the same order. Nothing is kept here between calls: a load builds a fresh
 * record from the file it is given.
 */
#include "settings/RunningSettings.h"

#include <unistd.h>

#include "settings/Keys.h"

namespace settings {
namespace {

// The defaults that matter stand here, not in the keys, whose own default is 0. A row with true
// can't be switched off by a 0 in the file; a row with false can.
const TimingWord kTimingWords[] = {
    {&keys::Buzzer, &TimingSettings::Buzzer, 3, false},
    {&keys::Blower, &TimingSettings::Blower, 5, false},
    {&keys::Repeat, &TimingSettings::Repeat, 3, false},
    {&keys::CylinderWork, &TimingSettings::CylinderWork, 300, true},
    {&keys::SliderWork, &TimingSettings::SliderWork, 300, true},
    {&keys::BlowerWork, &TimingSettings::BlowerWork, 200, true},
    {&keys::ZifferOpen, &TimingSettings::ZifferOpen, 200, true},
    {&keys::ZifferClose, &TimingSettings::ZifferClose, 300, true},
    {&keys::InputWait, &TimingSettings::InputWait, 3000, true},
    {&keys::SliderWait, &TimingSettings::SliderWait, 600, true},
    {&keys::TransferWait, &TimingSettings::TransferWait, 1000, true},
    {&keys::PgmTimeout, &TimingSettings::PgmTimeout, 20, true},
    {&keys::ProgramDefect, &TimingSettings::ProgramDefect, 5, false},
    {&keys::ProgramSimulate, &TimingSettings::ProgramSimulate, 4, false},
    {&keys::MarkerWork, &TimingSettings::MarkerWork, 500, false},
    {&keys::DryerWork, &TimingSettings::DryerWork, 2000, false},
};

}  // namespace

std::span<const TimingWord> TimingWords() { return kTimingWords; }

TimingSettings LoadTimings(const IniFile& f) {
    TimingSettings t;
    for (const TimingWord& w : kTimingWords) {
        int32_t v = w.key->Read(f);  // a missing key reads as 0
        // For CylinderWork a missing key, 0 or -1 gives 300. Buzzer keeps 0 and takes its 3 for a
        // negative value only.
        if (v < 0 || (w.zeroTakesDefault && v == 0)) v = w.def;
        t.*w.field = v;
    }
    return t;
}

RunningSettings LoadRunningSettings(const IniFile& f) {
    RunningSettings r;
    r.timings = LoadTimings(f);
    // The cast keeps the bit pattern, so a stored -1 becomes 0xFFFFFFFF.
    r.options = static_cast<uint32_t>(keys::Interface.Read(f));
    r.port = keys::Port.Read(f);
    r.together = keys::Together.Read(f);
    r.tubeLength = keys::TubeLength.Read(f);
    return r;
}

void SaveTimings(const TimingSettings& t, IniFile& f) {
    for (const TimingWord& w : kTimingWords) w.key->Write(t.*w.field, f);
}

std::string LoopbackName() { return "localhost"; }

}  // namespace settings
