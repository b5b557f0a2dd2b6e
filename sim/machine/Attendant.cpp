/*
 * Works the simulated machine the way an operator would: it looks at how many devices stand in
 * each place, loads more when the input tube runs low, takes output tubes out and puts them back,
 * and turns a named trouble into the machine's fault switches. The number fed is recounted from
 * the machine at each question, so the only state kept here is the totals taken out and which
 * tubes a trouble pulled. Refilling follows from InputLow, which in turn rests on Created.
 */
#include "sim/machine/Attendant.h"

#include <algorithm>

namespace machine {

const char* TroubleName(Trouble t) {
    switch (t) {
        case Trouble::Stuck: return "stuck";
        case Trouble::StuckBlownFree: return "stuck-blown-free";
        case Trouble::Jam: return "jam";
        case Trouble::FallUnseen: return "fall-unseen";
        case Trouble::TubePulled: return "tube-pulled";
        case Trouble::TransferStall: return "transfer-stall";
        case Trouble::DoubleFeed: return "double-feed";
        case Trouble::FeedMiss: return "feed-miss";
        case Trouble::Bounce: return "bounce";
        case Trouble::kCount: break;
    }
    return "?";
}

bool Silent(Trouble t) { return t == Trouble::StuckBlownFree || t == Trouble::Bounce || t == Trouble::DoubleFeed; }

std::vector<uint32_t> Attendant::Cause(Trouble t, Tube pull) {
    // Starts from the faults already set and changes one field, so a trouble caused earlier stays
    // switched on beside the new one.
    Faults faults = machine_.GetFaults();
    switch (t) {
        case Trouble::Stuck: faults.ladeStuckBlows = kStuckForGood; break;
        case Trouble::StuckBlownFree: faults.ladeStuckBlows = 3; break;
        case Trouble::Jam: faults.egressJam = true; break;
        case Trouble::FallUnseen: faults.unseenFall = true; break;
        case Trouble::TubePulled:
            pulled_[static_cast<int>(pull)] = true;
            // Returns before SetFaults: a pulled tube is no fault switch, and ClearFaults does not
            // bring it back; PutBack does.
            return TakeOut(pull);
        case Trouble::TransferStall: faults.transferStall = true; break;
        case Trouble::DoubleFeed: faults.doubleFeed = true; break;
        case Trouble::FeedMiss: faults.feedMiss = true; break;
        case Trouble::Bounce:
            faults.bounceMask = static_cast<uint16_t>(1u << DI_QUEUE | 1u << DI_LADE | 1u << DI_EGRESS |
                                                      1u << DI_PASS_SIDE | 1u << DI_FAIL_SIDE);
            break;
        case Trouble::kCount: return {};
    }
    machine_.SetFaults(faults);
    return {};
}

void Attendant::PutBack(Tube tube) {
    PutIn(tube);
    pulled_[static_cast<int>(tube)] = false;
}

int64_t Attendant::Created() const {
    int64_t created = 0;
    // Places such as the floor and the removed devices count too, so emptying a tube does not
    // lower the sum.
    for (int c : machine_.PlaceCounts()) created += c;
    return created;
}

bool Attendant::InputLow() const {
    return !AllFed() && machine_.PlaceCounts()[static_cast<int>(Place::InputTube)] < kRefillBelow;
}

int64_t Attendant::Refill() {
    if (!InputLow()) return 0;
    // The last batch is cut to what the run still needs: with 250 devices in all and 200 created,
    // min(100, 50) loads 50.
    const int64_t more = std::min<int64_t>(kRefillBatch, devices_ - Created());
    machine_.LoadInputTube(static_cast<int>(more));
    return more;
}

bool Attendant::TubeFullAlarm(const std::string& alarm, Tube* tube) {
    if (alarm.find("Pass-tube full!.") != std::string::npos) *tube = Tube::Pass;
    else if (alarm.find("Fail-tube full!.") != std::string::npos) *tube = Tube::Fail;
    else return false;
    return true;
}

std::vector<uint32_t> Attendant::TakeOut(Tube tube) {
    // Read before the tube goes, because SetTubePresent empties it.
    std::vector<uint32_t> inside = machine_.DevicesIn(tube == Tube::Pass ? Place::PassTube : Place::FailTube);
    takenOut[static_cast<int>(tube)] += static_cast<int64_t>(inside.size());
    machine_.SetTubePresent(tube, false);
    return inside;
}

}  // namespace machine
