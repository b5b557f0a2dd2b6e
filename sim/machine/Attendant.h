#pragma once
// What an operator does at the simulated machine during a long run: keeps the input tube
// filled until the run's devices are all fed, takes a full output tube out (checking its
// devices on the bench) and puts an empty one in, and knows which tube an alarm says is
// full. The soak's operator and the console's unattended run both work the machine
// through it; when they look and how they wait is theirs.
#include <cstdint>
#include <string>
#include <vector>

#include "line/IoMap.h"
#include "sim/machine/Machine.h"

namespace machine {

// The machine's own troubles an operator can cause to try the line (the fault switches
// of the machine window, and a tube taken away).
enum class Trouble {
    Stuck,            // a device sticks at the lade for good
    StuckBlownFree,   // a device sticks until blown three times (no alarm)
    Jam,              // a device jams at the egress sensor
    FallUnseen,       // a released device reaches the tube without passing the sensor
    TubePulled,       // a tube is taken away during the run
    TransferStall,    // the transfer stops short of either side
    DoubleFeed,       // each push brings the next device along to the ingress
    FeedMiss,         // the slider's push leaves the device at the queue
    Bounce,           // the sensors' contacts bounce (no alarm: the scan settles them)
    kCount
};
const char* TroubleName(Trouble t);
// The troubles that stop nothing: switched off again after a few devices.
bool Silent(Trouble t);

class Attendant {
public:
    static constexpr int kRefillBelow = 5;   // devices left in the input tube when refilled
    static constexpr int kRefillBatch = 100;

    // devices: how many the run feeds in all (those already in the machine count).
    Attendant(CMachine& machine, int64_t devices) : machine_(machine), devices_(devices) {}

    // Devices made so far, in every place of the machine.
    int64_t Created() const;
    // Below kRefillBelow in the input tube and devices still to feed: loads the next batch.
    // Returns how many it loaded.
    int64_t Refill();
    // Every device of the run has been fed into the input tube.
    bool AllFed() const { return Created() >= devices_; }
    // The input tube is low and will be refilled at the next look.
    bool InputLow() const;

    // The alarm line of a full tube ("ALM > Pass-tube full!.\r\n"): which one.
    static bool TubeFullAlarm(const std::string& alarm, Tube* tube);

    // Takes the tube out of the machine; returns the devices that were in it, which the
    // counts below add up.
    std::vector<uint32_t> TakeOut(Tube tube);
    void PutIn(Tube tube) { machine_.SetTubePresent(tube, true); }

    // Causes the trouble; pull: the tube that TubePulled takes away (the devices that
    // were in it are returned; none for the others).
    std::vector<uint32_t> Cause(Trouble t, Tube pull = Tube::Pass);
    // Switches the machine's fault switches off.
    void ClearFaults() { machine_.SetFaults({}); }
    // A tube taken away by TubePulled, not yet put back.
    bool Pulled(Tube tube) const { return pulled_[static_cast<int>(tube)]; }
    void PutBack(Tube tube);

    int64_t takenOut[2] = {0, 0};  // devices taken out with each tube

private:
    CMachine& machine_;
    int64_t devices_;
    bool pulled_[2] = {false, false};
};

}  // namespace machine
