// The simulated machine's faults, contact bounce and its ledger of devices.
#include <random>

#include "tests/machine/MachineFixture.h"

using namespace machine;
using namespace machinetest;

TEST_F(MachineTest, StuckDeviceLeavesTheLadeOnlyAfterItsBlows) {
    struct Case {
        int stuckBlows;
        int leavesAtPulse;  // 0: still there after all pulses
    } cases[] = {{0, -1}, {1, 1}, {3, 3}, {kStuckForGood, 0}};
    for (const Case& c : cases) {
        Remake();
        Faults f;
        f.ladeStuckBlows = c.stuckBlows;
        m_->SetFaults(f);
        FeedOne();
        Out(DO_LADE, true);
        Wait(300);
        int leftAt = In(DI_LADE) ? 0 : -1;  // -1: pushed off by the lade cylinder alone
        for (int pulse = 1; pulse <= 6 && leftAt == 0; ++pulse) {
            Out(DO_SBLOWER, true);
            if (!In(DI_LADE)) leftAt = pulse;
            Wait(200);
            Out(DO_SBLOWER, false);
            Wait(100);
        }
        EXPECT_EQ(leftAt, c.leavesAtPulse) << "stuck for " << c.stuckBlows;
        if (c.stuckBlows == kStuckForGood) {
            m_->SetFaults({});  // freed by hand: the lade cylinder, still down, pushes it off
            EXPECT_FALSE(In(DI_LADE));
        }
        EXPECT_EQ(Ids(Place::Transfer), std::vector<uint32_t>{1}) << "stuck for " << c.stuckBlows;
    }
}

TEST_F(MachineTest, EgressJamHoldsTheDeviceAtTheSensorUntilCleared) {
    Make();
    FeedOne();
    UnloadToTransfer();
    Faults f;
    f.egressJam = true;
    m_->SetFaults(f);
    Out(DO_RELEASE, true);
    Wait(3000);
    EXPECT_TRUE(In(DI_EGRESS));
    EXPECT_EQ(Ids(Place::Egress), std::vector<uint32_t>{1});
    m_->SetFaults({});
    EXPECT_FALSE(In(DI_EGRESS));
    EXPECT_EQ(Ids(Place::PassTube), std::vector<uint32_t>{1});
}

TEST_F(MachineTest, UnseenFallReachesTheTubeWithoutTheEgressSensor) {
    Make();
    FeedOne();
    UnloadToTransfer();
    Faults f;
    f.unseenFall = true;
    m_->SetFaults(f);
    Out(DO_RELEASE, true);
    EXPECT_EQ(MsUntil([&] { return In(DI_EGRESS); }, 600), -1);
    EXPECT_EQ(Ids(Place::PassTube), std::vector<uint32_t>{1});
}

TEST_F(MachineTest, StalledTransferReachesNeitherSideUntilTheFaultEnds) {
    Make();
    Faults f;
    f.transferStall = true;
    m_->SetFaults(f);
    Out(DO_RTRANSFER, true);  // driven to the side it stands at: it stays there
    Wait(500);
    EXPECT_TRUE(In(DI_PASS_SIDE));
    Outs(B(DO_LTRANSFER), B(DO_RTRANSFER));
    EXPECT_EQ(MsUntil([&] { return In(DI_FAIL_SIDE); }, 2000), -1);
    EXPECT_FALSE(In(DI_PASS_SIDE));
    EXPECT_NEAR(Snap().transfer, 0.9, 1e-9);
    m_->SetFaults({});
    EXPECT_EQ(MsUntil([&] { return In(DI_FAIL_SIDE); }), 40);
    f.transferStall = true;  // on the way back it stops short of the pass side
    m_->SetFaults(f);
    Outs(B(DO_RTRANSFER), B(DO_LTRANSFER));
    EXPECT_EQ(MsUntil([&] { return In(DI_PASS_SIDE); }, 2000), -1);
    EXPECT_NEAR(Snap().transfer, 0.1, 1e-9);
}

