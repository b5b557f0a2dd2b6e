// The simulated machine's mechanics: input levels, the default device cycle as the
// sequences drive it, travel times, the lade rule, marking and tube capacity.
#include <random>
#include <thread>

#include "tests/machine/MachineFixture.h"

using namespace machine;
using namespace machinetest;

namespace {

// An idle machine: device 1 at the queue, input cylinder at its input side, transfer at
// the pass side, both tubes in place. Active inputs read 0.
constexpr uint16_t kIdleRaw = static_cast<uint16_t>(~(B(DI_QUEUE) | B(DI_INPUT_SIDE) | B(DI_PASS_SIDE)));

}  // namespace

TEST_F(MachineTest, InputsReadLowWhileActiveAndTubeSensorsWhileTheTubeIsMissing) {
    Make();
    struct Case {
        const char* what;
        std::function<void(CMachine&)> act;
        uint16_t raw;
    } cases[] = {
        {"idle", [](CMachine&) {}, kIdleRaw},
        {"pass tube out", [](CMachine& m) { m.SetTubePresent(Tube::Pass, false); },
         static_cast<uint16_t>(kIdleRaw & ~B(DI_PASS_TUBE))},
        {"fail tube out too", [](CMachine& m) { m.SetTubePresent(Tube::Fail, false); },
         static_cast<uint16_t>(kIdleRaw & ~B(DI_PASS_TUBE) & ~B(DI_FAIL_TUBE))},
        {"both back", [](CMachine& m) {
             m.SetTubePresent(Tube::Pass, true);
             m.SetTubePresent(Tube::Fail, true);
         }, kIdleRaw},
        {"RUN held", [](CMachine& m) { m.SetSwitch(Switch::Run, true); },
         static_cast<uint16_t>(kIdleRaw & ~B(DI_RUN))},
        {"EMER. and INPUT/HOME held", [](CMachine& m) {
             m.SetSwitch(Switch::Run, false);
             m.SetSwitch(Switch::Emergency, true);
             m.SetSwitch(Switch::InputHome, true);
         }, static_cast<uint16_t>(kIdleRaw & ~B(DI_EMER) & ~B(DI_INPUT_HOME))},
        {"all released", [](CMachine& m) {
             m.SetSwitch(Switch::Emergency, false);
             m.SetSwitch(Switch::InputHome, false);
         }, kIdleRaw},
    };
    for (const Case& c : cases) {
        c.act(*m_);
        EXPECT_EQ(m_->RawInputs(), c.raw) << c.what;
    }
    // A press is held for its time, then released.
    m_->PressSwitch(Switch::Run, 40);
    EXPECT_TRUE(In(DI_RUN));
    Wait(39);
    EXPECT_TRUE(In(DI_RUN));
    Wait(1);
    EXPECT_FALSE(In(DI_RUN));
}

