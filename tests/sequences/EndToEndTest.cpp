// A production run of 200 devices, passes and fails mixed, with the default timings and
// option "Making": every device ends in the tube of its result, marked when it passed,
// the counts equal the devices in the tubes, and the cycle is the course the steps give.
#include <cstdio>

#include "SequenceFixture.h"

using namespace seqtest;

namespace {

// About one device in three fails, in an irregular pattern.
int32_t Verdict(uint32_t id) { return ((id * 2654435761u) >> 7) % 3 == 0 ? ZIF_FAIL : ZIF_PASS; }

uint32_t CourseOf(int32_t verdict) { return verdict == ZIF_PASS ? kPassCourseMarkingMs : kFailCourseMs; }

}  // namespace

class EndToEnd : public SequenceFixture {
protected:
    void RunMixedProduction();
};

TEST_F(EndToEnd, TwoHundredDevicesAreSortedMarkedAndCountedAtTheEgressPace) { RunMixedProduction(); }

// Passing the idle scan ticks changes nothing of the run: every trace, message, log
// line, prompt and the ledger come at the same program time as with every tick woken.
TEST_F(EndToEnd, TheMixedRunTakesTheSameCourseWhenIdleTicksArePassed) {
    ExpectSameCourseWithAndWithoutSkipping([&] { RunMixedProduction(); });
    // The same course although the clock itself did the scan's ticks that took input
    // changes and passed the supply's looks for a free socket that found none.
    EXPECT_GT(clock->TicksRunByClock(), 0);
    EXPECT_GT(clock->LooksPassed(), 0);
}

// Nor does running it as the soak does: the console's side on the thread that moves
// the clock, the sequences' timed steps done by the clock in their threads' place.
TEST_F(EndToEnd, TheMixedRunTakesTheSameCourseAsTheSoakRunsIt) {
    ExpectSameCourseAsTheSoakRunsIt([&] { RunMixedProduction(); });
}

void EndToEnd::RunMixedProduction() {
    constexpr int kDevices = 200;
    host.options = OPT_VOICE | OPT_MAKING;
    host.verdict = Verdict;
    StartUp(Devices(kDevices));
    ASSERT_EQ(Start(), 1);
    PressTubeEnd();

    // The operator empties a tube whenever the tube-full alarm stops the line.
    int fullStops = 0;
    std::vector<int> passCountAtFull;
    for (int round = 0; round < 10; ++round) {
        const int ended = host.Count(msg::WMU_RUN_ENDED);
        ASSERT_TRUE(RunUntil([&] { return host.Count(msg::WMU_RUN_ENDED) > ended || Stopped(); }, 2'000'000));
        if (host.Count(msg::WMU_RUN_ENDED) > ended) break;
        const std::string alarm = host.Alarms().back();
        ASSERT_TRUE(alarm == "ALM > Pass-tube full!.\r\n" || alarm == "ALM > Fail-tube full!.\r\n") << alarm;
        const bool pass = alarm == "ALM > Pass-tube full!.\r\n";
        ASSERT_EQ(liner->TubeCount(pass ? CLiner::kPassTube : CLiner::kFailTube), 51);
        EXPECT_EQ(Egress().ResumeStep(), 15);
        ++fullStops;
        EmptyTube(pass ? machine::Tube::Pass : machine::Tube::Fail);
        ASSERT_EQ(RestartAfterAlarm(), 1);
    }
    ASSERT_EQ(host.Count(msg::WMU_RUN_ENDED), 1);

    const machine::MachineSnapshot s = Snap();
    EXPECT_EQ(s.created, kDevices);
    EXPECT_EQ(s.Count(machine::Place::InputTube) + s.Count(machine::Place::Queue), 0);
    EXPECT_EQ(static_cast<int>(host.Verdicts().size()), kDevices);
    ExpectSorted(true);
    int passes = 0;
    for (auto& [id, v] : host.Verdicts()) passes += v == ZIF_PASS;
    EXPECT_EQ(fullStops, passes / 51 + (kDevices - passes) / 51);
    EXPECT_EQ(s.marked, passes);
    EXPECT_EQ(host.Count(msg::WMU_TUBE_COUNT), kDevices);
    // Only tube-full alarms stopped the run; the end of the run spoke voice 23.
    EXPECT_EQ(static_cast<int>(host.Alarms().size()), fullStops);
    EXPECT_EQ(Voices().back(), 23);
    EXPECT_NE(host.LogText().find("LOG > close..\r\n"), std::string::npos);

    // Cycle time: the egress sequence sets the pace, so from finding one device's result
    // (its step 4) to finding the next one's takes exactly the course of the first, as
    // long as no Start fell into that time or just before it.
    std::vector<uint32_t> found;
    for (const TracePiece& t : Traces())
        if (t.text == "EGEST_04 >  GRIPPERUP.\r\n") found.push_back(t.atMs);
    const auto insertions = host.Insertions();
    ASSERT_EQ(found.size(), insertions.size());
    auto startBetween = [&](uint32_t a, uint32_t b) {
        for (uint32_t t : starts)
            if (t > a && t <= b) return true;
        return false;
    };
    int measured = 0;
    uint64_t total = 0;
    for (size_t k = 1; k + 1 < found.size(); ++k) {
        if (startBetween(found[k - 1], found[k + 1])) continue;
        const uint32_t interval = found[k + 1] - found[k];
        EXPECT_NEAR(interval, CourseOf(insertions[k].verdict), 2) << "device " << k + 1;
        total += interval;
        ++measured;
    }
    EXPECT_GT(measured, kDevices - 3 * fullStops - 3);
    // The supply overlaps: from its load request to ZIF_INSERTED it takes its own course,
    // and it asks at a multiple of its 250 ms look after the previous insertion.
    const auto requests = host.LoadRequests();
    ASSERT_GE(requests.size(), insertions.size());
    for (size_t k = 1; k < insertions.size(); ++k) {
        if (startBetween(insertions[k - 1].atMs, insertions[k].atMs)) continue;
        EXPECT_NEAR(insertions[k].atMs - requests[k], kSupplyLoadToInsertMs, 2) << "device " << k + 1;
        EXPECT_EQ((requests[k] - insertions[k - 1].atMs) % 250, 0u) << "device " << k + 1;
    }
    const double mean = static_cast<double>(total) / measured;
    if (!clock->SkipIdleTicks()) return;  // the figures once
    std::printf("[ figures  ] %d devices (%d passed, marked): mean cycle %.1f ms = %.1f devices/hour; "
                "passed device %u ms = %.1f/h, failed device %u ms = %.1f/h\n",
                kDevices, passes, mean, 3600000.0 / mean, kPassCourseMarkingMs, 3600000.0 / kPassCourseMarkingMs,
                kFailCourseMs, 3600000.0 / kFailCourseMs);
}
