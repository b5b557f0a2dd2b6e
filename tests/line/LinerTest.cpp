// The line controller on the simulated clock and card, with a recording console.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "../RecordedInputs.h"
#include "LineFixture.h"
#include "platform/Thread.h"
#include "platform/Trace.h"

using namespace linetest;
using testsupport::RecordedAt;

namespace {

std::mutex g_traceLock;
std::string g_traces;
void CollectTrace(const std::string& t) { g_traces += t; }  // called under the channel's lock

// Output levels of the card over time, from its write hook.
class OutputLog {
public:
    explicit OutputLog(drivers::SimCard& card) : card_(card) {
        writes_.emplace_back(platform::NowMs(), card.GetOutputs());  // the levels to start from
        card.SetOutputHook([this](const drivers::SimCard::PortWrite& w) {
            std::lock_guard<std::mutex> lk(m_);
            writes_.emplace_back(platform::NowMs(), w.outputs);
        });
    }
    ~OutputLog() { card_.SetOutputHook(nullptr); }
    // Every change of the bit after `from`: (time, new level).
    std::vector<std::pair<uint32_t, bool>> Changes(int bit, uint32_t from = 0) {
        std::lock_guard<std::mutex> lk(m_);
        std::vector<std::pair<uint32_t, bool>> out;
        bool level = false;
        bool known = false;
        for (auto& [t, o] : writes_) {
            const bool l = (o >> bit) & 1;
            if (t >= from && known && l != level) out.emplace_back(t, l);
            level = l;
            known = true;
        }
        return out;
    }

private:
    drivers::SimCard& card_;
    std::mutex m_;
    std::vector<std::pair<uint32_t, uint16_t>> writes_;
};

}  // namespace

class LinerTest : public LineFixture {
protected:
    int StartOrPause() {
        int rc = -1;
        OnUi([&] { rc = liner->StartOrPause(); });
        return rc;
    }
    void WriteVoiceMap() {
        std::ofstream(dir / "map.ini") << "voice_001=queue.wav\r\nvoice_018=overflow.wav\r\nvoice_023=end.wav\r\n";
    }
    // The lamp messages the console got: lamp bits * 16 + blink bits, in order.
    std::vector<int> Lamps() {
        std::vector<int> v;
        for (auto& m : host.Messages())
            if (m.id == msg::WMU_TOWER_LAMP) v.push_back(static_cast<int>(m.w * 16 + m.l));
        return v;
    }
};

TEST_F(LinerTest, StartUpRestStateThenReadyOneSecondLater) {
    Create();
    const uint32_t t0 = Now();
    ASSERT_EQ(Open(), 1);
    EXPECT_GE(Now() - t0, 1600u);  // sixteen outputs, 100 ms apart
    EXPECT_EQ(card.GetOutputs(), 1u << DO_VFON);
    const std::string log = host.LogText();
    const std::string restState = "LOG > Initial I/O." + std::string(16, '.') + " OK\r\n";
    EXPECT_EQ(log.rfind("LOG > Search built-in card.\r\n" + restState + "LOG > start timer.\r\n"
                        "LOG > supplier allocate with ", 0), 0u) << log;
    EXPECT_NE(log.find("LOG > egester allocate with "), std::string::npos);
    EXPECT_EQ(host.LogLines()[2], std::make_pair(std::string("."), LOG_NOTIFY));

    int rc = 0;
    OnUi([&] { rc = liner->StartTask(); });
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(liner->TimerResolution(), 1u);
    const uint32_t t1 = Now();
    ASSERT_TRUE(AdvanceUntil([&] { return host.Count(msg::WMU_LINER_READY) == 1; }, 3000));
    // five ticks of 200 ms, then Initialize with its 500 ms wait
    EXPECT_GE(Now() - t1, 1300u);
    EXPECT_LE(Now() - t1, 1550u);
    EXPECT_EQ(liner->GetState(), LINE_READY);
    EXPECT_EQ(host.zif.load(), ZIF_EMPTY);
    EXPECT_EQ(card.GetOutputs(), (1u << DO_VFON) | (1u << DO_LAMP1) | (1u << DO_LAMP2));
    EXPECT_EQ(Lamps(), std::vector<int>{3 * 16 + 0});
    // Besides the tube presence watch's first report of both tubes, the lamps and the ready.
    auto msgs = host.Messages();
    std::erase_if(msgs, [](const auto& m) { return m.id == msg::WMU_TUBE_CHANGED; });
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].id, msg::WMU_TOWER_LAMP);
    EXPECT_EQ(msgs[1].id, msg::WMU_LINER_READY);
    const std::string all = host.LogText();
    EXPECT_NE(all.find("LOG > task inferface open at "), std::string::npos);
    // One line says which priority the scan thread got.
    const std::size_t scan = all.find("LOG > scan thread: ");
    ASSERT_NE(scan, std::string::npos) << all;
    EXPECT_EQ(all.find("LOG > scan thread: ", scan + 1), std::string::npos) << all;
    const std::string line = all.substr(scan, all.find("\r\n", scan) + 2 - scan);
    const std::string want = std::to_string(platform::Thread::HighPriorityValue());
    rlimit rt{};
    getrlimit(RLIMIT_RTPRIO, &rt);
    const bool mayRealTime = geteuid() == 0 || rt.rlim_cur == RLIM_INFINITY ||
                             rt.rlim_cur >= static_cast<rlim_t>(platform::Thread::HighPriorityValue());
    EXPECT_EQ(line, mayRealTime ? "LOG > scan thread: real-time priority " + want + " (SCHED_FIFO)\r\n"
                                : "LOG > scan thread: normal priority, real-time priority " + want +
                                      " refused (Operation not permitted)\r\n");
    EXPECT_NE(all.find("LOG > Zorvex v1.2 - 2008/02/20\r\nLOG > Initialize. just wait...OK\r\n"), std::string::npos)
        << all;
}