// One passed device (marked) and one failed device, driven with the outputs and at the
// times of the supply and egress sequences with the console's default timings; the
// sensors are checked at the moments the sequences look at them (before the row's
// outputs change).
TEST_F(MachineTest, DefaultCycleSortsAPassedAndAFailedDeviceInTime) {
    Make();
    struct Row {
        int ms;
        uint16_t set, clear, on, off;
    };
    const Row script[] = {
        // supply: push, pull back, grip (device 1)
        {0, B(DO_SLIDER) | B(DO_RTRANSFER), 0, B(DI_QUEUE) | B(DI_PASS_SIDE) | B(DI_INPUT_SIDE), B(DI_LADE)},
        {300, 0, B(DO_SLIDER), B(DI_LADE), B(DI_QUEUE)},
        {450, B(DO_GRIPPER), 0, B(DI_LADE), 0},
        {750, 0, 0, B(DI_LADE) | B(DI_QUEUE), B(DI_INGRESS)},  // device 2 has come down
        // egress of a passed device with marking
        {1000, 0, B(DO_GRIPPER), B(DI_LADE), 0},
        {1200, 0, B(DO_RTRANSFER), B(DI_PASS_SIDE), 0},
        {1300, B(DO_LADE), 0, B(DI_LADE), 0},
        {1600, B(DO_SBLOWER), 0, 0, B(DI_LADE)},
        {1800, 0, B(DO_SBLOWER) | B(DO_LADE), 0, B(DI_LADE)},
        {1950, B(DO_MARKER), 0, 0, 0},
        {2450, 0, B(DO_MARKER), 0, 0},
        {4750, B(DO_RELEASE), 0, 0, B(DI_EGRESS)},
        {4910, 0, 0, B(DI_EGRESS), 0},  // falling past the egress sensor
        {5050, 0, B(DO_RELEASE), 0, B(DI_EGRESS)},
        {5350, 0, 0, B(DI_PASS_SIDE), 0},
        // supply: device 2
        {5400, B(DO_SLIDER), 0, B(DI_QUEUE), B(DI_LADE)},
        {5700, 0, B(DO_SLIDER), B(DI_LADE), B(DI_QUEUE)},
        {5850, B(DO_GRIPPER), 0, B(DI_LADE), 0},
        {6150, 0, 0, B(DI_QUEUE), B(DI_INGRESS)},
        // egress of a failed device
        {6400, 0, B(DO_GRIPPER), 0, 0},
        {6600, 0, 0, B(DI_PASS_SIDE), 0},
        {6700, B(DO_LADE), 0, 0, 0},
        {7000, B(DO_SBLOWER), 0, 0, B(DI_LADE)},
        {7200, 0, B(DO_SBLOWER) | B(DO_LADE), 0, B(DI_LADE)},
        {7350, B(DO_LTRANSFER), 0, B(DI_PASS_SIDE), B(DI_FAIL_SIDE)},
        {7360, 0, 0, 0, B(DI_PASS_SIDE) | B(DI_FAIL_SIDE)},  // under way
        {7950, B(DO_RELEASE), 0, B(DI_FAIL_SIDE), B(DI_PASS_SIDE)},
        {8110, 0, 0, B(DI_EGRESS), 0},
        {8250, 0, B(DO_RELEASE), 0, B(DI_EGRESS)},
        {8550, B(DO_RTRANSFER), B(DO_LTRANSFER), B(DI_FAIL_SIDE), 0},
        {9150, 0, 0, B(DI_PASS_SIDE), B(DI_FAIL_SIDE)},
    };
    for (const Row& r : script) {
        At(r.ms);
        for (int bit = 0; bit < 16; ++bit) {
            if (r.on & B(bit)) {
                EXPECT_TRUE(In(bit)) << "input " << bit << " at " << r.ms << " ms";
            }
            if (r.off & B(bit)) {
                EXPECT_FALSE(In(bit)) << "input " << bit << " at " << r.ms << " ms";
            }
        }
        Outs(r.set, r.clear);
    }
    const MachineSnapshot s = Snap();
    EXPECT_EQ(s.devicesIn[int(Place::PassTube)], std::vector<uint32_t>{1});
    EXPECT_EQ(s.devicesIn[int(Place::FailTube)], std::vector<uint32_t>{2});
    EXPECT_EQ(s.devices[0].marks, 1);
    EXPECT_EQ(s.devices[1].marks, 0);
    EXPECT_EQ(s.devicesIn[int(Place::Queue)], std::vector<uint32_t>{3});
    EXPECT_EQ(s.Count(Place::InputTube), 17);
    EXPECT_EQ(s.Count(Place::Floor), 0);
}

