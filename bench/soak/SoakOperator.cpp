#include "SoakOperator.h"

#include <chrono>
#include <cstdio>
#include <fstream>

#include "line/IoMap.h"

namespace soak {
namespace {

constexpr int kRefillBelow = 5;   // devices left in the input tube when the operator refills
constexpr int kRefillBatch = 100;
constexpr int64_t kLineStuckMs = 600000;  // program time without anything to do: stuck

int64_t WallUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int PlaceCount(const std::array<int, machine::kPlaceCount>& n, machine::Place p) {
    return n[static_cast<int>(p)];
}

bool TubeFullAlarm(const std::string& alarm, machine::Tube* tube) {
    if (alarm == "ALM > Pass-tube full!.\r\n") *tube = machine::Tube::Pass;
    else if (alarm == "ALM > Fail-tube full!.\r\n") *tube = machine::Tube::Fail;
    else return false;
    return true;
}

}  // namespace

const char* FaultName(Fault f) {
    switch (f) {
        case Fault::Stuck: return "stuck";
        case Fault::StuckBlownFree: return "stuck-blown-free";
        case Fault::Jam: return "jam";
        case Fault::FallUnseen: return "fall-unseen";
        case Fault::TubePulled: return "tube-pulled";
        case Fault::TransferStall: return "transfer-stall";
        case Fault::DoubleFeed: return "double-feed";
        case Fault::FeedMiss: return "feed-miss";
        case Fault::Bounce: return "bounce";
        case Fault::ProgrammerSilent: return "programmer-silent";
        case Fault::ProgrammerFails: return "programmer-fails";
        case Fault::kCount: break;
    }
    return "?";
}

long RssKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long kb = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> kb;
            return kb;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

COperator::COperator(seqtest::CSequenceRig& rig, const Plan& plan) : rig_(rig), plan_(plan), random_(plan.randomStart) {}

int32_t COperator::Verdict(uint32_t device) const {
    // A hash of the random start and the device, so the result does not depend on the course.
    uint64_t h = (plan_.randomStart + 0x9E3779B97F4A7C15ull) ^ (device * 0xBF58476D1CE4E5B9ull);
    h = (h ^ (h >> 31)) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    const uint64_t r = h % 100;
    return r == 0 ? ZIF_TIMEOUT : r <= 20 ? ZIF_FAIL : ZIF_PASS;
}

int64_t COperator::Counted() const { return rig_.host.Count(msg::WMU_TUBE_COUNT); }

bool COperator::Look(const std::function<bool()>& until, int64_t maxMs) {
    return rig_.RunUntil(until, maxMs, plan_.stepMs);
}

void COperator::Refill() {
    const auto n = rig_.machine->PlaceCounts();
    int64_t created = 0;
    for (int c : n) created += c;
    if (PlaceCount(n, machine::Place::InputTube) < kRefillBelow && created < plan_.devices) {
        const int64_t more = std::min<int64_t>(kRefillBatch, plan_.devices - created);
        rig_.machine->LoadInputTube(static_cast<int>(more));
        created += more;
    }
    if (created >= plan_.devices && !tubeEnd_) {
        // The last devices are in: Tube End ends the run when the input tube is empty.
        tubeEnd_ = true;
        rig_.PressTubeEnd();
    }
}

// The operator takes a tube out with its devices and checks them on the bench: each in
// the tube of its result. Only the numbers are kept, so that a long run does not grow.
void COperator::TakeOut(machine::Tube tube) {
    const int t = static_cast<int>(tube);
    const auto inside = rig_.machine->DevicesIn(t == 0 ? machine::Place::PassTube : machine::Place::FailTube);
    for (uint32_t id : inside)
        if ((Verdict(id) == ZIF_PASS) != (t == 0)) ++misSortedTakenOut;
    takenOut[t] += static_cast<int64_t>(inside.size());
    rig_.machine->SetTubePresent(tube, false);
}

void COperator::PullTube(machine::Tube tube) {
    TakeOut(tube);
    pulled_[static_cast<int>(tube)] = true;
}

// As CSequenceRig::EmptyTube: out, a second, an empty one in, a second.
void COperator::EmptyTube(machine::Tube tube) {
    TakeOut(tube);
    rig_.Advance(1000);
    rig_.machine->SetTubePresent(tube, true);
    rig_.Advance(1000);
    ++tubesEmptied;
}

void COperator::PutBackTube() {
    for (int t = 0; t < 2; ++t) {
        if (!pulled_[t]) continue;
        rig_.machine->SetTubePresent(static_cast<machine::Tube>(t), true);
        pulled_[t] = false;
        rig_.Advance(1000);  // the presence watch sees it
    }
}

void COperator::Inject(Fault f) {
    ++injected[static_cast<int>(f)];
    machine::Faults faults = rig_.machine->GetFaults();
    switch (f) {
        case Fault::Stuck: faults.ladeStuckBlows = machine::kStuckForGood; break;
        case Fault::StuckBlownFree: faults.ladeStuckBlows = 3; break;
        case Fault::Jam: faults.egressJam = true; break;
        case Fault::FallUnseen: faults.unseenFall = true; break;
        case Fault::TubePulled:
            PullTube(random_() % 2 ? machine::Tube::Fail : machine::Tube::Pass);
            return;
        case Fault::TransferStall: faults.transferStall = true; break;
        case Fault::DoubleFeed: faults.doubleFeed = true; break;
        case Fault::FeedMiss: faults.feedMiss = true; break;
        case Fault::Bounce:
            faults.bounceMask = static_cast<uint16_t>(1u << DI_QUEUE | 1u << DI_LADE | 1u << DI_EGRESS |
                                                      1u << DI_PASS_SIDE | 1u << DI_FAIL_SIDE);
            break;
        case Fault::ProgrammerSilent: rig_.host.ScriptLoads({seqtest::CConsoleHost::Load::Silent}); return;
        case Fault::ProgrammerFails: {
            using L = seqtest::CConsoleHost::Load;
            rig_.host.ScriptLoads({L::Error, L::Error, L::Error, L::Error});
            return;
        }
        case Fault::kCount: return;
    }
    rig_.machine->SetFaults(faults);
}

// A fault that stopped nothing is switched off after a few more devices.
void COperator::ClearSilentFault() {
    rig_.machine->SetFaults({});
    clearSilentAt_ = -1;
}

bool COperator::ClearAlarm(std::string* why) {
    if (!Look([&] { return rig_.Idle(); }, 20000)) {
        // A sequence that took its stop event in a wait of its own (the supply's project
        // load) goes on until its next look: Start, while it is busy, stops it again.
        ++extraStarts;
        rig_.Start();
        if (!Look([&] { return rig_.Idle(); }, 20000)) {
            *why = "the sequences did not come to rest after an alarm";
            return false;
        }
    }
    const std::string alarm = rig_.host.LastAlarm();
    machine::Tube full;
    if (TubeFullAlarm(alarm, &full)) EmptyTube(full);
    rig_.machine->SetFaults({});
    clearSilentAt_ = -1;
    rig_.host.ScriptLoads({});
    PutBackTube();
    Refill();
    rig_.Advance(500);  // the operator walks back to the console
    ++restarts;
    if (rig_.RestartAfterAlarm() != 1) {
        *why = "Start was refused after the alarm " + alarm;
        return false;
    }
    return true;
}

void COperator::Progress() {
    const int64_t counted = Counted();
    if (counted < nextProgress_) return;
    int alarms = 0;
    for (const auto& [text, n] : rig_.host.AlarmCounts()) alarms += n;
    std::printf("soak: %lld/%lld devices counted, %d alarms, simulated %.0f s, wall %.1f s, RSS %ld kB\n",
                static_cast<long long>(counted), static_cast<long long>(plan_.devices), alarms,
                platform::NowUs() / 1e6, (WallUs() - startWallUs_) / 1e6, RssKb());
    std::fflush(stdout);
    nextProgress_ += plan_.progressEvery;
}

bool COperator::Run(std::string* why) {
    startWallUs_ = WallUs();
    if (plan_.progressEvery <= 0) plan_.progressEvery = std::max<int64_t>(1, plan_.devices / 10);
    nextProgress_ = plan_.progressEvery;
    auto drawNext = [&] {
        const int64_t m = plan_.faultEvery;
        nextFaultAt_ = m > 0 ? Counted() + m / 2 + static_cast<int64_t>(random_() % static_cast<uint64_t>(m)) : -1;
    };
    drawNext();
    Refill();
    if (rig_.Start() != 1) {
        *why = "Start was refused";
        return false;
    }
    auto ended = [&] { return rig_.host.Count(msg::WMU_RUN_ENDED) > 0; };
    auto inputLow = [&] {
        return !tubeEnd_ && PlaceCount(rig_.machine->PlaceCounts(), machine::Place::InputTube) < kRefillBelow;
    };
    for (;;) {
        const bool looked = Look(
            [&] {
                const int64_t c = Counted();
                return ended() || rig_.Stopped() || inputLow() || c >= nextProgress_ ||
                       (nextFaultAt_ >= 0 && c >= nextFaultAt_) || (clearSilentAt_ >= 0 && c >= clearSilentAt_);
            },
            kLineStuckMs);
        if (!looked) {
            *why = "nothing happened for " + std::to_string(kLineStuckMs / 1000) + " s of program time";
            return false;
        }
        Progress();
        if (ended()) return true;
        if (rig_.Stopped()) {
            if (!ClearAlarm(why)) return false;
            continue;
        }
        Refill();
        const int64_t c = Counted();
        if (clearSilentAt_ >= 0 && c >= clearSilentAt_) ClearSilentFault();
        if (nextFaultAt_ >= 0 && c >= nextFaultAt_) {
            const Fault f = static_cast<Fault>(next_);
            next_ = (next_ + 1) % static_cast<int>(Fault::kCount);
            Inject(f);
            if (f == Fault::StuckBlownFree || f == Fault::Bounce || f == Fault::DoubleFeed) clearSilentAt_ = c + 3;
            drawNext();
        }
    }
}

}  // namespace soak