TEST_F(LinerTest, WithoutACardOpenFailsAndNothingIsWritten) {
    devices.clear();
    Create();
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(host.LogText(), "LOG > Search built-in card.\r\nERR > Not found I/O card\r\n");
    int rc = 0;
    OnUi([&] { rc = liner->StartTask(); });
    EXPECT_EQ(rc, 1);  // the threads still start
    // The next line starts on a line of its own.
    EXPECT_EQ(host.LogText().rfind("LOG > Search built-in card.\r\nERR > Not found I/O card\r\nLOG > task ", 0), 0u)
        << host.LogText();
    EXPECT_FALSE(liner->CardOpen());
    Advance(2000);
    EXPECT_EQ(host.Count(msg::WMU_LINER_READY), 0);
    EXPECT_EQ(card.WriteCount(), 0u);
}

TEST_F(LinerTest, BouncesNeverReachTheImage) {
    StartUp();
    for (int len = 1; len <= 4; ++len) {
        card.SetInputActive(DI_LADE, true);
        for (int i = 0; i < len; ++i) {
            Advance(1);
            ASSERT_EQ(liner->GetInput(DI_LADE), 0);
        }
        card.SetInputActive(DI_LADE, false);
        for (int i = 0; i < 10; ++i) {
            Advance(1);
            ASSERT_EQ(liner->GetInput(DI_LADE), 0);
        }
    }
    card.SetInputActive(DI_LADE, true);
    Advance(6);
    EXPECT_EQ(liner->GetInput(DI_LADE), 1);
    EXPECT_EQ(liner->GetInputByte(0), 1u << DI_LADE);
}

TEST_F(LinerTest, ShortRunPressDoesNothingAndLongHoldStartsOnce) {
    StartUp();
    Press(DI_RUN, 15);
    Advance(100);
    EXPECT_EQ(host.Count(msg::WM_COMMAND, msg::IDC_START), 0);
    Press(DI_RUN, 10000);
    Advance(100);
    EXPECT_EQ(host.Count(msg::WM_COMMAND, msg::IDC_START), 1);
    Press(DI_RUN, 40);
    Advance(100);
    EXPECT_EQ(host.Count(msg::WM_COMMAND, msg::IDC_START), 2);
}

TEST_F(LinerTest, RunSwitchStartsAndPausesThroughTheConsole) {
    // The console answers the Start command the way its Start button does.
    host.onMessage = [this](const CRecordingHost::Msg& m) {
        if (m.id == msg::WM_COMMAND && m.w == msg::IDC_START) liner->StartOrPause();
    };
    setupSupply = [](ScriptSupply& s) { LoopSteps(s); };
    StartUp();
    Press(DI_RUN, 100);
    Advance(50);
    EXPECT_EQ(liner->GetState(), LINE_RUN);
    Press(DI_RUN, 100);
    Advance(50);
    EXPECT_EQ(liner->GetState(), LINE_STOP);
    EXPECT_EQ(host.Count(msg::WM_COMMAND, msg::IDC_START), 2);
}

TEST_F(LinerTest, EmergencySwitchClicksTheButtonAndItsReleaseUnchecksIt) {
    StartUp();
    host.ClearRecords();
    Press(DI_EMER, 500);
    Advance(100);
    auto msgs = host.Messages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].to, "emergency");
    EXPECT_EQ(msgs[0].id, msg::BM_CLICK);
    EXPECT_EQ(msgs[1].to, "emergency");
    EXPECT_EQ(msgs[1].id, msg::BM_SETCHECK);
    EXPECT_EQ(msgs[1].w, msg::BST_UNCHECKED);
    EXPECT_GE(msgs[1].atMs - msgs[0].atMs, 500u);
}