TEST_F(MachineTest, TravelTimes) {
    MachineConfig fast;
    fast.timeScale = 2.0;
    struct Case {
        const char* what;
        MachineConfig config;
        std::function<void(MachineTest&)> prepare, act;
        std::function<bool(MachineTest&)> done;
        int ms;
    } cases[] = {
        {"slider brings the queue device onto the lade", {}, [](MachineTest&) {},
         [](MachineTest& t) { t.Out(DO_SLIDER, true); }, [](MachineTest& t) { return t.In(DI_LADE); }, 200},
        {"next device at the queue after the slider is home", {},
         [](MachineTest& t) { t.Out(DO_SLIDER, true); t.Wait(300); },
         [](MachineTest& t) { t.Out(DO_SLIDER, false); }, [](MachineTest& t) { return t.In(DI_QUEUE); }, 300},
        {"lade cylinder pushes the device off", {}, [](MachineTest& t) { t.FeedOne(); },
         [](MachineTest& t) { t.Out(DO_LADE, true); }, [](MachineTest& t) { return !t.In(DI_LADE); }, 150},
        {"transfer to the fail side", {}, [](MachineTest&) {},
         [](MachineTest& t) { t.Out(DO_LTRANSFER, true); }, [](MachineTest& t) { return t.In(DI_FAIL_SIDE); }, 400},
        {"transfer back to the pass side", {}, [](MachineTest& t) { t.TransferTo(true); },
         [](MachineTest& t) { t.Outs(B(DO_RTRANSFER), B(DO_LTRANSFER)); },
         [](MachineTest& t) { return t.In(DI_PASS_SIDE); }, 400},
        {"transfer reversed half-way comes back in half the time", {},
         [](MachineTest& t) { t.Out(DO_LTRANSFER, true); t.Wait(200); },
         [](MachineTest& t) { t.Outs(B(DO_RTRANSFER), B(DO_LTRANSFER)); },
         [](MachineTest& t) { return t.In(DI_PASS_SIDE); }, 200},
        {"input cylinder from home to its input side", {},
         [](MachineTest& t) { t.Out(DO_HOME, true); t.Wait(400); },
         [](MachineTest& t) { t.Outs(B(DO_INPUT), B(DO_HOME)); },
         [](MachineTest& t) { return t.In(DI_INPUT_SIDE); }, 300},
        {"released device reaches the egress sensor", {},
         [](MachineTest& t) { t.FeedOne(); t.UnloadToTransfer(); },
         [](MachineTest& t) { t.Out(DO_RELEASE, true); }, [](MachineTest& t) { return t.In(DI_EGRESS); }, 150},
        {"released device has passed the egress sensor", {},
         [](MachineTest& t) { t.FeedOne(); t.UnloadToTransfer(); t.Out(DO_RELEASE, true); t.Wait(150); },
         [](MachineTest&) {}, [](MachineTest& t) { return !t.In(DI_EGRESS); }, 30},
        {"gripper closes", {}, [](MachineTest&) {}, [](MachineTest& t) { t.Out(DO_GRIPPER, true); },
         [](MachineTest& t) { return t.Snap().gripper == 1.0; }, 200},
        {"gripper opens", {}, [](MachineTest& t) { t.Out(DO_GRIPPER, true); t.Wait(300); },
         [](MachineTest& t) { t.Out(DO_GRIPPER, false); }, [](MachineTest& t) { return t.Snap().gripper == 0.0; }, 150},
        {"time scale 2 halves the transfer", fast, [](MachineTest&) {},
         [](MachineTest& t) { t.Out(DO_LTRANSFER, true); }, [](MachineTest& t) { return t.In(DI_FAIL_SIDE); }, 200},
        {"time scale 2 halves the release", fast, [](MachineTest& t) { t.FeedOne(); t.UnloadToTransfer(); },
         [](MachineTest& t) { t.Out(DO_RELEASE, true); }, [](MachineTest& t) { return t.In(DI_EGRESS); }, 75},
        {"but the scan still gets the full egress pass", fast,
         [](MachineTest& t) { t.FeedOne(); t.UnloadToTransfer(); t.Out(DO_RELEASE, true); t.Wait(75); },
         [](MachineTest&) {}, [](MachineTest& t) { return !t.In(DI_EGRESS); }, 30},
    };
    for (const Case& c : cases) {
        Remake(c.config);
        c.prepare(*this);
        c.act(*this);
        EXPECT_EQ(MsUntil([&] { return c.done(*this); }), c.ms) << c.what;
    }
}