TEST_F(MachineTest, DoubleFeedLeavesASecondDeviceAtTheIngressForTheNextFreeLade) {
    Make();
    Faults f;
    f.doubleFeed = true;
    m_->SetFaults(f);
    FeedOne();
    EXPECT_TRUE(In(DI_LADE));
    EXPECT_TRUE(In(DI_INGRESS));
    EXPECT_TRUE(In(DI_QUEUE));
    MachineSnapshot s = Snap();
    EXPECT_EQ(s.devicesIn[int(Place::Lade)], std::vector<uint32_t>{1});
    EXPECT_EQ(s.devicesIn[int(Place::Ingress)], std::vector<uint32_t>{2});
    EXPECT_EQ(s.devicesIn[int(Place::Queue)], std::vector<uint32_t>{3});
    m_->SetFaults({});
    Out(DO_LADE, true);
    Wait(300);
    Out(DO_LADE, false);
    // Lade up after 150 ms, then the ingress device slides on in 100 ms.
    EXPECT_EQ(MsUntil([&] { return In(DI_LADE); }), 250);
    EXPECT_FALSE(In(DI_INGRESS));
    EXPECT_EQ(Ids(Place::Lade), std::vector<uint32_t>{2});
}

TEST_F(MachineTest, EmptyInputTubeStopsTheQueueAndARefillRestartsIt) {
    Make();
    EXPECT_EQ(m_->EmptyInputTube(), 19);  // device 1 has already left it for the queue
    FeedOne();
    EXPECT_EQ(MsUntil([&] { return In(DI_QUEUE); }, 3000), -1);
    m_->LoadInputTube(2);
    EXPECT_EQ(MsUntil([&] { return In(DI_QUEUE); }), 100);
    EXPECT_EQ(Ids(Place::Queue), std::vector<uint32_t>{21});
    UnloadToTransfer();  // device 1 makes room for device 21
    // At its home side the input cylinder lets no device down.
    Outs(B(DO_HOME), B(DO_INPUT));
    Wait(400);
    EXPECT_FALSE(In(DI_INPUT_SIDE));
    FeedOne();
    EXPECT_EQ(MsUntil([&] { return In(DI_QUEUE); }, 3000), -1);
    Outs(B(DO_INPUT), B(DO_HOME));
    EXPECT_EQ(MsUntil([&] { return In(DI_QUEUE); }), 400);
    EXPECT_EQ(Ids(Place::Queue), std::vector<uint32_t>{22});
}

// A bouncing input shows its new level, the old one, the new, the old and then the new
// for good, 1 ms each, whatever made it change.
TEST_F(MachineTest, BouncingInputsFlickerBeforeTheySettle) {
    struct Case {
        const char* what;
        int bit;
        std::function<void(MachineTest&)> before, cause;
        int delayMs;  // from the cause to the change
        bool becomesActive;
    } cases[] = {
        {"lade sensor", DI_LADE, [](MachineTest&) {}, [](MachineTest& t) { t.Out(DO_SLIDER, true); }, 200, true},
        {"RUN pressed", DI_RUN, [](MachineTest&) {},
         [](MachineTest& t) { t.m_->SetSwitch(Switch::Run, true); }, 0, true},
        {"EMER. released", DI_EMER, [](MachineTest& t) { t.m_->SetSwitch(Switch::Emergency, true); t.Wait(50); },
         [](MachineTest& t) { t.m_->SetSwitch(Switch::Emergency, false); }, 0, false},
        {"pass tube taken away", DI_PASS_TUBE, [](MachineTest&) {},
         [](MachineTest& t) { t.m_->SetTubePresent(Tube::Pass, false); }, 0, true},
    };
    for (const Case& c : cases) {
        Remake();
        Faults f;
        f.bounceMask = B(c.bit);
        m_->SetFaults(f);
        c.before(*this);
        c.cause(*this);
        if (c.delayMs > 0) {
            Wait(c.delayMs - 1);
            EXPECT_EQ(In(c.bit), !c.becomesActive) << c.what;
            Wait(1);
        }
        for (int k = 0; k <= 8; ++k) {
            const bool oldLevel = k == 1 || k == 3;
            EXPECT_EQ(In(c.bit), c.becomesActive != oldLevel) << c.what << " at +" << k << " ms";
            EXPECT_EQ((Snap().activeInputs >> c.bit) & 1u, c.becomesActive ? 1u : 0u) << c.what;
            Wait(1);
        }
    }
}