TEST_F(LinerTest, InputHomeSwitchPostsItsCommand) {
    StartUp();
    Press(DI_INPUT_HOME, 30);
    Advance(50);
    EXPECT_EQ(host.Count(msg::WM_COMMAND, msg::IDC_INPUT_HOME), 1);
    EXPECT_EQ(host.Count(msg::WM_COMMAND, msg::IDC_START), 0);
}

TEST_F(LinerTest, TheScanGoesOnWhileTheConsoleAsksItsPilotQuestion) {
    // The console answers the RUN switch's Start as its Start button does; the pilot
    // question stays open (the UI thread waits in it) until the test answers it.
    platform::Event answered;
    host.onMessage = [this](const CRecordingHost::Msg& m) {
        if (m.to == "console" && m.id == msg::WM_COMMAND && m.w == msg::IDC_START) liner->StartOrPause();
    };
    host.whileAsking = [&answered] { platform::WaitOne(answered); };
    host.pilotAnswer = true;
    host.options = OPT_PILOT;  // queue and ingress empty: Start asks
    StartUp();
    OutputLog outs(card);
    host.ClearRecords();

    card.SetInputActive(DI_RUN, true);
    Advance(50);
    ASSERT_EQ(host.pilotAsked.load(), 1);
    // While the question is open the scan takes every change at its tick.
    const uint32_t runReleased = Now();
    card.SetInputActive(DI_RUN, false);
    Advance(50);
    const uint32_t runAgain = Now();
    Press(DI_RUN, 100);  // let go: the console still answers the first Start
    Advance(50);
    const uint32_t emer = Now();
    card.SetInputActive(DI_EMER, true);
    Advance(30);
    EXPECT_EQ(liner->GetInput(DI_EMER), 1) << "the scan stood still while the console asked";
    // The flight recorder has every change at the next tick: no gap.
    const std::vector<line::IoSample> w = liner->Recorder().Window(Now());
    EXPECT_EQ(RecordedAt(w, DI_RUN, false, runReleased), runReleased + 1);
    EXPECT_EQ(RecordedAt(w, DI_RUN, true, runAgain), runAgain + 1);
    EXPECT_EQ(RecordedAt(w, DI_RUN, false, runAgain + 100), runAgain + 101);
    EXPECT_EQ(RecordedAt(w, DI_EMER, true, emer), emer + 1);
    EXPECT_EQ(liner->GetState(), LINE_READY);

    // Yes, with EMER. held since: nothing starts, and the refusal beeps once.
    const uint32_t answer = Now();
    answered.Set();
    Advance(10);
    EXPECT_EQ(liner->GetState(), LINE_READY);
    EXPECT_EQ(liner->GetFlags() & (LF_RUNNING | LF_PILOT), 0u);
    EXPECT_EQ(host.LogText(),
              "ALM > pressed emergency switch.\r\npress run switch after release emergency switch at left side.\r\n");
    const auto buzz = outs.Changes(DO_BUZZER, answer);
    ASSERT_FALSE(buzz.empty());
    EXPECT_TRUE(buzz[0].second);
    EXPECT_EQ(host.Count(msg::WM_COMMAND, msg::IDC_START), 1);
    EXPECT_EQ(host.Count(msg::BM_CLICK, UINTPTR_MAX, "emergency"), 1);
    EXPECT_EQ(host.pilotAsked.load(), 1);
}