TEST_F(MachineTest, BothOrNoValvesHoldTheTransferAndTheInputCylinder) {
    Make();
    Out(DO_LTRANSFER, true);
    Wait(100);
    Out(DO_RTRANSFER, true);  // both: it stops where it is
    const double held = Snap().transfer;
    EXPECT_NEAR(held, 0.25, 1e-9);
    Wait(1000);
    EXPECT_EQ(Snap().transfer, held);
    EXPECT_FALSE(In(DI_PASS_SIDE));
    EXPECT_FALSE(In(DI_FAIL_SIDE));
    Outs(0, B(DO_RTRANSFER) | B(DO_LTRANSFER));  // none: still held
    Wait(1000);
    EXPECT_EQ(Snap().transfer, held);

    Outs(B(DO_INPUT) | B(DO_HOME), 0);
    Wait(1000);
    EXPECT_TRUE(In(DI_INPUT_SIDE));
}

TEST_F(MachineTest, SliderFeedsOnlyAFreeLade) {
    struct Case {
        const char* what;
        std::function<void(MachineTest&)> block;
        bool feeds;
    } cases[] = {
        {"free lade", [](MachineTest&) {}, true},
        {"device already on the lade", [](MachineTest& t) { t.FeedOne(); }, false},
        {"socket closed", [](MachineTest& t) { t.Out(DO_GRIPPER, true); t.Wait(300); }, false},
        {"lade cylinder down", [](MachineTest& t) { t.Out(DO_LADE, true); t.Wait(300); }, false},
    };
    for (const Case& c : cases) {
        Remake();
        c.block(*this);
        const uint32_t queued = Ids(Place::Queue).at(0);
        const int onLade = Snap().Count(Place::Lade);
        const int strokes = Snap().sliderStrokes;
        Out(DO_SLIDER, true);
        Wait(200);  // the stroke's end
        const MachineSnapshot s = Snap();
        EXPECT_EQ(s.sliderStrokes, strokes + 1) << c.what;
        if (c.feeds) {
            EXPECT_EQ(s.devicesIn[int(Place::Lade)], std::vector<uint32_t>{queued}) << c.what;
            EXPECT_EQ(s.Count(Place::Queue), 0) << c.what;
        } else {
            EXPECT_EQ(s.devicesIn[int(Place::Queue)], std::vector<uint32_t>{queued}) << c.what;
            EXPECT_EQ(s.Count(Place::Lade), onLade) << c.what;
        }
    }
}

TEST_F(MachineTest, MarkerMarksOnlyADeviceInTheTransferAtThePassSide) {
    Make();
    Out(DO_RTRANSFER, true);
    FeedOne();
    Out(DO_MARKER, true);  // over an empty transfer: nothing to mark
    Wait(500);
    Out(DO_MARKER, false);
    Wait(200);
    UnloadToTransfer();
    Out(DO_MARKER, true);
    Wait(149);
    EXPECT_EQ(Snap().devices[0].marks, 0);  // the stroke has not reached it yet
    Wait(1);
    EXPECT_EQ(Snap().devices[0].marks, 1);
    Out(DO_MARKER, false);
    Wait(200);
    TransferTo(true);
    Out(DO_MARKER, true);  // the transfer stands at the fail side now
    Wait(500);
    Out(DO_MARKER, false);
    const MachineSnapshot s = Snap();
    EXPECT_EQ(s.devices[0].marks, 1);
    EXPECT_EQ(s.marked, 1);
}

