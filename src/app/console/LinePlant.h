#pragma once
// The line controller as the program's assembly builds it for the console (app/
// LineAssembly.h): on the card the settings chose, with its sequencers, and with the
// simulated machine behind a simulated card. The console only holds what it is given, so
// its library never links the simulator.
#include <functional>
#include <memory>

#include "line/Liner.h"

namespace machine {
class CMachine;
}

namespace console {

struct LinePlant {
    std::unique_ptr<CLiner> liner;  // null: no line controller could be made
    // The simulated machine and what keeps it on the simulated card; both null with a
    // real card. Released after the line controller, the attachment first.
    std::shared_ptr<machine::CMachine> machine;
    std::shared_ptr<void> attachment;
};

// Builds the line controller for its host, the console (user-interface thread); the line
// controller is neither opened nor started yet.
using LineBuilder = std::function<LinePlant(CLinerHost& host)>;

}  // namespace console