TEST_F(LinerTest, AnAlarmStopOfASequenceDoesNotWaitForTheConsole) {
    // The supply vibrates through a long push; the egress stops the line with an alarm
    // meanwhile, while the console is busy with something else.
    setupSupply = [](ScriptSupply& s) {
        s.steps[1] = [](auto& q) {
            q.Liner().SetOutput(DO_VIBRATOR, true);
            q.PushDelay(5000, 2, 0, 0);
        };
        s.steps[2] = [](auto& q) {
            q.Liner().SetOutput(DO_VIBRATOR, false);
            q.SetStep(0);
        };
    };
    setupEgress = [](ScriptEgest& e) {
        e.steps[1] = [](auto& q) { q.PushDelay(100, 2, 0, 0); };
        e.steps[2] = [](auto& q) {
            q.Liner().StopWithAlarm(9);
            q.SetStep(0);
        };
    };
    constexpr uint32_t kBusy = msg::WM_USER + 0x7E0;
    platform::Event free;
    host.onMessage = [&free](const CRecordingHost::Msg& m) {
        if (m.id == kBusy) platform::WaitOne(free);
    };
    StartUp();
    EXPECT_EQ(StartOrPause(), 1);
    Advance(10);
    ASSERT_TRUE(Out(DO_VIBRATOR));
    host.ClearRecords();
    ui->Queue().Post(host.MessageTarget(), kBusy);  // the console is busy from now on
    Advance(150);
    EXPECT_EQ(liner->GetState(), LINE_STOP);
    EXPECT_TRUE(liner->GetFlags() & LF_STOPPED);
    EXPECT_FALSE(Out(DO_VIBRATOR)) << "the alarm stop waited for the console";
    EXPECT_TRUE(Lamps().empty());
    free.Set();
    Advance(10);
    EXPECT_EQ(Lamps(), std::vector<int>{2 * 16 + 2});  // shown once the console is free
}

TEST_F(LinerTest, StartPauseAndResume) {
    setupSupply = [](ScriptSupply& s) { LoopSteps(s); };
    setupEgress = [](ScriptEgest& e) { LoopSteps(e); };
    StartUp();
    OutputLog outs(card);
    host.ClearRecords();

    EXPECT_EQ(StartOrPause(), 1);
    EXPECT_EQ(liner->GetState(), LINE_RUN);
    EXPECT_TRUE(liner->GetFlags() & LF_RUNNING);
    EXPECT_EQ(Lamps(), std::vector<int>{1 * 16 + 0});
    Advance(300);
    EXPECT_NE(supply->IsBusy(), 0);
    EXPECT_NE(egress->IsBusy(), 0);

    const uint32_t tPause = Now();
    EXPECT_EQ(StartOrPause(), 1);  // busy: pause
    EXPECT_EQ(liner->GetState(), LINE_STOP);
    EXPECT_TRUE(liner->GetFlags() & LF_STOPPED);
    EXPECT_EQ(Lamps().back(), 1 * 16 + 1);  // lamp 1 blinking
    EXPECT_TRUE(Out(DO_BUZZER));
    Advance(10);
    EXPECT_EQ(supply->IsBusy(), 0);  // the stop was taken in the delay
    EXPECT_EQ(egress->IsBusy(), 0);
    const int before = supply->VisitsOf(2);
    Advance(3000);
    EXPECT_EQ(supply->VisitsOf(2), before);
    const auto buzz = outs.Changes(DO_BUZZER, tPause + 1);
    ASSERT_EQ(buzz.size(), 1u);  // one beep: on at the pause, off at the next pacing toggle
    EXPECT_FALSE(buzz[0].second);
    EXPECT_LE(buzz[0].first - tPause, 600u);
    const auto lamp1 = outs.Changes(DO_LAMP1, tPause + 1);
    ASSERT_GE(lamp1.size(), 4u);
    for (size_t i = 1; i < lamp1.size(); ++i) EXPECT_EQ(lamp1[i].first - lamp1[i - 1].first, 600u);

    const uint32_t tResume = Now();
    EXPECT_EQ(StartOrPause(), 1);  // idle again: the run resumes
    EXPECT_EQ(liner->GetState(), LINE_RUN);
    EXPECT_FALSE(liner->GetFlags() & LF_STOPPED);
    Advance(5);
    // the stopped delay counts as finished: step 2 follows at once
    EXPECT_EQ(supply->VisitsOf(2), before + 1);
    EXPECT_EQ(supply->LastVisit(2), tResume);
    EXPECT_EQ(Lamps().back(), 1 * 16 + 0);
    EXPECT_FALSE(Out(DO_BUZZER));
}