TEST_F(MachineTest, FullTubeBacksDevicesUpAtTheEgressSensor) {
    MachineConfig cfg;
    cfg.passCapacity = 2;
    Make(cfg);
    Out(DO_RTRANSFER, true);
    for (int i = 0; i < 3; ++i) {
        FeedOne();
        UnloadToTransfer();
        ReleaseOne();
    }
    MachineSnapshot s = Snap();
    EXPECT_EQ(s.devicesIn[int(Place::PassTube)], (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(s.devicesIn[int(Place::Egress)], std::vector<uint32_t>{3});
    Wait(5000);
    EXPECT_TRUE(In(DI_EGRESS));  // covered for good: the tube overflow watch's case
    // Taking the full tube away takes its devices; the one on top falls beside it.
    m_->SetTubePresent(Tube::Pass, false);
    s = Snap();
    EXPECT_FALSE(In(DI_EGRESS));
    EXPECT_TRUE(In(DI_PASS_TUBE));
    EXPECT_EQ(s.devicesIn[int(Place::Removed)], (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(s.devicesIn[int(Place::Floor)], std::vector<uint32_t>{3});
    // A new tube is empty and takes the next device.
    m_->SetTubePresent(Tube::Pass, true);
    EXPECT_FALSE(In(DI_PASS_TUBE));
    FeedOne();
    UnloadToTransfer();
    ReleaseOne();
    EXPECT_EQ(Ids(Place::PassTube), std::vector<uint32_t>{4});
}

TEST_F(MachineTest, DevicesFallToTheFloorWhereNoTubeOrTransferTakesThem) {
    Make();
    // Released into a missing fail tube: seen at the egress sensor, then on the floor.
    m_->SetTubePresent(Tube::Fail, false);
    FeedOne();
    UnloadToTransfer();
    TransferTo(true);
    Out(DO_RELEASE, true);
    EXPECT_EQ(MsUntil([&] { return In(DI_EGRESS); }), 150);
    Wait(300);
    Out(DO_RELEASE, false);
    EXPECT_EQ(Ids(Place::Floor), std::vector<uint32_t>{1});
    // Pushed off the lade while the transfer is not at the pass side.
    FeedOne();
    UnloadToTransfer();
    EXPECT_EQ(Ids(Place::Floor), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(Snap().Count(Place::Transfer), 0);
}

TEST_F(MachineTest, StopFreezesMotionAndStartResumesIt) {
    Make();
    Out(DO_LTRANSFER, true);
    Wait(100);
    m_->Stop();
    Wait(1000);
    EXPECT_NEAR(Snap().transfer, 0.25, 1e-9);
    EXPECT_FALSE(In(DI_FAIL_SIDE));
    m_->Start();
    EXPECT_EQ(MsUntil([&] { return In(DI_FAIL_SIDE); }), 300);
}

// Changes made on several threads reach the observers in an order that leaves the last
// call with the inputs as they are now.
TEST_F(MachineTest, ObserversEndWithTheLatestInputs) {
    Make();
    uint16_t seen = 0;
    int calls = 0;
    const int id = m_->AddObserver([&](uint16_t raw) {
        seen = raw;
        ++calls;
    });
    EXPECT_EQ(calls, 1);  // at once
    EXPECT_EQ(seen, kIdleRaw);
    const uint64_t before = m_->ChangeCount();
    std::thread a([&] {
        for (int i = 0; i < 500; ++i) m_->SetSwitch(Switch::Run, i % 2 == 0);
    });
    std::thread b([&] {
        for (int i = 0; i < 500; ++i) m_->SetTubePresent(Tube::Fail, i % 2 == 1);
    });
    a.join();
    b.join();
    EXPECT_EQ(seen, m_->RawInputs());
    EXPECT_EQ(seen, kIdleRaw);  // RUN released, fail tube in place at the end
    EXPECT_GT(m_->ChangeCount(), before);
    m_->RemoveObserver(id);
    const int after = calls;
    m_->SetSwitch(Switch::Run, true);
    EXPECT_EQ(calls, after);
}

// The machine tells when its next motion ends, and the simulated clock, stopping at the
// timer armed for it, never jumps past it: a long advance lands the slider at its end
// exactly then, and nothing is under way afterwards.
TEST_F(MachineTest, TellsWhenItsNextMotionEnds) {
    Make();
    EXPECT_EQ(m_->NextEventUs(), -1);
    const int64_t pushed = platform::NowUs();
    Out(DO_SLIDER, true);
    EXPECT_EQ(m_->NextEventUs(), pushed + 200'000);  // the slider's travel
    std::vector<int64_t> seen;
    const int id = m_->AddObserver([&](uint16_t raw) {
        if (((raw >> DI_LADE) & 1u) == 0) seen.push_back(platform::NowUs());
    });
    Wait(5000);
    m_->RemoveObserver(id);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), pushed + 200'000);  // on the lade at the stroke's end
    EXPECT_EQ(m_->NextEventUs(), -1);
}
