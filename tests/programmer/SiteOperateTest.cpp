// CSite's commands as they reach a raw programmer socket through the real library, on
// the simulated clock.
#include "LinkFixture.h"
#include "platform/TimerService.h"

using namespace progtest;
using Lines = std::vector<std::string>;

namespace {

class SiteOperate : public LinkFixture {};

// Each expected value differs from what r held before the call (-1, 0, -1, 0, 1), so a call that
// failed to set r could not pass unnoticed.
TEST_F(SiteOperate, NothingIsSentWithoutAProgrammer) {
    int r = -1;
    OnUi([&] { r = site_->Operate(SITE_OP_PROGRAM); });
    EXPECT_EQ(r, 0);
    OnUi([&] { r = site_->CheckReady(); });
    EXPECT_EQ(r, -1);
    OnUi([&] { r = site_->LoadFile(ws_->Write("a.hex", ":00000001FF\n")); });
    EXPECT_EQ(r, 0);
    OnUi([&] { r = site_->CloseApplication(); });
    EXPECT_EQ(r, 1);
    // The refused Operate must not record its operation, or a later start would be compared with
    // one that never ran.
    EXPECT_EQ(site_->Operation(), SITE_OP_NONE);
}

TEST_F(SiteOperate, ChangedOperationIsStoppedFirstWithA250msWait) {
    ConnectClient();
    int r = 0;
    // OnUiTimed gives the simulated milliseconds the call took, so the wait between stop and
    // verify can be checked exactly.
    int64_t took = OnUiTimed([&] { r = site_->Operate(SITE_OP_VERIFY); });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(took, 250);
    EXPECT_EQ(Commands(), (Lines{"stop", "verify"}));

    // Commands() returns only the lines since its last call, so the single verify here shows that
    // no second stop went out.
    took = OnUiTimed([&] { r = site_->Operate(SITE_OP_VERIFY); });  // same code: no stop
    EXPECT_EQ(took, 0);
    EXPECT_EQ(Commands(), (Lines{"verify"}));

    took = OnUiTimed([&] { r = site_->Operate(SITE_OP_PROGRAM); });
    EXPECT_EQ(took, 250);
    EXPECT_EQ(Commands(), (Lines{"stop", "program"}));
    took = OnUiTimed([&] { r = site_->Operate(SITE_OP_ERASE); });
    EXPECT_EQ(Commands(), (Lines{"stop", "erase"}));
    EXPECT_EQ(site_->Operation(), SITE_OP_ERASE);

    // Code 3 differs from the recorded erase, so the stop still goes out before the code is
    // rejected. The call then returns 0 and leaves no operation recorded.
    took = OnUiTimed([&] { r = site_->Operate(3); });  // not an operation
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Commands(), (Lines{"stop"}));
    EXPECT_EQ(site_->Operation(), SITE_OP_NONE);
}

// CheckReady has three answers in these tests: -1 without a programmer, 0 while busy and 2 when
// ready.
TEST_F(SiteOperate, BusyRefusesAndLogs) {
    ConnectClient();
    // Without a recorded operation the programisbusy reply would be ignored, and Operate would not
    // be refused.
    RecordProgram();
    Reply({"programisbusy"});
    int r = -1;
    OnUi([&] { r = site_->Operate(SITE_OP_PROGRAM); });
    EXPECT_EQ(r, 0);
    OnUi([&] { r = site_->CheckReady(); });
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(host_.WaitLog("RMT > Busy.\r\n"));
    // A refused start sends nothing at all, not even the stop that goes ahead of a changed
    // operation.
    EXPECT_EQ(Commands(), Lines{});
    Reply({"opresult: oprGood"});
    OnUi([&] { r = site_->CheckReady(); });
    EXPECT_EQ(r, 2);
}

