// Devices per hour with the default timings: the line runs on the simulated machine and
// clock, the console programs each device in a set time, and the cycle is measured from
// one device's unloading (egress step 4) to the next one's, past the first devices.
// Usage: sequences_cycle_bench [devices]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SequenceRig.h"

using namespace seqtest;

namespace {

struct Figure {
    double cycleMs = 0;
    bool ok = false;
};

Figure Measure(int devices, uint32_t programMs, uint32_t options, bool failEveryOther) {
    CSequenceRig rig;
    rig.Begin("bench");
    rig.host.options = OPT_VOICE | options;
    rig.host.programMs = programMs;
    if (failEveryOther) rig.host.verdict = [](uint32_t id) { return id % 2 ? ZIF_PASS : ZIF_FAIL; };
    Figure f;
    machine::MachineConfig config = Devices(devices);
    config.passCapacity = config.failCapacity = devices;
    std::string why;
    if (rig.StartUp(config, &why)) {
        rig.OnUi([&] { rig.liner->SetTubeLength(devices); });
        rig.Start();
        rig.PressTubeEnd();
        if (rig.RunUntilEnded(static_cast<int64_t>(devices) * 60000) && rig.host.Alarms().empty()) {
            std::vector<uint32_t> found;
            for (const TracePiece& t : rig.Traces())
                if (t.text == "EGEST_04 >  GRIPPERUP.\r\n") found.push_back(t.atMs);
            const size_t skip = 3;  // the start of the run
            if (found.size() == static_cast<size_t>(devices) && found.size() > skip + 1) {
                f.cycleMs = static_cast<double>(found.back() - found[skip]) / static_cast<double>(found.size() - 1 - skip);
                f.ok = true;
            }
        }
    } else {
        std::fprintf(stderr, "start-up failed: %s\n", why.c_str());
    }
    rig.End();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int devices = argc > 1 ? std::max(8, std::atoi(argv[1])) : 40;
    std::printf("%-32s %12s %10s %14s\n", "run", "programming", "cycle", "devices/hour");
    struct Row {
        const char* name;
        uint32_t options;
        bool mixed;
    };
    const Row rows[] = {{"passed, Making", OPT_MAKING, false},
                        {"passed, no marking", 0, false},
                        {"half failed, Making", OPT_MAKING, true},
                        {"passed, Skip program", OPT_SKIP_PROGRAM, false}};
    for (const Row& r : rows) {
        for (uint32_t programMs : {200u, 1000u, 3000u, 10000u}) {
            const Figure f = Measure(devices, programMs, r.options, r.mixed);
            if (f.ok)
                std::printf("%-32s %9u ms %7.1f ms %14.1f\n", r.name, programMs, f.cycleMs, 3600000.0 / f.cycleMs);
            else
                std::printf("%-32s %9u ms %10s %14s\n", r.name, programMs, "failed", "-");
        }
    }
    return 0;
}
