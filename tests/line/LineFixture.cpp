/*
 * Builds and runs a line controller for one test, on a simulated clock, with its own folder and
 * settings path. SetUp installs the clock before the UI thread starts, and Create wires the
 * recording player, simulated driver and script sequencers into the controller. Calls to the
 * controller go through the UI thread; those that need time to pass are posted while the test
 * thread advances the clock.
 */
#include "LineFixture.h"

#include <unistd.h>

namespace linetest {
namespace {

// What the posted calls are queued for: a call still queued when it goes is dropped.
class CallTarget : public platform::MessageTarget {
public:
    intptr_t OnMessage(const platform::Message&) override { return 0; }
};

}  // namespace

void LineFixture::SetUp() {
    clock = &platform::SimClock::Install();
    ui = std::make_unique<platform::PlainUiThread>();
    dir = std::filesystem::temp_directory_path() /
          ("zorv-line-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    settings::SetProfilePath((dir / "ZorvCons.ini").string());
    settings::TimingSettings t;
    t.Buzzer = 3;
    host.SetTimings(t);
}

void LineFixture::TearDown() {
    // The controller goes first because its destruction is run on the UI thread, which must still
    // exist then.
    DestroyLiner();
    ui.reset();
    platform::SimClock::Uninstall();
    std::filesystem::remove_all(dir);
}

void LineFixture::Create() {
    auto p = std::make_unique<CRecordingPlayer>();
    // Taken before the move, since the controller owns the player and driver afterwards.
    player = p.get();
    auto d = std::make_unique<drivers::CSimIoDriver>(devices);
    driver = d.get();
    liner = std::make_unique<CLiner>(host, std::move(d), std::move(p));
    liner->SetProgramFolder(dir.string());
    liner->SetSequencerFactories(
        [this] {
            auto s = std::make_unique<ScriptSupply>();
            // Without a setup function the sequencer has no steps.
            if (setupSupply) setupSupply(*s);
            supply = s.get();
            return s;
        },
        [this] {
            auto e = std::make_unique<ScriptEgest>();
            if (setupEgress) setupEgress(*e);
            egress = e.get();
            return e;
        });
}

void LineFixture::OnUiTimed(const std::function<void()>& fn, int64_t maxMs) {
    std::atomic<bool> done{false};
    CallTarget target;
    ui->Queue().PostCall(&target, [&] {
        fn();
        done = true;
    });
    // The posted call refers to locals of this function, so it waits here until done is set or
    // maxMs runs out.
    ASSERT_TRUE(clock->AdvanceUntil([&] { return done.load(); }, maxMs)) << "UI call did not return";
}

int LineFixture::Open() {
    int rc = -1;
    OnUiTimed([&] { rc = liner->Open(); });
    return rc;
}

void LineFixture::StartUp() {
    Create();
    ASSERT_EQ(Open(), 1);
    int rc = 0;
    OnUi([&] { rc = liner->StartTask(); });
    ASSERT_EQ(rc, 1);
    ASSERT_TRUE(AdvanceUntil([&] { return host.Count(msg::WMU_LINER_READY) == 1; }, 3000));
}

void LineFixture::DestroyLiner() {
    if (!liner) return;
    OnUi([&] { liner.reset(); });
    // These pointed into objects the controller owned.
    supply = nullptr;
    egress = nullptr;
}

void LineFixture::Press(int bit, int64_t ms) {
    card.SetInputActive(bit, true);
    Advance(ms);
    card.SetInputActive(bit, false);
}

}  // namespace linetest
