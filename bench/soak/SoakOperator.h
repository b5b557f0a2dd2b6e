#pragma once
// The operator of a soak run: keeps the input tube filled, injects a fault about every
// M devices, drawn in turn from every fault the simulated machine and the console side
// know, clears each as an operator would (switches the fault off, takes a full tube out
// and puts an empty one in, puts a pulled tube back) and presses Start again.
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "SequenceRig.h"
#include "sim/machine/Attendant.h"

namespace soak {

// The machine's troubles (the attendant's, in its order), then the programmer's.
enum class Fault {
    Stuck = static_cast<int>(machine::Trouble::Stuck),
    StuckBlownFree = static_cast<int>(machine::Trouble::StuckBlownFree),
    Jam = static_cast<int>(machine::Trouble::Jam),
    FallUnseen = static_cast<int>(machine::Trouble::FallUnseen),
    TubePulled = static_cast<int>(machine::Trouble::TubePulled),
    TransferStall = static_cast<int>(machine::Trouble::TransferStall),
    DoubleFeed = static_cast<int>(machine::Trouble::DoubleFeed),
    FeedMiss = static_cast<int>(machine::Trouble::FeedMiss),
    Bounce = static_cast<int>(machine::Trouble::Bounce),
    ProgrammerSilent = static_cast<int>(machine::Trouble::kCount),  // a project load is never answered
    ProgrammerFails,  // project loads fail four times in a row
    kCount
};
const char* FaultName(Fault f);

struct Plan {
    int64_t devices = 2000;
    uint64_t randomStart = 1;  // --seed: start of the fault and result generators
    int64_t faultEvery = 50;  // 0: no faults
    int64_t progressEvery = 0;  // devices between progress lines; 0: a tenth of the run
    int64_t stepMs = 250;     // how often the operator looks at the line (program time)
    bool skipIdleTicks = true;
    bool oneCpu = true;
    bool consoleThread = false;  // the console side on a thread of its own
    bool stepsOnThreads = false;  // no timed step done by the clock in a thread's place
};

class COperator {
public:
    COperator(seqtest::CSequenceRig& rig, const Plan& plan);

    // Runs the whole soak; false with the reason when the line got stuck beyond what an
    // operator clears (the accounting is still worth printing).
    bool Run(std::string* why);

    // The result each device gets from the programmer: about one in five fails, about
    // one in a hundred times out (a fail as well).
    int32_t Verdict(uint32_t device) const;

    int64_t Counted() const;  // devices the console counted into a tube
    int64_t injected[static_cast<int>(Fault::kCount)] = {};
    int64_t tubesEmptied = 0;
    int64_t restarts = 0;
    int64_t extraStarts = 0;
    // Devices the operator took out with each tube (0 pass, 1 fail).
    int64_t TakenOut(int tube) const { return attendant_ ? attendant_->takenOut[tube] : 0; }
    int64_t misSortedTakenOut = 0;  // of them, in the tube of the other result  // Start presses that only stopped a sequence still busy

private:
    bool Look(const std::function<bool()>& until, int64_t maxMs);
    void Refill();
    void Inject(Fault f);
    void ClearSilentFault();
    bool ClearAlarm(std::string* why);
    void TakeOut(machine::Tube tube);
    void EmptyTube(machine::Tube tube);
    void PutBackTube();
    void Progress();

    seqtest::CSequenceRig& rig_;
    Plan plan_;
    std::optional<machine::Attendant> attendant_;  // at the machine once the run begins
    std::mt19937_64 random_;
    int64_t nextFaultAt_ = 0;
    int64_t clearSilentAt_ = -1;  // count at which a fault without alarm is switched off
    int next_ = 0;                // the next fault kind, in turn
    bool tubeEnd_ = false;
    int64_t nextProgress_ = 0;
    int64_t startWallUs_ = 0;
};

// Resident set size of this process in kB (from /proc/self/status).
long RssKb();

}  // namespace soak
