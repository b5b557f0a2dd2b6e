// Output tube accounting of the line controller: the presence and overflow watches run
// on every PACE_TIMER tick (200 ms, user-interface thread); the egress sequence checks
// and counts the tubes from its worker thread; the console corrects counts after its
// tube length dialog. Each count and present flag is one atomic word.
#include "common/MessageData.h"
#include "common/Messages.h"
#include "line/Liner.h"

namespace {

bool ValidTube(int tube) { return tube == CLiner::kPassTube || tube == CLiner::kFailTube; }

// The console numbers the tubes 1 (pass) and 2 (fail).
uintptr_t TubeNumber(int tube) { return static_cast<uintptr_t>(tube + 1); }

}  // namespace

// A tube counts as present while its sensor input is off; in pilot mode both do. A tube
// (re)detected or taken away starts again at 0.
void CLiner::WatchTubePresence() {
    static constexpr int kSensor[2] = {DI_PASS_TUBE, DI_FAIL_TUBE};
    const bool pilot = (flags_.load() & LF_PILOT) != 0;
    for (int tube : {kPassTube, kFailTube}) {
        TubeRecord& t = tubes_[tube];
        const bool present = pilot || !GetInput(kSensor[tube]);
        if (present == (t.present.load() != 0)) continue;
        t.count.store(0);
        t.present.store(present ? 1 : 0);
        Post(console_.MessageTarget(), msg::TubeChanged(TubeNumber(tube), present));
    }
}

// Devices backing up to the egress sensor: covered for kOverflowTicks ticks in a row while
// running stops the line. The watch rests (and starts again from 0) while the line is not
// running or stopped.
void CLiner::WatchTubeOverflow() {
    const uint32_t f = flags_.load();
    if (!(f & LF_RUNNING) || (f & LF_STOPPED) || !GetInput(DI_EGRESS)) {
        overflowTicks_.store(0);
        return;
    }
    int32_t n = overflowTicks_.load();
    if (n < kOverflowTicks) overflowTicks_.store(++n);
    if (n >= kOverflowTicks) {
        Alm("Tube overflow.\r\n");
        StopWithAlarm(18);
        overflowTicks_.store(0);
    }
}

int32_t CLiner::CheckTubeScore(int tube) {
    if (!ValidTube(tube)) return kTubeMissing;
    const TubeRecord& t = tubes_[tube];
    const int32_t count = t.count.load();
    if (count >= TubeLength()) return kTubeFull;
    if (!t.present.load()) return kTubeMissing;
    return count;
}

void CLiner::AddTubeCount(int tube) {
    if (!ValidTube(tube)) return;
    const int32_t count = tubes_[tube].count.fetch_add(1) + 1;
    Notify(CLineObserver::Event::Counted, tube);
    Send(console_.MessageTarget(), msg::TubeCount(TubeNumber(tube), count));
}

void CLiner::SetTubeCount(int tube, int32_t count) {
    if (ValidTube(tube)) tubes_[tube].count.store(count);
}

int32_t CLiner::TubeCount(int tube) const { return ValidTube(tube) ? tubes_[tube].count.load() : 0; }

bool CLiner::TubePresent(int tube) const { return ValidTube(tube) && tubes_[tube].present.load() != 0; }

int32_t CLiner::TubeLength() const {
    const int32_t length = tubeLength_.load();
    return length > 0 ? length : kDefaultTubeLength;
}
