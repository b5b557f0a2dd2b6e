/*
 * Judges how a simulated run came out, and whether the same run repeats exactly under other
 * conditions. Sorting is checked from the machine's snapshot against the verdicts the console host
 * gave, device by device, then by the places that must be empty and by the tube counts. A course
 * comparison runs a scenario twice, each time on a rig torn down and begun again, and compares the
 * two recordings line by line. The scenario therefore has to do its own StartUp.
 */
#include "SequenceFixture.h"

#include <algorithm>
#include <sstream>

namespace seqtest {

void SequenceFixture::SetUp() {
    Begin(::testing::UnitTest::GetInstance()->current_test_info()->name());
}

void SequenceFixture::StartUp(const machine::MachineConfig& config) {
    std::string why;
    // A fatal failure leaves this function but not its caller; a caller that must not go on has to
    // ask HasFatalFailure, as the course comparisons do.
    ASSERT_TRUE(CSequenceRig::StartUp(config, &why)) << why;
}

void SequenceFixture::ExpectSorted(bool marking) const {
    const machine::MachineSnapshot s = Snap();
    const std::map<uint32_t, int32_t> verdicts = host.Verdicts();
    auto in = [](const std::vector<uint32_t>& v, uint32_t id) { return std::find(v.begin(), v.end(), id) != v.end(); };
    for (const machine::DeviceRecord& d : s.devices) {
        const auto it = verdicts.find(d.id);
        if (it == verdicts.end()) {  // never programmed: still waiting to be fed
            EXPECT_TRUE(d.place == machine::Place::InputTube || d.place == machine::Place::Queue)
                << "device " << d.id << " in " << machine::PlaceName(d.place);
            continue;
        }
        const bool pass = it->second == ZIF_PASS;
        const int tube = pass ? 0 : 1;
        const machine::Place want = pass ? machine::Place::PassTube : machine::Place::FailTube;
        // A removed device counts as sorted only if the operator took it out with the tube of its
        // own result; one removed in another way, or with the wrong tube, fails.
        const bool ok = d.place == want || (d.place == machine::Place::Removed && in(emptied[tube], d.id));
        EXPECT_TRUE(ok) << "device " << d.id << (pass ? " (pass)" : " (fail)") << " in "
                        << machine::PlaceName(d.place);
        // The count is compared, not just its presence: a passed device marked twice fails as
        // surely as an unmarked one.
        EXPECT_EQ(d.marks, pass && marking ? 1 : 0) << "device " << d.id;
    }
    // A device left on its way counts as an error even when its verdict is right. Queue and
    // InputTube are not in this list, because devices not yet fed may still lie there.
    EXPECT_EQ(s.Count(machine::Place::Floor), 0);
    EXPECT_EQ(s.Count(machine::Place::Egress), 0);
    EXPECT_EQ(s.Count(machine::Place::Transfer), 0);
    EXPECT_EQ(s.Count(machine::Place::Lade), 0);
    EXPECT_EQ(s.Count(machine::Place::Ingress), 0);
    EXPECT_EQ(liner->TubeCount(CLiner::kPassTube), s.Count(machine::Place::PassTube));
    EXPECT_EQ(liner->TubeCount(CLiner::kFailTube), s.Count(machine::Place::FailTube));
    EXPECT_EQ(host.ShownCount(1), s.Count(machine::Place::PassTube));
    EXPECT_EQ(host.ShownCount(2), s.Count(machine::Place::FailTube));
}

std::string SequenceFixture::Recorded(bool skipIdleTicks, const std::function<void()>& run, bool asTheSoak) {
    // Both modes have to be set before Restart, because Begin reads them to choose where the
    // console runs and how the clock does timed work.
    consoleOnClockThread = asTheSoak;
    workInPlace = asTheSoak;
    Restart(::testing::UnitTest::GetInstance()->current_test_info()->name());
    clock->SetSkipIdleTicks(skipIdleTicks);
    run();
    return Recording();
}

void SequenceFixture::ExpectSameCourseWithAndWithoutSkipping(const std::function<void()>& run) {
    const std::string everyTick = Recorded(false, run);
    ASSERT_FALSE(HasFatalFailure());
    // Read before the next Recorded, whose Restart uninstalls this clock.
    EXPECT_EQ(clock->SkippedTicks(), 0);
    const std::string skipping = Recorded(true, run);
    ASSERT_FALSE(HasFatalFailure());
    // Without a skipped tick both runs would have gone the same way, and equal recordings would
    // prove nothing.
    EXPECT_GT(clock->SkippedTicks(), 0);
    EXPECT_EQ(FirstDifference(everyTick, skipping), "");
    EXPECT_GT(everyTick.size(), 1000u);  // the run did something
}

void SequenceFixture::ExpectSameCourseAsTheSoakRunsIt(const std::function<void()>& run) {
    // Both runs skip idle ticks, so that the threading is the one thing that differs between them.
    const std::string asTheTests = Recorded(true, run, false);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clock->WorkDoneInPlace(), 0);
    const std::string asTheSoak = Recorded(true, run, true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(clock->WorkDoneInPlace(), 0);
    EXPECT_EQ(FirstDifference(asTheTests, asTheSoak), "");
    EXPECT_GT(asTheTests.size(), 1000u);  // the run did something
}

std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    for (int n = 1;; ++n) {
        const bool ga = static_cast<bool>(std::getline(sa, la));
        const bool gb = static_cast<bool>(std::getline(sb, lb));
        if (!ga && !gb) return {};
        if (!ga) la = "(end)";
        if (!gb) lb = "(end)";
        if (la != lb) return "line " + std::to_string(n) + ": every tick \"" + la + "\", skipping \"" + lb + "\"";
    }
}

}  // namespace seqtest
