// How a run ends: Cycle End finishes the device inside without feeding another, Tube End
// feeds until the input tube is empty; and pilot mode, which runs without devices.
#include "SequenceFixture.h"

using namespace seqtest;

class RunEnd : public SequenceFixture {
protected:
    // The line is ready again after the run: both lamps on, no run flags, the end voice.
    void ExpectEnded() {
        EXPECT_EQ(host.Count(msg::WMU_RUN_ENDED), 1);
        EXPECT_EQ(liner->GetState(), LINE_READY);
        EXPECT_EQ(liner->GetFlags() & (LF_RUNNING | LF_STOPPED | LF_SUPPLY_DONE | LF_EGEST_DONE), 0u);
        EXPECT_TRUE(Out(DO_LAMP1) && Out(DO_LAMP2));
        EXPECT_TRUE(Idle());
        EXPECT_TRUE(Out(DO_RTRANSFER));
        EXPECT_FALSE(Out(DO_GRIPPER) || Out(DO_LADE) || Out(DO_SLIDER) || Out(DO_RELEASE));
        EXPECT_EQ(host.zif.load(), ZIF_EMPTY);
        EXPECT_NE(host.LogText().find("LOG > close..\r\n"), std::string::npos);
        ASSERT_FALSE(Voices().empty());
        EXPECT_EQ(Voices().back(), 23);
        EXPECT_TRUE(host.Alarms().empty()) << host.LogText();
    }
    void RunPilot();
};

TEST_F(RunEnd, CycleEndFinishesTheDeviceInsideWithoutFeedingAnother) {
    host.options = OPT_VOICE | OPT_MAKING;
    StartUp(Devices(5));
    ASSERT_EQ(Start(), 1);
    ASSERT_TRUE(RunUntil([&] { return host.Insertions().size() == 1; }, 10000));
    PressCycleEnd();
    ASSERT_TRUE(RunUntilEnded(30000));
    ExpectEnded();
    const machine::MachineSnapshot s = Snap();
    EXPECT_EQ(host.Insertions().size(), 1u);
    EXPECT_EQ(host.LoadRequests().size(), 1u);  // no load for the end
    EXPECT_EQ(s.sliderStrokes, 1);
    EXPECT_EQ(s.Count(machine::Place::Queue), 1);
    EXPECT_EQ(s.Count(machine::Place::InputTube), 3);
    ExpectSorted(true);
}

TEST_F(RunEnd, TubeEndFeedsUntilTheInputTubeIsEmptyThenEndsWithoutAlarm) {
    host.options = OPT_VOICE | OPT_MAKING;
    host.verdict = [](uint32_t id) { return id == 2 ? ZIF_FAIL : ZIF_PASS; };
    StartUp(Devices(3));
    ASSERT_EQ(Start(), 1);
    PressTubeEnd();
    ASSERT_TRUE(RunUntilEnded(60000));
    ExpectEnded();
    const machine::MachineSnapshot s = Snap();
    EXPECT_EQ(host.Insertions().size(), 3u);
    // After the last device: one more project load and Repeat feed attempts find nothing.
    EXPECT_EQ(host.LoadRequests().size(), 4u);
    EXPECT_EQ(s.sliderStrokes, 3 + 3);
    EXPECT_EQ(s.Count(machine::Place::PassTube), 2);
    EXPECT_EQ(s.Count(machine::Place::FailTube), 1);
    ExpectSorted(true);
}

TEST_F(RunEnd, PilotModeRunsWithoutDevicesCountsNothingAndKeepsTheTransferAtThePassSide) { RunPilot(); }

TEST_F(RunEnd, ThePilotRunTakesTheSameCourseWhenIdleTicksArePassed) {
    ExpectSameCourseWithAndWithoutSkipping([&] { RunPilot(); });
}

void RunEnd::RunPilot() {
    host.options = OPT_VOICE | OPT_MAKING | OPT_PILOT;
    StartUp(Devices(0));
    std::atomic<bool> moved{false};
    link->SetTap([&](const drivers::SimCard::PortWrite& w) {
        if (w.outputs & (1u << DO_LTRANSFER | 1u << DO_MARKER)) moved = true;
    });
    // In pilot mode a tube counts as present whatever its sensor says.
    machine->SetTubePresent(machine::Tube::Fail, false);
    Advance(1000);
    EXPECT_EQ(host.Count(msg::WMU_TUBE_CHANGED, 2), 2);  // present at start-up, then taken away
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(host.pilotAsked.load(), 1);
    EXPECT_NE(host.LogText().find("LOG > Run Pilot mode...\r\n"), std::string::npos);
    EXPECT_TRUE(liner->GetFlags() & LF_PILOT);
    ASSERT_TRUE(RunUntil([&] { return host.Insertions().size() == 3; }, 30000));
    EXPECT_TRUE(liner->TubePresent(CLiner::kFailTube));
    PressCycleEnd();
    ASSERT_TRUE(RunUntilEnded(30000));
    link->SetTap({});
    ExpectEnded();
    EXPECT_FALSE(moved.load());
    EXPECT_EQ(host.Count(msg::WMU_TUBE_COUNT), 0);
    EXPECT_EQ(liner->TubeCount(CLiner::kPassTube) + liner->TubeCount(CLiner::kFailTube), 0);
    EXPECT_TRUE(host.LoadRequests().empty());
    EXPECT_EQ(Snap().sliderStrokes, 3);
    EXPECT_EQ(Snap().transfer, 0.0);
    EXPECT_EQ(host.Insertions()[0].device, 0u);  // nothing was in the socket
}