TEST_F(SiteOperate, StatusIsPolledEvery150msOnlyWhileBusy) {
    ConnectClient();
    RecordProgram();
    clock_->Advance(1500);
    EXPECT_EQ(Commands(), Lines{});  // not busy: no poll

    Reply({"programisbusy"});
    clock_->Advance(1500);
    // 1500 ms hold ten periods of 150 ms, and the poll due exactly at the end is included.
    EXPECT_EQ(Commands(), Lines(10, "status"));

    Reply({"opresult: oprGood"});
    clock_->Advance(1500);
    EXPECT_EQ(Commands(), Lines{});
}

// Nothing is polled while idle, so the poll's timer does not run either: an idle console
// wakes no thread 100 times a second for it.
TEST_F(SiteOperate, ThePollTimerRunsOnlyWhileAnOperationIsBusy) {
    // Other timers may exist already, so the test compares with this base and not with zero.
    const size_t base = platform::timers::Count();
    ConnectClient();
    RecordProgram();
    EXPECT_EQ(platform::timers::Count(), base);
    Reply({"programisbusy"});
    EXPECT_EQ(platform::timers::Count(), base + 1);
    Reply({"opresult: oprGood"});
    EXPECT_EQ(platform::timers::Count(), base);
    // The result ended the busy state but kept the operation recorded, so a second programisbusy
    // is accepted and the timer has to start again.
    Reply({"programisbusy"});
    EXPECT_EQ(platform::timers::Count(), base + 1);
    client_.Close();  // the programmer goes away mid-operation
    ASSERT_TRUE(WaitUntil([&] { return !lib_.ServerHasConnectedClient(); }));
    int r = -1;
    // The timer count is read after this call, which meets the lost connection and answers -1. The
    // test therefore does not require the timer to end at the moment of the disconnect.
    OnUi([&] { r = site_->CheckReady(); });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(platform::timers::Count(), base);
}

TEST_F(SiteOperate, ProgrammerGoneMidOperationDoesNotLeaveTheSiteBusy) {
    ConnectClient();
    RecordProgram();
    Reply({"programisbusy"});
    EXPECT_TRUE(site_->Busy());
    client_.Close();
    ASSERT_TRUE(WaitUntil([&] { return !lib_.ServerHasConnectedClient(); }));
    int r = -1;
    // This start fails because nobody is connected, yet it has to clear the busy state left by the
    // lost programmer. Otherwise every later start would be refused as busy.
    OnUi([&] { r = site_->Operate(SITE_OP_PROGRAM); });
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(site_->Busy());
    ConnectClient();  // the application is back: the next start goes out
    OnUi([&] { r = site_->Operate(SITE_OP_PROGRAM); });
    EXPECT_EQ(r, 1);
    // No stop comes first: the operation recorded before the loss is still the same one, so the
    // code has not changed.
    EXPECT_EQ(Commands(), (Lines{"program"}));
}

TEST_F(SiteOperate, ShowAndHideStopTheRunningOperationFirst) {
    ConnectClient();
    RecordProgram();
    Reply({"programisbusy"});
    int r = 0;
    int64_t took = OnUiTimed([&] { r = site_->RunCommand(PG_SHOW); });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(took, 150);
    // No result has arrived since the first command, so the site still counts as busy and hide
    // needs its own stop and its own 150 ms.
    took = OnUiTimed([&] { r = site_->RunCommand(PG_HIDE); });
    EXPECT_EQ(took, 150);
    // Polls of the busy programmer run meanwhile; the order of the rest is fixed.
    Lines got = Commands();
    // Each 150 ms wait is as long as one poll period, so status lines can fall between the
    // commands. They are removed because their place is not fixed.
    std::erase(got, std::string("status"));
    EXPECT_EQ(got, (Lines{"stop", "show", "stop", "hide"}));
}

