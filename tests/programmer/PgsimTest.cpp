// The programmer simulator as a real process, launched by CSite and driven through the
// real library over loopback.
#include <map>
#include <sstream>

#include "LinkFixture.h"

using namespace progtest;

namespace {

// The tests compare two views of one exchange: what the console's side saw, through site_, host_
// and lib_, and what pgsim counted itself in its counts file.
class Pgsim : public LinkFixture {
protected:
    // Starts pgsim through CSite::Launch; it finds the console through the workspace's INI.
    void LaunchPgsim(const std::string& options, bool answers = true) {
        // Set before the launch, as WaitCount polls this path as soon as pgsim is started.
        counts_ = ws_->Dir() + "/counts.txt";
        std::string args = "/enableremote:autoanswer --headless --counts " + counts_ + " " + options;
        int r = 0;
        OnUi([&] {
            site_->SetLaunchInfo(-1, ZORV_PGSIM, args.c_str(), &bar_);
            r = site_->RunCommand(PG_OPEN);
        });
        ASSERT_EQ(r, 1);
        ASSERT_GT(site_->LaunchedPid(), 0);
        // A silent or stuck pgsim gives none of the replies awaited below, so only the connection
        // is waited for, from both ends: pgsim has counted it and the library reports a client.
        if (!answers) {
            ASSERT_TRUE(WaitCount("connects", 1));
            ASSERT_TRUE(WaitUntil([&] { return lib_.ServerHasConnectedClient() != 0; }));
            return;
        }
        ASSERT_TRUE(host_.WaitLog("RMT > Programmer is connected.\r\n"));
        ASSERT_TRUE(host_.WaitEvent(SiteEvent::CurrentDevice));
    }
    // Reads the file anew on each call. A line such as "program=3" becomes an entry, a line
    // without '=' is skipped, and a file that does not exist yet gives an empty map.
    std::map<std::string, int> Counts() const {
        std::map<std::string, int> m;
        std::ifstream f(counts_);
        std::string line;
        while (std::getline(f, line)) {
            std::size_t eq = line.find('=');
            if (eq != std::string::npos) m[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
        }
        return m;
    }
    // A missing key reads as 0, so a file not yet written just means waiting longer. The test is
    // "at least n", because a count may pass n between two polls.
    bool WaitCount(const std::string& key, int n) {
        return WaitUntil([&] { return Counts()[key] >= n; });
    }
    // One operation to its result event; returns the success argument.
    int RunOperation(uint8_t code) {
        // Counted before the start, so that the wait below is for a new result and not an earlier
        // one. In a third run before is 2 and the wait is for event 3.
        std::size_t before = host_.Count(SiteEvent::OperationResult);
        int r = 0;
        OnUiTimed([&] { r = site_->Operate(code); });
        EXPECT_EQ(r, 1);
        EXPECT_TRUE(host_.WaitEvent(SiteEvent::OperationResult, before + 1));
        auto ev = host_.Events();
        // Searches from the newest event back, as older runs left results too. If none came, the
        // -1 returned below matches neither failure (0) nor success (1).
        for (auto it = ev.rbegin(); it != ev.rend(); ++it)
            if (it->code == SiteEvent::OperationResult) return static_cast<int>(it->args.number);
        return -1;
    }
    std::string counts_;
};

TEST_F(Pgsim, ProgramRoundTripWithProgress) {
    LaunchPgsim("--op-time 200 --steps 4");
    EXPECT_EQ(site_->Device(), "KV24C16");
    EXPECT_EQ(RunOperation(SITE_OP_PROGRAM), 1);
    EXPECT_EQ(host_.Count(SiteEvent::Busy), 1u);
    EXPECT_FALSE(site_->Busy());
    EXPECT_EQ(site_->Progress(), 100);
    EXPECT_EQ(bar_.pos.load(), 100);
    EXPECT_GE(bar_.sets.load(), 8);  // program and verify phases, four reports each
    auto c = Counts();
    EXPECT_EQ(c["program"], 1);
    EXPECT_EQ(c["stop"], 1);  // the first start of a new operation stops first
}

TEST_F(Pgsim, FailTheFirstTwo) {
    LaunchPgsim("--op-time 0 --fail-first 2");
    EXPECT_EQ(RunOperation(SITE_OP_VERIFY), 0);
    EXPECT_EQ(RunOperation(SITE_OP_VERIFY), 0);
    EXPECT_EQ(RunOperation(SITE_OP_VERIFY), 1);
    // The result comes over the connection and the counts through a file, so the third result may
    // be seen before its count is. Once good is 1, the other counts can be read.
    ASSERT_TRUE(WaitCount("good", 1));
    auto c = Counts();
    EXPECT_EQ(c["verify"], 3);
    EXPECT_EQ(c["fail"], 2);
}

TEST_F(Pgsim, HardwareErrorsAndFailuresFollowTheRatios) {
    LaunchPgsim("--op-time 0 --hw-error-ratio 1");
    EXPECT_EQ(RunOperation(SITE_OP_ERASE), 0);
    // The success argument is 0 for a plain failure too, so only the result code shows that this
    // was a hardware error.
    EXPECT_EQ(site_->Result(), SITE_RESULT_HWERROR);
}

TEST_F(Pgsim, SilentProgrammerIsCountedOnEveryRetry) {
    LaunchPgsim("--op-time 0 --silent", false);
    // No answer comes to any of the three starts, yet each must send its own command: pgsim has to
    // count three, and the console must not make up a result.
    for (int i = 0; i < 3; ++i) OnUiTimed([&] { site_->Operate(SITE_OP_PROGRAM); });
    ASSERT_TRUE(WaitCount("program", 3));
    EXPECT_EQ(host_.Count(SiteEvent::OperationResult), 0u);
}

TEST_F(Pgsim, StuckBusyProgrammerIsPolled) {
    LaunchPgsim("--busy --op-time 100");
    OnUiTimed([&] { site_->Operate(SITE_OP_PROGRAM); });
    ASSERT_TRUE(host_.WaitEvent(SiteEvent::Busy));
    // Moves the test's clock instead of sleeping. At least ten status requests must have reached
    // pgsim by the end of the wait below.
    clock_->Advance(1500);
    EXPECT_TRUE(WaitCount("status", 10));
    // A stop ends it without a result word: busy clears, no result event.
    OnUiTimed([&] { site_->StopOperation(0); });
    ASSERT_TRUE(WaitCount("stopped", 1));
    ASSERT_TRUE(WaitUntil([&] { return !site_->Busy(); }));
    EXPECT_EQ(host_.Count(SiteEvent::OperationResult), 0u);
}

TEST_F(Pgsim, LoadSampleProjectsAndData) {
    LaunchPgsim("--op-time 0");
    int r = 0;
    OnUi([&] { r = site_->LoadProject(ZORV_SAMPLES "/demo-a.eprj"); });
    ASSERT_EQ(r, 1);
    ASSERT_TRUE(host_.WaitEvent(SiteEvent::Checksum));
    EXPECT_EQ(site_->LoadResultCode(), SITE_LOAD_LOADED);
    EXPECT_EQ(site_->Checksum(), 0x38FFu);
    EXPECT_EQ(site_->Manufacturer(), "Kolvar");

    OnUi([&] { r = site_->LoadProject(ZORV_SAMPLES "/demo-c.eprj"); });
    ASSERT_TRUE(host_.WaitEvent(SiteEvent::Serialization));
    EXPECT_EQ(site_->SerializationMode(), "Incremental");
    EXPECT_EQ(site_->SerializationData(), "00001000");
    EXPECT_EQ(RunOperation(SITE_OP_PROGRAM), 1);
    // Events are counted from the start of the test: the first came with the project, the second
    // follows the programming, which moved the serial number from 00001000 to 00001001.
    ASSERT_TRUE(host_.WaitEvent(SiteEvent::Serialization, 2));
    EXPECT_EQ(site_->SerializationData(), "00001001");

    OnUi([&] { r = site_->LoadFile(ZORV_SAMPLES "/kv24c16-b.hex"); });
    // The third checksum event: each of the two projects brought one before this file.
    ASSERT_TRUE(host_.WaitEvent(SiteEvent::Checksum, 3));
    EXPECT_EQ(site_->Checksum(), 0x3A00u);
    auto ev = host_.Events();
    int loads = 0;
    for (auto& e : ev)
        if (e.code == SiteEvent::LoadResult) {
            // Both projects and the data file must each report exactly one load, with 1 for
            // success.
            ++loads;
            EXPECT_EQ(e.args.number, 1u);
        }
    EXPECT_EQ(loads, 3);
}

TEST_F(Pgsim, SimulatorRefusesProjectsWithoutHeader) {
    LaunchPgsim("--op-time 0");
    std::string bad = ws_->Write("bad.eprj", "just data\n");
    lib_.SEND_CMD_LoadProject(bad.c_str());  // past the site's own check
    ASSERT_TRUE(host_.WaitEvent(SiteEvent::LoadResult));
    EXPECT_EQ(site_->LoadResultCode(), SITE_LOAD_FAILED);
    EXPECT_TRUE(host_.WaitLog("RMT >  load refused: not a project file (no header): " + bad + "\r\n"));
}

TEST_F(Pgsim, ShowHideAndClose) {
    LaunchPgsim("--op-time 0");
    OnUiTimed([&] { site_->RunCommand(PG_HIDE); });
    ASSERT_TRUE(WaitCount("hide", 1));
    EXPECT_EQ(Counts()["visible"], 0);
    OnUiTimed([&] { site_->RunCommand(PG_SHOW); });
    ASSERT_TRUE(WaitCount("show", 1));
    EXPECT_EQ(Counts()["visible"], 1);

    // Kept before the close, since the process is still to be waited for afterwards, whatever the
    // site does with its own copy.
    pid_t pid = site_->LaunchedPid();
    int r = 0;
    int64_t took = OnUiTimed([&] { r = site_->RunCommand(PG_CLOSE); }, 20000,
                             [&] { return !lib_.ServerHasConnectedClient(); });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(took, 100);
    int status = 0;
    // WNOHANG makes each poll return at once, with 0 while pgsim still runs. ECHILD also counts as
    // ended: the child has then been reaped elsewhere in this process.
    ASSERT_TRUE(WaitUntil([&] {
        pid_t w = ::waitpid(pid, &status, WNOHANG);
        return w == pid || (w < 0 && errno == ECHILD);
    }));
    EXPECT_EQ(Counts()["close"], 1);
}

TEST_F(Pgsim, CloseGivesUpAfterSixteenSeconds) {
    LaunchPgsim("--op-time 0 --ignore-close");
    int r = 1;
    // The limit of 20000 lies beyond the expected 16000, so it is CloseApplication that gives up
    // first. Its 0 means not closed, and the client is still connected afterwards.
    int64_t took = OnUiTimed([&] { r = site_->CloseApplication(); }, 20000);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(took, 16000);
    EXPECT_TRUE(lib_.ServerHasConnectedClient());
}

TEST_F(Pgsim, SlowConnectAndCommandLinePort) {
    // The command line wins over the INI file: a wrong INI port, the right one given.
    ws_->Write("ZorvCons.ini", "[REMOTELIB]\r\nADDRESS=127.0.0.1\r\nPORT=1\r\n");
    // With port 1 pgsim would not reach the console, and the waits inside LaunchPgsim would fail.
    // The delay also makes those waits outlast a late connection.
    LaunchPgsim("--connect-delay 300 --port " + std::to_string(port_));
    EXPECT_EQ(Counts()["connects"], 1);
}

}  // namespace