// Whatever the outputs, faults and hands do, every device the machine created is in
// exactly one place, the ledger says the same, and the sensors show what the places hold.
TEST_F(MachineTest, LedgerNeverLosesADevice) {
    MachineConfig cfg;
    cfg.inputDevices = 30;
    cfg.passCapacity = 4;
    cfg.failCapacity = 3;
    Make(cfg);
    std::minstd_rand rng(7);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int motionBits[] = {DO_INPUT, DO_HOME, DO_MARKER, DO_SLIDER, DO_LADE, DO_RELEASE,
                              DO_GRIPPER, DO_RTRANSFER, DO_LTRANSFER, DO_SBLOWER};
    int loaded = 30;
    bool visited[kPlaceCount] = {};
    for (int step = 0; step < 4000; ++step) {
        const int r = pick(100);
        if (r < 30) {  // a single output, at any moment
            const int bit = motionBits[pick(10)];
            Out(bit, !((outputs_ >> bit) & 1u));
        } else if (r < 55) {  // a whole move of the sequences
            switch (pick(4)) {
                case 0: FeedOne(); break;
                case 1: UnloadToTransfer(); break;
                case 2: ReleaseOne(); break;
                case 3: TransferTo(pick(2) != 0); break;
            }
        } else if (r < 85) {
            Wait(1 + pick(250));
        } else if (r < 92) {
            Faults f = m_->GetFaults();
            switch (pick(5)) {
                case 0: f.ladeStuckBlows = pick(4) - 1; break;
                case 1: f.egressJam = !f.egressJam; break;
                case 2: f.unseenFall = !f.unseenFall; break;
                case 3: f.transferStall = !f.transferStall; break;
                case 4: f.doubleFeed = !f.doubleFeed; break;
            }
            m_->SetFaults(f);
        } else if (r < 97) {
            const Tube t = pick(2) ? Tube::Pass : Tube::Fail;
            m_->SetTubePresent(t, pick(2) != 0);
        } else if (r < 98) {
            if (pick(4) == 0) m_->EmptyInputTube();
        } else {
            const int n = 1 + pick(5);
            m_->LoadInputTube(n);
            loaded += n;
        }

        const MachineSnapshot s = Snap();
        ASSERT_EQ(s.created, loaded);
        std::vector<int> seen(s.created + 1, 0);
        for (int p = 0; p < kPlaceCount; ++p)
            for (uint32_t id : s.devicesIn[p]) {
                ASSERT_GE(id, 1u);
                ASSERT_LE(id, static_cast<uint32_t>(s.created));
                ++seen[id];
                visited[p] = true;
                ASSERT_EQ(static_cast<int>(s.devices[id - 1].place), p) << "device " << id << " at step " << step;
            }
        for (int id = 1; id <= s.created; ++id) ASSERT_EQ(seen[id], 1) << "device " << id << " at step " << step;
        ASSERT_LE(s.Count(Place::PassTube), s.passCapacity);
        ASSERT_LE(s.Count(Place::FailTube), s.failCapacity);
        const auto on = [&s](int bit) { return ((s.activeInputs >> bit) & 1u) != 0; };
        ASSERT_EQ(on(DI_QUEUE), s.Count(Place::Queue) == 1);
        ASSERT_EQ(on(DI_INGRESS), s.Count(Place::Ingress) == 1);
        ASSERT_EQ(on(DI_LADE), s.Count(Place::Lade) == 1);
        ASSERT_EQ(on(DI_EGRESS), s.Count(Place::Egress) > 0);
        ASSERT_EQ(static_cast<uint16_t>(~s.activeInputs), s.rawInputs);  // nothing bounces here
    }
    // The walk must have taken devices everywhere, or it proves little.
    for (int p = 0; p < kPlaceCount; ++p) EXPECT_TRUE(visited[p]) << PlaceName(static_cast<Place>(p));
}
