#include "SoakOperator.h"

#include <chrono>
#include <cstdio>
#include <fstream>

#include "line/IoMap.h"

namespace soak {
namespace {

constexpr int64_t kLineStuckMs = 600000;  // program time without anything to do: stuck

int64_t WallUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

static_assert(static_cast<int>(Fault::ProgrammerSilent) == static_cast<int>(machine::Trouble::kCount),
              "the machine's troubles come first, in the attendant's order");

const char* FaultName(Fault f) {
    switch (f) {
        case Fault::ProgrammerSilent: return "programmer-silent";
        case Fault::ProgrammerFails: return "programmer-fails";
        case Fault::kCount: return "?";
        default: return machine::TroubleName(static_cast<machine::Trouble>(f));
    }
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

COperator::COperator(seqtest::CSequenceRig& rig, const Plan& plan)
    : rig_(rig), plan_(plan), random_(plan.randomStart) {}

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
    attendant_->Refill();
    if (attendant_->AllFed() && !tubeEnd_) {
        // The last devices are in: Tube End ends the run when the input tube is empty.
        tubeEnd_ = true;
        rig_.PressTubeEnd();
    }
}

// The operator takes a tube out with its devices and checks them on the bench: each in
// the tube of its result. Only the numbers are kept, so that a long run does not grow.
void COperator::TakeOut(machine::Tube tube) {
    for (uint32_t id : attendant_->TakeOut(tube))
        if ((Verdict(id) == ZIF_PASS) != (tube == machine::Tube::Pass)) ++misSortedTakenOut;
}

// As CSequenceRig::EmptyTube: out, a second, an empty one in, a second.
void COperator::EmptyTube(machine::Tube tube) {
    TakeOut(tube);
    rig_.Advance(1000);
    attendant_->PutIn(tube);
    rig_.Advance(1000);
    ++tubesEmptied;
}

void COperator::PutBackTube() {
    for (const machine::Tube t : {machine::Tube::Pass, machine::Tube::Fail}) {
        if (!attendant_->Pulled(t)) continue;
        attendant_->PutBack(t);
        rig_.Advance(1000);  // the presence watch sees it
    }
}

void COperator::Inject(Fault f) {
    ++injected[static_cast<int>(f)];
    switch (f) {
        case Fault::ProgrammerSilent: rig_.host.ScriptLoads({seqtest::CConsoleHost::Load::Silent}); return;
        case Fault::ProgrammerFails: {
            using L = seqtest::CConsoleHost::Load;
            rig_.host.ScriptLoads({L::Error, L::Error, L::Error, L::Error});
            return;
        }
        case Fault::kCount: return;
        default: break;
    }
    // The machine's own troubles, in the same order.
    const auto t = static_cast<machine::Trouble>(f);
    const machine::Tube pull =
        t == machine::Trouble::TubePulled && random_() % 2 ? machine::Tube::Fail : machine::Tube::Pass;
    for (uint32_t id : attendant_->Cause(t, pull))
        if ((Verdict(id) == ZIF_PASS) != (pull == machine::Tube::Pass)) ++misSortedTakenOut;
}

// A fault that stopped nothing is switched off after a few more devices.
void COperator::ClearSilentFault() {
    attendant_->ClearFaults();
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
    if (machine::Attendant::TubeFullAlarm(alarm, &full)) EmptyTube(full);
    attendant_->ClearFaults();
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
    attendant_.emplace(*rig_.machine, plan_.devices);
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
    auto inputLow = [&] { return !tubeEnd_ && attendant_->InputLow(); };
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
            if (f < Fault::ProgrammerSilent && machine::Silent(static_cast<machine::Trouble>(f))) clearSilentAt_ = c + 3;
            drawNext();
        }
    }
}

}  // namespace soak
