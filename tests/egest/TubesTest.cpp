// Output tube accounting: the presence watch and its messages, the tube check's answers,
// counting, and the overflow watch of the egress sensor.
#include "SequenceFixture.h"

using namespace seqtest;

class TubesTest : public SequenceFixture {
protected:
    std::vector<std::pair<uint32_t, intptr_t>> TubeMessages(uintptr_t tube) const {
        std::vector<std::pair<uint32_t, intptr_t>> out;  // (message, value)
        for (const auto& m : host.Messages())
            if ((m.id == msg::WMU_TUBE_CHANGED || m.id == msg::WMU_TUBE_COUNT) && m.w == tube)
                out.emplace_back(m.id, m.l);
        return out;
    }
    void Faults(const std::function<void(machine::Faults&)>& change) {
        machine::Faults f = machine->GetFaults();
        change(f);
        machine->SetFaults(f);
    }
};

TEST_F(TubesTest, FailTubePulledAndPutBackRestartsItsCount) {
    host.options = OPT_VOICE;
    host.verdict = [](uint32_t) { return ZIF_FAIL; };
    StartUp(Devices(3));
    // Both tubes are reported in place once, at the first watch after start-up.
    EXPECT_EQ(TubeMessages(1), (std::vector<std::pair<uint32_t, intptr_t>>{{msg::WMU_TUBE_CHANGED, 1}}));
    EXPECT_TRUE(liner->TubePresent(CLiner::kPassTube) && liner->TubePresent(CLiner::kFailTube));
    ASSERT_EQ(Start(), 1);
    PressTubeEnd();
    ASSERT_TRUE(RunUntil([&] { return host.Count(msg::WMU_TUBE_COUNT, 2) == 2; }, 30000));
    EmptyTube(machine::Tube::Fail);
    EXPECT_EQ(liner->TubeCount(CLiner::kFailTube), 0);
    ASSERT_TRUE(RunUntilEnded());
    using M = std::vector<std::pair<uint32_t, intptr_t>>;
    EXPECT_EQ(TubeMessages(2), (M{{msg::WMU_TUBE_CHANGED, 1},
                                  {msg::WMU_TUBE_COUNT, 1},
                                  {msg::WMU_TUBE_COUNT, 2},
                                  {msg::WMU_TUBE_CHANGED, 0},
                                  {msg::WMU_TUBE_CHANGED, 1},
                                  {msg::WMU_TUBE_COUNT, 1}}));
    EXPECT_TRUE(host.Alarms().empty()) << host.LogText();
    ExpectSorted(false);
}

struct ScoreCase {
    const char* name;
    bool present;
    int32_t count;
    int32_t length;  // the console's tube length (0 shows and counts as 51)
    int32_t score;
};

std::ostream& operator<<(std::ostream& os, const ScoreCase& c) { return os << c.name; }

class TubeScore : public TubesTest, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(TubeScore, CheckTubeScoreTestsFullBeforeMissing) {
    const ScoreCase& c = GetParam();
    StartUp(Devices(0));
    for (machine::Tube tube : {machine::Tube::Pass, machine::Tube::Fail}) {
        const int index = static_cast<int>(tube);
        machine->SetTubePresent(tube, c.present);
        Advance(400);  // the watch restarts the count on a change
        OnUi([&] {
            liner->SetTubeLength(c.length);
            liner->SetTubeCount(index, c.count);
        });
        EXPECT_EQ(liner->CheckTubeScore(index), c.score) << index;
    }
    EXPECT_EQ(liner->CheckTubeScore(2), CLiner::kTubeMissing);  // no third tube
}

INSTANTIATE_TEST_SUITE_P(
    Tubes, TubeScore,
    ::testing::Values(ScoreCase{"Empty", true, 0, 51, 0}, ScoreCase{"OneLeft", true, 50, 51, 50},
                      ScoreCase{"Full", true, 51, 51, CLiner::kTubeFull},
                      ScoreCase{"FullAndMissing", false, 51, 51, CLiner::kTubeFull},
                      ScoreCase{"Missing", false, 3, 51, CLiner::kTubeMissing},
                      ScoreCase{"ShortTube", true, 10, 10, CLiner::kTubeFull},
                      ScoreCase{"LengthZeroIs51", true, 50, 0, 50}),
    [](const ::testing::TestParamInfo<ScoreCase>& i) { return std::string(i.param.name); });

// Covering the egress sensor for 800 ms does not stop the line; 1 s while running does
// ("Tube overflow.", voice 18); while the line stands the watch rests.
TEST_F(TubesTest, EgressCoveredOneSecondWhileRunningStopsTheLine) {
    host.options = OPT_VOICE | OPT_MAKING;
    StartUp(Devices(2));
    ASSERT_EQ(Start(), 1);
    PressTubeEnd();
    auto marking = [&] { return Out(DO_MARKER); };
    auto cover = [&](bool on) { Faults([on](machine::Faults& f) { f.coveredMask = on ? 1u << DI_EGRESS : 0; }); };
    ASSERT_TRUE(RunUntil(marking, 20000, 1));  // the first device is in the transfer
    cover(true);
    Advance(800);
    cover(false);
    Advance(400);
    EXPECT_EQ(liner->GetState(), LINE_RUN);
    EXPECT_TRUE(host.Alarms().empty());
    ASSERT_TRUE(RunUntil([&] { return !marking(); }, 5000, 1));
    ASSERT_TRUE(RunUntil(marking, 20000, 1));  // the second device
    cover(true);
    const uint32_t covered = Now();
    ASSERT_TRUE(RunUntil([&] { return Stopped(); }, 2000, 1));
    EXPECT_NEAR(Now() - covered, 1000, 200);
    ASSERT_TRUE(RunUntil([&] { return Idle(); }, 5000));
    EXPECT_EQ(host.Alarms(), std::vector<std::string>{"ALM > Tube overflow.\r\n"});
    EXPECT_EQ(Voices(), std::vector<int>{18});
    Advance(3000);  // still covered, but the line stands
    EXPECT_EQ(host.Alarms().size(), 1u);
    cover(false);
    Advance(500);
    ASSERT_EQ(Start(), 1);
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(host.Alarms().size(), 1u) << host.LogText();
    ExpectSorted(true);
}