TEST_F(LinerTest, EndOfRunWhenBothSequencersAreDone) {
    struct Case {
        uint32_t options;
        size_t played;
    } cases[] = {{OPT_VOICE, 1}, {0, 0}};
    WriteVoiceMap();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        StartUp();
        host.options = c.options;
        EXPECT_EQ(StartOrPause(), 1);  // script sequencers without steps go idle at once
        Advance(10);
        host.ClearRecords();
        const int rests = supply->restCount.load();
        OnUi([&] { liner->SetFlags(LF_SUPPLY_DONE, true); });
        EXPECT_EQ(host.Count(msg::WMU_RUN_ENDED), 0);
        EXPECT_EQ(liner->GetState(), LINE_RUN);
        OnUi([&] { liner->SetFlags(LF_EGEST_DONE, true); });
        Advance(10);
        auto msgs = host.Messages();
        ASSERT_EQ(msgs.size(), 2u);
        EXPECT_EQ(msgs[0].id, msg::WMU_TOWER_LAMP);
        EXPECT_EQ(msgs[0].w, 3u);
        EXPECT_EQ(msgs[1].id, msg::WMU_RUN_ENDED);
        EXPECT_TRUE(Out(DO_LAMP1));
        EXPECT_TRUE(Out(DO_LAMP2));
        EXPECT_EQ(liner->GetState(), LINE_READY);
        EXPECT_EQ(liner->GetFlags() & (LF_RUNNING | LF_STOPPED | LF_SUPPLY_DONE | LF_EGEST_DONE), 0u);
        EXPECT_EQ(host.LogText(), "LOG > close..\r\n");
        EXPECT_EQ(supply->restCount.load(), rests + 1);
        const auto played = player->Played();
        ASSERT_EQ(played.size(), c.played);
        if (c.played) {
            EXPECT_EQ(played[0], (dir / "end.wav").string());
        }
        DestroyLiner();
        host.ClearRecords();
    }
}

TEST_F(LinerTest, AlarmBuzzesThreeTimesAndBlinksLampTwoUntilStart) {
    StartUp();
    OutputLog outs(card);
    OnUi([&] { liner->DistributeTimings(); });
    const uint32_t t0 = Now();
    OnUi([&] { liner->StopWithAlarm(18); });
    EXPECT_EQ(liner->GetState(), LINE_STOP);
    EXPECT_EQ(Lamps().back(), 2 * 16 + 2);
    Advance(5000);
    const auto buzz = outs.Changes(DO_BUZZER, t0);
    ASSERT_EQ(buzz.size(), 6u);  // on, then off/on/off/on/off
    EXPECT_TRUE(buzz[0].second);
    EXPECT_LE(buzz[1].first - buzz[0].first, 600u);  // the first beep ends at the next toggle
    for (size_t i = 2; i < buzz.size(); ++i) EXPECT_EQ(buzz[i].first - buzz[i - 1].first, 600u) << i;
    const auto lamp2 = outs.Changes(DO_LAMP2, t0 + 1);
    ASSERT_GE(lamp2.size(), 7u);
    for (size_t i = 1; i < lamp2.size(); ++i) EXPECT_EQ(lamp2[i].first - lamp2[i - 1].first, 600u);
    EXPECT_TRUE(outs.Changes(DO_VIBRATOR, t0).empty());
    EXPECT_TRUE(player->Played().empty());  // no option "Voice"

    const uint32_t t1 = Now();
    EXPECT_EQ(StartOrPause(), 1);
    Advance(3000);
    EXPECT_EQ(outs.Changes(DO_LAMP2, t1 + 1).size(), 0u);
    EXPECT_FALSE(Out(DO_LAMP2));
    EXPECT_TRUE(Out(DO_LAMP1));
}

TEST_F(LinerTest, LinerResetReinitialisesOneSecondLater) {
    setupSupply = [](ScriptSupply& s) { LoopSteps(s); };
    setupEgress = [](ScriptEgest& e) { LoopSteps(e); };
    StartUp();
    EXPECT_EQ(StartOrPause(), 1);
    Advance(250);
    const uint32_t t0 = Now();
    ui->Queue().Post(liner->Window(), msg::WMU_LINER_RESET);
    ASSERT_TRUE(AdvanceUntil([&] { return host.Count(msg::WMU_LINER_READY) == 2; }, 3000));
    EXPECT_GE(Now() - t0, 800u + 500u);
    EXPECT_LE(Now() - t0, 1000u + 500u + 10u);
    EXPECT_EQ(liner->GetState(), LINE_READY);
    EXPECT_EQ(liner->GetFlags() & LF_RUNNING, 0u);
    // Both sequences were inside a 1 s delay; they reset when it ends instead of going on.
    ASSERT_TRUE(AdvanceUntil([&] { return supply->IsBusy() == 0 && egress->IsBusy() == 0; }, 1100));
    const int visits = supply->VisitsOf(1);
    Advance(3000);
    EXPECT_EQ(supply->VisitsOf(1), visits);
    EXPECT_GE(supply->restCount.load(), 2);
    EXPECT_EQ(supply->ResumeStep(), 1);
}