// An unknown code still returns 1, so the return value alone does not show that something was
// done. The missing command, wait and process are what prove that it was ignored.
TEST_F(SiteOperate, RunCommandOfAnUnknownCodeDoesNothing) {
    ConnectClient();
    int r = 0;
    int64_t took = OnUiTimed([&] { r = site_->RunCommand(7); });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(took, 0);
    EXPECT_EQ(Commands(), Lines{});
    EXPECT_EQ(site_->LaunchedPid(), 0);
}

TEST_F(SiteOperate, LaunchWhileConnectedStartsNothing) {
    ConnectClient();
    int r = 0;
    OnUi([&] { r = site_->RunCommand(PG_OPEN); });
    // The 1 does not mean that a process was started; LaunchedPid staying 0 tells the two cases
    // apart.
    EXPECT_EQ(r, 1);
    EXPECT_EQ(site_->LaunchedPid(), 0);
    EXPECT_TRUE(host_.WaitLog("RMT > is already running!\r\n"));
}

TEST_F(SiteOperate, LaunchOfAMissingProgramFails) {
    // Starts at 1 so that the expected 0 can only come from Launch.
    int r = 1;
    OnUi([&] {
        site_->SetLaunchInfo(-1, (ws_->Dir() + "/no-such-programmer").c_str(), nullptr, &bar_);
        r = site_->Launch();
    });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(site_->LaunchedPid(), 0);
    EXPECT_TRUE(host_.Logs().empty());
}

TEST_F(SiteOperate, LaunchInfoDefaults) {
    ws_->Write("ZorvCons.ini", "[REMOTELIB]\r\nProgrammer=/opt/pg/pgsim\r\n");
    // The site number is the index plus one, so 1 gives 2 and -1 gives 0. A null path falls back
    // to the Programmer entry of the ini file, and null arguments to the default switch.
    OnUi([&] { site_->SetLaunchInfo(1, nullptr, nullptr, nullptr); });
    EXPECT_EQ(site_->SiteNumber(), 2);
    EXPECT_EQ(site_->ProgrammerPath(), "/opt/pg/pgsim");
    EXPECT_EQ(site_->StartArguments(), "/enableremote:autoanswer");
    // Emptying the file between the two calls shows that the entry is read again each time.
    // Without it the path becomes pgsim in the program folder.
    ws_->Write("ZorvCons.ini", "");
    OnUi([&] { site_->SetLaunchInfo(-1, nullptr, "--x", nullptr); });
    EXPECT_EQ(site_->SiteNumber(), 0);
    EXPECT_EQ(site_->ProgrammerPath(), programmer::ProgramFolder() + "/pgsim");
    EXPECT_EQ(site_->StartArguments(), "--x");
}

TEST_F(SiteOperate, LoadWhileBusySendsTwoStopsFirst) {
    ConnectClient();
    RecordProgram();
    Reply({"programisbusy"});
    // The first line must hold the project header, or LoadProject would return 0 and send no load
    // command.
    std::string prj = ws_->Write("a.eprj", "PG4UW SW configuration PRJ file\nDevice=X\n");
    int r = 0;
    int64_t took = OnUiTimed([&] { r = site_->LoadProject(prj); });
    EXPECT_EQ(r, 1);
    // Two stops at 150 ms each, the same wait that show and hide have after their single stop.
    EXPECT_EQ(took, 300);
    Lines got = Commands();
    std::erase(got, std::string("status"));
    EXPECT_EQ(got, (Lines{"stop", "stop", "loadproject " + prj}));
    EXPECT_EQ(site_->ProjectPath(), prj);
    EXPECT_TRUE(host_.WaitLog("RMT > Busy.\r\n"));
}

