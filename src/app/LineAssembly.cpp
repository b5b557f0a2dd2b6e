/*
 * Turns the INI settings into a choice of card and builds the line from that choice; the console
 * gets the building step as a callback and runs it when it wants its line.
 */
#include "app/LineAssembly.h"

#include <algorithm>

#include "app/console/ConsoleLogic.h"
#include "drivers/IoDriver.h"
#include "sequences/Sequences.h"
#include "settings/IniFile.h"
#include "settings/Keys.h"
#include "sim/machine/Machine.h"
#include "sim/machine/SimCardLink.h"

namespace app {

LineChoice ReadLineChoice(const settings::IniFile& ini) {
    LineChoice c;
    c.driver = settings::keys::IoDriver.Read(ini);
    if (c.driver.empty()) c.driver = drivers::kDefaultIoDriver;
    c.simulated = drivers::IsSimulatedIoDriver(c.driver);
    // A value outside the range is pulled to its nearest end: 5000 gives 1000 devices, -3 gives 0.
    c.inputDevices = std::clamp(settings::keys::SimInputDevices.Read(ini), 0, kMaxSimInputDevices);
    return c;
}

console::LinePlant BuildLine(const LineChoice& choice, CLinerHost& host) {
    console::LinePlant plant;
    if (choice.simulated) {
        machine::MachineConfig config;
        config.inputDevices = choice.inputDevices;
        plant.machine = std::make_shared<machine::CMachine>(config);
        plant.attachment = machine::AttachToSimCard(*plant.machine);
    }
    plant.liner = std::make_unique<CLiner>(host, drivers::CreateIoDriver(choice.driver));
    sequences::Install(*plant.liner);
    return plant;
}

void AssembleLine(ConsoleLogic& console, const LineChoice& choice) {
    console.SetSimulatedCard(choice.simulated);
    // The choice is captured by value, because the builder may run after the caller's own copy is
    // gone.
    console.SetLineBuilder([choice](CLinerHost& host) { return BuildLine(choice, host); });
}

}  // namespace app