TEST_F(LinerTest, StartRefusals) {
    StartUp();
    host.ClearRecords();
    OnUi([&] { liner->SetFlags(LF_DIALOG, true); });
    EXPECT_EQ(StartOrPause(), 0);
    EXPECT_EQ(liner->GetState(), LINE_READY);
    OnUi([&] { liner->SetFlags(LF_DIALOG, false); });

    card.SetInputActive(DI_EMER, true);
    Advance(10);
    EXPECT_EQ(StartOrPause(), 0);
    EXPECT_EQ(host.LogText(),
              "ALM > pressed emergency switch.\r\npress run switch after release emergency switch at left side.\r\n");
    EXPECT_EQ(host.LogLines()[0].second, LOG_ALARM);
    EXPECT_TRUE(Out(DO_BUZZER));
    card.SetInputActive(DI_EMER, false);
    Advance(1000);
    EXPECT_FALSE(Out(DO_BUZZER));  // one beep

    host.ClearRecords();
    host.emergencyChecked = true;
    EXPECT_EQ(StartOrPause(), 0);
    EXPECT_EQ(host.LogText(),
              "ALM > pressed emergency switch.\r\npress run switch after release emergency switch at control screen.\r\n");
    EXPECT_EQ(liner->GetState(), LINE_READY);
}

TEST_F(LinerTest, PilotQuestionOnAnEmptyQueue) {
    StartUp();
    host.options = OPT_PILOT;
    host.pilotAnswer = false;
    EXPECT_EQ(StartOrPause(), 0);
    EXPECT_EQ(host.pilotAsked.load(), 1);
    EXPECT_EQ(liner->GetState(), LINE_READY);
    EXPECT_FALSE(liner->GetFlags() & LF_PILOT);

    host.pilotAnswer = true;
    EXPECT_EQ(StartOrPause(), 1);
    EXPECT_EQ(host.pilotAsked.load(), 2);
    EXPECT_TRUE(liner->GetFlags() & LF_PILOT);
    EXPECT_EQ(liner->GetState(), LINE_RUN);
    EXPECT_NE(host.LogText().find("LOG > Run Pilot mode...\r\n"), std::string::npos);

    // The pilot run ends; the next run, with a device at the queue, is a real one.
    Advance(10);
    OnUi([&] {
        liner->SetFlags(LF_SUPPLY_DONE, true);
        liner->SetFlags(LF_EGEST_DONE, true);
    });
    EXPECT_FALSE(liner->GetFlags() & LF_PILOT);
    card.SetInputActive(DI_QUEUE, true);
    Advance(10);
    EXPECT_EQ(StartOrPause(), 1);
    EXPECT_EQ(host.pilotAsked.load(), 2);
    EXPECT_FALSE(liner->GetFlags() & LF_PILOT);

    // A device at the queue: no question.
    DestroyLiner();
    host.ClearRecords();
    StartUp();
    card.SetInputActive(DI_QUEUE, true);
    Advance(10);
    EXPECT_EQ(StartOrPause(), 1);
    EXPECT_EQ(host.pilotAsked.load(), 2);
    EXPECT_FALSE(liner->GetFlags() & LF_PILOT);
}

TEST_F(LinerTest, InterruptedEgressResumesAloneInsteadOfThePilotQuestion) {
    // The egress sequence stops at step 1 leaving resume step 5 (as an alarm while
    // unloading does); the supply sequence has no steps.
    setupEgress = [](ScriptEgest& e) {
        e.steps[1] = [](auto& q) {
            q.SetResumeStep(5);
            q.SetStep(0);
        };
        e.steps[5] = [](auto& q) { q.SetStep(0); };
    };
    StartUp();
    EXPECT_EQ(StartOrPause(), 1);
    Advance(10);
    EXPECT_EQ(egress->ResumeStep(), 5);
    OnUi([&] { liner->SetFlags(LF_RUNNING, false); });
    host.options = OPT_PILOT;
    EXPECT_EQ(StartOrPause(), 1);
    Advance(10);
    EXPECT_EQ(host.pilotAsked.load(), 0);
    EXPECT_EQ(egress->VisitsOf(5), 1);
}

TEST_F(LinerTest, StartCopiesOptionsAndKeepsEndButtonsOnlyWhenResuming) {
    setupSupply = [](ScriptSupply& s) { LoopSteps(s); };
    StartUp();
    host.options = OPT_VOICE | OPT_EXEC_PG4UW | OPT_REMOTE_LINK | OPT_MAKING;
    host.cycleEndChecked = true;
    EXPECT_EQ(StartOrPause(), 1);
    // a fresh run starts without Cycle End; only the line options are copied
    EXPECT_EQ(liner->GetFlags(), LF_RUNNING | OPT_VOICE | OPT_MAKING);
    Advance(10);
    EXPECT_EQ(StartOrPause(), 1);  // pause
    Advance(10);
    host.options = OPT_SKIP_BLOWER;
    EXPECT_EQ(StartOrPause(), 1);  // resume
    EXPECT_EQ(liner->GetFlags(), LF_RUNNING | LF_CYCLE_END | OPT_SKIP_BLOWER);
}

