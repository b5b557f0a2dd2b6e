#pragma once
// A running line in real time for the bench programs: the line controller on the
// simulated card with the simulated machine behind it, a console host that programs each
// inserted device for a set time (the sequence tests' host), the UI queue on a plain UI
// thread and a workspace folder of its own. Devices flow from Start until the input tube
// is used up.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "ConsoleHost.h"
#include "line/Liner.h"
#include "platform/UiQueue.h"
#include "sim/machine/Machine.h"
#include "sim/machine/SimCardLink.h"

namespace bench {

class RunningLine {
public:
    // devices in the input tube (the tubes hold them all); programMs per device.
    RunningLine(int devices, uint32_t programMs, uint32_t options = 0);
    ~RunningLine();
    // Opens the line controller and waits until it is ready (about 1.7 s). False with a
    // message on stderr when it did not get there.
    bool Open();
    // Start (a run begins; devices flow).
    bool Start();
    // Devices that have reached a tube so far.
    int Sorted() const;
    CLiner& Liner() { return *liner_; }
    // The workspace's INI file (the profile file while the line exists).
    std::filesystem::path IniPath() const { return dir_ / "ZorvCons.ini"; }

private:
    std::filesystem::path dir_;
    std::unique_ptr<platform::PlainUiThread> ui_;
    seqtest::CConsoleHost host_;
    std::unique_ptr<machine::CMachine> machine_;
    std::unique_ptr<machine::CSimCardLink> link_;
    std::unique_ptr<CLiner> liner_;
};

}  // namespace bench
