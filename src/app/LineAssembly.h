#pragma once
// The line's part of the program's assembly (app::Assembly), kept free of the toolkit so
// that the console's headless tests assemble their line the same way: the card's backend
// and the simulated machine are read from the INI file here, once, and the line controller
// is built on that card with its two sequencers.
//
//   [IO]  Driver        the card's backend: "comedi" (the default) or "sim"
//   [SIM] InputDevices  devices in the simulated machine's input tube (20; 0 to 1000)
#include <string>

#include "app/console/LinePlant.h"

class ConsoleLogic;
namespace settings {
class IniFile;
}

namespace app {

struct LineChoice {
    std::string driver;     // the backend's name as written; drivers::kDefaultIoDriver when none
    bool simulated = false;  // the simulated card, with the machine behind it
    int inputDevices = 0;    // the machine's input tube
};

inline constexpr int kMaxSimInputDevices = 1000;

LineChoice ReadLineChoice(const settings::IniFile& ini);
// The line controller for host on the chosen card, with CSupply and CEgest; with the
// simulated card the machine is built and attached to it first, so that it stands behind
// the card before the line controller drives its outputs.
console::LinePlant BuildLine(const LineChoice& choice, CLinerHost& host);
// Hands the console its line: the simulated card's notice and the builder that
// ConsoleLogic::CreateLineController uses.
void AssembleLine(ConsoleLogic& console, const LineChoice& choice);

}  // namespace app