// A sequence that stops the line (or is stopped) inside a step that does not look at its
// stop event: its step stays busy until the test lets it end. The real supply stops the
// line with an alarm and only then leaves its alarm step; it waits for the console's
// answer to a project load without looking at a stop.
class LinerHeldStepTest : public LinerTest {
protected:
    void TearDown() override {
        hold.Set();  // a failed case must not leave the worker waiting at the shutdown
        LinerTest::TearDown();
    }
    platform::Event hold;
};

TEST_F(LinerHeldStepTest, StartRunsAStoppedLineAgainWhileASequenceIsStillEndingItsStep) {
    enum class Stop { AlarmOfTheSequence, Emergency };
    for (const Stop how : {Stop::AlarmOfTheSequence, Stop::Emergency}) {
        SCOPED_TRACE(how == Stop::Emergency ? "emergency" : "alarm of the sequence");
        hold.Reset();
        setupSupply = [this, how](ScriptSupply& s) {
            s.steps[1] = [](auto& q) { q.PushDelay(100, 2, 0, 0); };
            s.steps[2] = [this, how](auto& q) {
                if (how == Stop::AlarmOfTheSequence) q.Liner().StopWithAlarm(1);
                platform::WaitOne(hold);
                q.SetResumeStep(3);
                q.SetStep(0);
            };
            s.steps[3] = [](auto& q) { q.SetStep(0); };
        };
        StartUp();
        EXPECT_EQ(StartOrPause(), 1);
        ASSERT_TRUE(AdvanceUntil([&] { return supply->VisitsOf(2) == 1; }, 1000));
        if (how == Stop::Emergency) OnUi([&] { liner->UserEmergency(); });
        ASSERT_TRUE(AdvanceUntil([&] { return (liner->GetState() & (LINE_STOP | LINE_EMERGENCY)) != 0; }, 1000));
        ASSERT_NE(supply->IsBusy(), 0);  // the stop has not reached the sequence yet

        // The operator sees the stopped machine and presses Start: it runs again, it is
        // not taken for a pause of the stopped machine.
        EXPECT_EQ(StartOrPause(), 1);
        EXPECT_EQ(liner->GetState(), LINE_RUN);
        EXPECT_FALSE(liner->GetFlags() & LF_STOPPED);
        EXPECT_EQ(Lamps().back(), 1 * 16 + 0);  // lamp 1 on, nothing blinks

        // The sequence ends its step, takes its stop and then the run: it resumes.
        hold.Set();
        EXPECT_TRUE(AdvanceUntil([&] { return supply->VisitsOf(3) == 1; }, 1000)) << "the Start was lost";
        EXPECT_EQ(liner->GetState(), LINE_RUN);
        DestroyLiner();
        host.ClearRecords();
    }
}

TEST_F(LinerTest, UserEmergencyOnlyWhileBusy) {
    setupSupply = [](ScriptSupply& s) { LoopSteps(s); };
    StartUp();
    host.ClearRecords();
    OnUi([&] { liner->UserEmergency(); });
    EXPECT_EQ(liner->GetState(), LINE_READY);
    EXPECT_EQ(host.LogText(), "");

    EXPECT_EQ(StartOrPause(), 1);
    Advance(10);
    OnUi([&] { liner->UserEmergency(); });
    EXPECT_EQ(liner->GetState(), LINE_EMERGENCY);
    EXPECT_TRUE(liner->GetFlags() & LF_STOPPED);
    EXPECT_EQ(Lamps().back(), 2 * 16 + 2);
    EXPECT_NE(host.LogText().find("ALM > user Emergency switch.\r\nrelease emergency switch and press run switch.\r\n"),
              std::string::npos);
    Advance(10);
    EXPECT_EQ(supply->IsBusy(), 0);
}

TEST_F(LinerTest, QueueAlarmAndItsEnd) {
    WriteVoiceMap();
    setupSupply = [](ScriptSupply& s) { LoopSteps(s); };
    StartUp();
    host.options = OPT_VOICE;
    EXPECT_EQ(StartOrPause(), 1);
    OutputLog outs(card);
    host.ClearRecords();
    const uint32_t t0 = Now();
    OnUi([&] { liner->QueueEmptyAlarm(); });
    EXPECT_EQ(host.LogText(), "ALM > Not found device at queue-sensor.\r\n");
    EXPECT_TRUE(Out(DO_LAMP2));
    EXPECT_TRUE(Out(DO_BUZZER));
    EXPECT_EQ(liner->GetState(), LINE_RUN);  // the sequencers go on
    Advance(3000);
    // lamp 2 was switched on directly; the lamp byte toggles from "off", so the first
    // toggle leaves it on and the blinking shows from the second
    EXPECT_GE(outs.Changes(DO_LAMP2, t0 + 1).size(), 3u);
    ASSERT_EQ(player->Played().size(), 1u);
    EXPECT_EQ(player->Played()[0], (dir / "queue.wav").string());

    OnUi([&] { liner->ClearQueueAlarm(); });
    const uint32_t t1 = Now();
    Advance(2000);
    EXPECT_FALSE(Out(DO_LAMP2));
    EXPECT_FALSE(Out(DO_BUZZER));
    EXPECT_TRUE(outs.Changes(DO_LAMP2, t1 + 1).empty());
}