// The header has 31 characters and must lie, in exact case, within the first 49 characters of the
// first line. After 18 blanks it ends at 49 and passes; after 19 it ends at 50 and is refused.
TEST_F(SiteOperate, ProjectHeaderCheck) {
    ConnectClient();
    const std::string header = "PG4UW SW configuration PRJ file";
    struct {
        const char* name;
        std::string content;
        // Serves as the expected return value and also tells whether a loadproject command must go
        // out.
        int sent;
    } cases[] = {
        {"ok.eprj", header + "\r\nDevice=A\r\n", 1},
        {"inside.eprj", "xx " + header + " yy\n", 1},
        {"at18.eprj", std::string(18, ' ') + header + "\n", 1},     // ends at character 49
        {"at19.eprj", std::string(19, ' ') + header + "\n", 0},     // one too far
        {"late.eprj", std::string(60, '#') + header + "\n", 0},
        {"case.eprj", "PG4UW SW Configuration PRJ File\n", 0},
        {"second.eprj", "\n" + header + "\n", 0},
        {"empty.eprj", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = ws_->Write(c.name, c.content);
        int r = -1;
        OnUi([&] { r = site_->LoadProject(path); });
        EXPECT_EQ(r, c.sent);
        // Reading the commands in each turn also empties them, so a line sent for one file cannot
        // be counted for the next.
        EXPECT_EQ(Commands(), c.sent ? Lines{"loadproject " + path} : Lines{});
    }
    int r = -1;
    OnUi([&] { r = site_->LoadProject(ws_->Dir() + "/missing.eprj"); });
    EXPECT_EQ(r, 0);
}

TEST_F(SiteOperate, LoadFileSendsAnyReadableFileWithItsPathEncoded) {
    ConnectClient();
    // The name holds a line feed, a blank and a percent sign, and the content is no hex file.
    // LoadFile looks at neither: it only needs to be able to read the file.
    std::string odd = ws_->Write("two\nlines %.hex", "binary\x01");
    int r = -1;
    OnUi([&] { r = site_->LoadFile(odd); });
    EXPECT_EQ(r, 1);
    // The line feed inside the name cannot end the command line.
    EXPECT_EQ(Commands(), (Lines{"loadfile " + ws_->Dir() + "/two%0Alines %25.hex"}));
    // The site keeps the real path; the encoding is applied only to the line that is sent. The
    // percent sign has to be encoded too, or a name that really contains %0A would look like an
    // encoded line feed.
    EXPECT_EQ(site_->FilePath(), odd);
    OnUi([&] { r = site_->LoadFile(ws_->Dir() + "/nothing.hex"); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Commands(), Lines{});
}

// The loadresult line names no file, so the event takes the path of the latest load. Each reply
// must therefore arrive before the next load starts, as it does here.
TEST_F(SiteOperate, LoadResultCarriesTheMostRecentLoad) {
    ConnectClient();
    std::string prj = ws_->Write("p.eprj", "PG4UW SW configuration PRJ file\n");
    std::string hex = ws_->Write("d.hex", ":00000001FF\n");
    OnUi([&] { site_->LoadProject(prj); });
    Reply({"loadresult: frgood"});
    OnUi([&] { site_->LoadFile(hex); });
    Reply({"loadresult: frerror"});
    auto ev = host_.Events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].args.text1, prj);
    EXPECT_EQ(ev[0].args.number, 1u);
    EXPECT_EQ(ev[1].args.text1, hex);
    EXPECT_EQ(ev[1].args.number, 0u);
}

TEST_F(SiteOperate, SendPgCommandLogsTheCommand) {
    ConnectClient();
    OnUiTimed([&] {
        link_->SendPgCommand(PG_SHOW);
        link_->SendPgCommand(PG_HIDE);
        link_->SendPgCommand(PG_OPEN);
        link_->SendPgCommand(9);
    });
    Lines logs = host_.Logs();
    // Show and Hide log one line each, Open logs two because the refused launch reports first, and
    // code 9 logs none.
    EXPECT_EQ(logs, (Lines{"LOG > Pg4uw command 'Show'\r\n", "LOG > Pg4uw command 'Hide'\r\n",
                           "RMT > is already running!\r\n", "LOG > Pg4uw command 'Open'\r\n"}));
}

}  // namespace