TEST_F(LinerTest, ClearQueueAlarmOutsideARunChangesNothing) {
    StartUp();
    OnUi([&] { liner->QueueEmptyAlarm(); });
    OnUi([&] { liner->ClearQueueAlarm(); });
    EXPECT_TRUE(Out(DO_LAMP2));
    EXPECT_TRUE(Out(DO_BUZZER));
}

TEST_F(LinerTest, ToggleInputHome) {
    StartUp();
    auto toggle = [&] { OnUi([&] { liner->ToggleInputHome(); }); };
    toggle();
    EXPECT_TRUE(Out(DO_INPUT));
    EXPECT_FALSE(Out(DO_HOME));
    toggle();  // DO_INPUT reads back on
    EXPECT_FALSE(Out(DO_INPUT));
    EXPECT_TRUE(Out(DO_HOME));
    card.SetInputActive(DI_INPUT_SIDE, true);  // the cylinder still stands at the input side
    Advance(10);
    toggle();
    EXPECT_FALSE(Out(DO_INPUT));
    EXPECT_TRUE(Out(DO_HOME));
    card.SetInputActive(DI_INPUT_SIDE, false);
    Advance(10);
    toggle();
    EXPECT_TRUE(Out(DO_INPUT));
    EXPECT_FALSE(Out(DO_HOME));
}

TEST_F(LinerTest, InletsFireOnlyOnChangedTicks) {
    StartUp();
    platform::Event ev;
    const int e = liner->SetInlet(DI_LADE, 1, &ev);
    EXPECT_EQ(e, 1);
    card.SetInputActive(DI_LADE, true);
    Advance(4);
    EXPECT_FALSE(ev.IsSet());
    Advance(2);
    EXPECT_TRUE(ev.IsSet());
    EXPECT_EQ(liner->SetInlet(DI_QUEUE, 0, &ev), 1);  // the fired entry is free again

    // The awaited state is there already: the watch waits for a change.
    platform::Event lade;
    liner->SetInlet(DI_LADE, 1, &lade);
    Advance(50);
    EXPECT_FALSE(lade.IsSet());
    liner->KillInlet(1);
    liner->KillInlet(2);
}

TEST_F(LinerTest, ForwardersPassArgumentsAndResults) {
    StartUp();
    liner->RequestProjectLoad();
    liner->ReportDeviceOverflow();
    liner->SetZifState(ZIF_INSERTED);
    EXPECT_EQ(host.projectLoads.load(), 1);
    EXPECT_EQ(host.overflows.load(), 1);
    EXPECT_EQ(liner->GetZifState(), ZIF_INSERTED);
    host.zif = ZIF_PASS;
    EXPECT_EQ(liner->GetZifState(), ZIF_PASS);
}

TEST_F(LinerTest, ShutDownSwitchesOutputsOffAndStopsEveryThread) {
    setupSupply = [](ScriptSupply& s) { LoopSteps(s); };
    setupEgress = [](ScriptEgest& e) { LoopSteps(e); };
    StartUp();
    EXPECT_EQ(StartOrPause(), 1);
    Advance(100);
    platform::TraceSetHook(CollectTrace);
    OnUi([&] { liner->DestroyWindow(); });
    EXPECT_EQ(card.GetOutputs(), 0);
    const uint64_t writes = card.WriteCount();
    Advance(1000);  // PACE_TIMER no longer runs
    DestroyLiner();
    platform::TraceSetHook(nullptr);
    EXPECT_EQ(card.WriteCount(), writes);
    std::lock_guard<std::mutex> lk(g_traceLock);
    EXPECT_NE(g_traces.find("==== CLiner : Destroy windows ====\r\n"), std::string::npos);
    EXPECT_NE(g_traces.find("____ LINER : Shutdown ____\r\n"), std::string::npos);
    EXPECT_NE(g_traces.find("____ EGEST : Shutdown(delay) ____\r\n"), std::string::npos);
    g_traces.clear();
}
