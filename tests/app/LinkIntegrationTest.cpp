// The console's logic with the real programmer link: the site client, the real
// remote-control library listening on a free loopback port and a real pgsim process that
// the console itself launches ("Exec pg4uw"). The external process runs in real time
// (bounded waits); the console's timers run on the simulated clock, which moves only when
// a test advances it. Every process a test starts is killed in TearDown.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "../RealWait.h"
#include "CycleTestSupport.h"
#include "programmer/RemoteLink.h"
#include "tests/programmer/LinkFixture.h"
#include "common/MessageData.h"

using namespace console;
using namespace cycletest;

namespace {

class Link : public CycleFixture {
protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);  // pgsim's window
        CycleFixture::SetUp();
        port = progtest::FreePort();
    }

    void TearDown() override {
        Kill();
        CycleFixture::TearDown();
    }

    // The console's start-up steps of the link: running settings, binding, client, link
    // set-up (with "Exec pg4uw" the programmer simulator is launched).
    // configuration and remote: more lines of [CONFIGURATION] and [REMOTELIB].
    void StartConsole(const std::string& pgsim, bool exec = true, const std::string& configuration = "",
                      const std::string& remote = "") {
        WriteIni("[REMOTELIB]\nLibrary=" ZORV_REMOTELB "\nProgrammer=" ZORV_PGSIM "\nADDRESS=127.0.0.1\nPORT=" +
                 std::to_string(port) + "\n" + remote + "[CONFIGURATION]\nINTERFACE=" + (exec ? "65536" : "0") +
                 "\n" + configuration + "[TIMES]\nPGM timeout=20\nProgramDefect=0\n[PGSIM]\n" + pgsim);
        logic->ReadRunningSettings();
        ASSERT_TRUE(logic->BindRemoteControl());
        logic->CreateProgrammerClient();
        logic->SetupProgrammerLink();
        pid = logic->Link().Site()->LaunchedPid();
    }

    // Handles the console's messages (the lines the library's thread sends) until pred
    // holds, in real time, at most ms.
    bool WaitReal(const std::function<bool()>& pred, int ms = 10000) {
        return testwait::WaitReal(pred, ms, [this] { queue->ProcessPending(); });
    }
    bool Connected() { return logic && logic->Link().Library().ServerHasConnectedClient() != 0; }
    bool HasLog(const std::string& text) const { return form.Find(text) >= 0; }
    // The programmer simulator has ended (reaped here or by the site client).
    bool Ended() {
        if (pid <= 0) return true;
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) {
            pid = 0;
            return true;
        }
        return false;
    }
    void Kill() {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        pid = 0;
        WaitReal([&] { return !Connected(); }, 5000);
    }
    bool PortAccepts() const {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    }

    int port = 0;
    pid_t pid = 0;
};

TEST_F(Link, AnInsertedDeviceIsProgrammedPassesAndIsCounted) {
    StartConsole("OpTime=200\nSteps=4\n");
    EXPECT_TRUE(logic->Link().ServerListening());
    EXPECT_EQ(CRemoteLink::Receiver(), logic.get());  // lines go to the console's window
    EXPECT_EQ(form.Count("LOG > Pg4uw command 'Open'\r\n"), 1);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(logic->LinkInUse());
    EXPECT_EQ(form.progressCaption, "Programming");
    EXPECT_EQ(form.progressMax, 100);
    logic->ShowLinkState();
    EXPECT_TRUE(form.leds[static_cast<int>(ConsoleForm::Led::Link)]);

    ASSERT_TRUE(WaitReal([&] { return HasLog("RMT > Programmer is connected.\r\n") && form.Field(IDC_DEVICE) == "KV24C16"; }))
        << form.LogText();

    logic->BeginRun();
    logic->SetZifState(ZIF_INSERTED);  // as the supply does after lading
    Tick();
    ASSERT_EQ(logic->GetZifState(), ZIF_PROGRAMMING);
    EXPECT_TRUE(logic->Cycle().Busy());
    ASSERT_TRUE(WaitReal([&] { return logic->GetZifState() == ZIF_PASS; })) << form.LogText();
    EXPECT_FALSE(logic->Cycle().Busy());
    EXPECT_EQ(logic->Day().pass, 1);
    EXPECT_EQ(logic->Day().fail, 0);
    EXPECT_EQ(form.Field(IDC_SUCCESS), "1");
    EXPECT_EQ(form.socket, PIC_CHIP_GREEN);
    EXPECT_TRUE(logic->CountsChanged());
    EXPECT_EQ(form.progress, 100);
    EXPECT_GE(form.progressSets, 8);  // program and verify phases, four reports each
    // The programmer's time is real time, outside the console's clock.
    EXPECT_TRUE(HasLog("ZIF > Programming... OK(0.00sec)\r\n\r\n")) << form.LogText();

    // The events stopped REMOTEINTERVAL_TIMER: time goes on without a restart.
    Tick(12);
    EXPECT_EQ(logic->GetZifState(), ZIF_PASS);
    EXPECT_EQ(form.Count("ZIF > Insertion.\r\n"), 1);
    EXPECT_EQ(logic->Cycle().RemoteRetries(), 0u);
    EXPECT_TRUE(line.alarms.empty());

    // The egress empties the socket; the next device passes too.
    logic->SetZifState(ZIF_EMPTY);
    logic->SetZifState(ZIF_INSERTED);
    Tick();
    ASSERT_TRUE(WaitReal([&] { return logic->GetZifState() == ZIF_PASS; })) << form.LogText();
    EXPECT_EQ(logic->Day().pass, 2);
    EXPECT_EQ(form.Field(IDC_SUCCESS), "2");
}

// A programmer that answers at once: its result reaches the console while the start is
// still on its way (the library hands the waiting lines over when the command goes out).
// The result counts once the socket shows programming; it is not lost to the time-out.
TEST_F(Link, AResultThatComesWhileTheStartIsOnItsWayIsTaken) {
    StartConsole("", false);
    progtest::RawClient client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.Admitted());
    ASSERT_TRUE(WaitReal([&] { return Connected(); }));
    logic->BeginRun();
    // The first device sets the operation code (a changed code stops the programmer first).
    logic->SetZifState(ZIF_INSERTED);
    Tick();
    ASSERT_EQ(logic->GetZifState(), ZIF_PROGRAMMING);
    client.Send("opresult: oprGood first\n");
    ASSERT_TRUE(WaitReal([&] { return logic->GetZifState() == ZIF_PASS; })) << form.LogText();
    logic->SetZifState(ZIF_EMPTY);

    // The next answer (another line: a repeated one is dropped) waits at the
    // user-interface thread before the next start goes out.
    client.Send("opresult: oprGood second\n");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!queue->SentPending().IsSet() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(queue->SentPending().IsSet());
    logic->SetZifState(ZIF_INSERTED);
    logic->Cycle().Supervise();  // the supervision's tick, without handling messages first
    EXPECT_EQ(logic->GetZifState(), ZIF_PASS) << form.LogText();
    EXPECT_FALSE(logic->Cycle().Busy());
    EXPECT_EQ(logic->Day().pass, 2);
    EXPECT_EQ(form.Count("ZIF > Insertion.\r\n"), 2);
    EXPECT_EQ(form.Count("ZIF > Programming... OK(0.00sec)\r\n\r\n"), 2);
}

TEST_F(Link, AFailingProgrammerCountsTheFailure) {
    StartConsole("OpTime=0\nFailFirst=1\n");
    ASSERT_TRUE(WaitReal([&] { return HasLog("RMT > Programmer is connected.\r\n"); })) << form.LogText();
    logic->BeginRun();
    logic->SetZifState(ZIF_INSERTED);
    Tick();
    ASSERT_TRUE(WaitReal([&] { return logic->GetZifState() == ZIF_FAIL; })) << form.LogText();
    EXPECT_EQ(logic->Day().fail, 1);
    EXPECT_EQ(form.Field(IDC_FAILURE), "1");
    EXPECT_EQ(form.socket, PIC_CHIP_RED);
}

TEST_F(Link, ASilentProgrammerEndsInTheRemoteCommunicationAlarm) {
    StartConsole("Silent=1\n");
    ASSERT_TRUE(WaitReal([&] { return Connected(); })) << form.LogText();
    logic->BeginRun();
    logic->SetZifState(ZIF_INSERTED);
    ASSERT_TRUE(clock->AdvanceUntil([&] { return !line.alarms.empty(); }, 20000, 250)) << form.LogText();
    EXPECT_EQ(line.alarms, std::vector<int>{21});
    const int alarm = form.Find("ALM > Remote communication failure!\r\n");
    ASSERT_GE(alarm, 0);
    EXPECT_EQ(form.log[alarm].kind, LOG_ALARM);
    EXPECT_EQ(form.Count("ZIF > Insertion.\r\n"), 5);  // the start and four restarts
    EXPECT_EQ(logic->Day().pass + logic->Day().fail, 0);
    EXPECT_TRUE(Connected());
}

TEST_F(Link, LoadResultDeviceAndChecksumReachTheConsole) {
    StartConsole("OpTime=0\n");
    ASSERT_TRUE(WaitReal([&] { return HasLog("RMT > Programmer is connected.\r\n"); })) << form.LogText();
    logic->WorkFiles().loading = 1;  // a load request of the supply is out
    ASSERT_EQ(logic->Link().LoadProject(ZORV_SAMPLES "/demo-a.eprj"), 1);
    ASSERT_TRUE(WaitReal([&] { return form.Field(IDC_CHECKSUM) == "38FF"; })) << form.LogText();
    EXPECT_TRUE(HasLog("LOG > demo-a.eprj... SUCCES.\r\n")) << form.LogText();
    EXPECT_EQ(line.loadResults, std::vector<bool>{true});
    EXPECT_EQ(logic->WorkFiles().loading, 0);
    EXPECT_EQ(form.Field(IDC_DEVICE), "KV24C16");
    EXPECT_EQ(form.bks[IDC_CHECKSUM], kWhite);
}

TEST_F(Link, ProgrammerCommandsLogTheirNames) {
    StartConsole("OpTime=0\n");
    ASSERT_TRUE(WaitReal([&] { return HasLog("RMT > Programmer is connected.\r\n"); })) << form.LogText();
    form.log.clear();
    logic->OnCommand(ID_SHOW_PG);
    logic->OnCommand(ID_HIDE_PG);
    logic->OnCommand(ID_CONNECT_PG);  // already running: nothing is started
    EXPECT_EQ(logic->Link().Site()->LaunchedPid(), pid);
    const std::vector<std::string> expected = {"LOG > Pg4uw command 'Show'\r\n", "LOG > Pg4uw command 'Hide'\r\n",
                                               "RMT > is already running!\r\n", "LOG > Pg4uw command 'Open'\r\n"};
    std::vector<std::string> got;
    for (const auto& e : form.log) got.push_back(e.text);
    EXPECT_EQ(got, expected);

    // Disconnect closes the programmer application.
    logic->OnCommand(ID_DISCONNECT_PG);
    EXPECT_TRUE(HasLog("LOG > Pg4uw command 'Close'\r\n"));
    EXPECT_TRUE(WaitReal([&] { return !Connected() && Ended(); }));
}

TEST_F(Link, RepeatedLinesReachTheClientOnce) {
    StartConsole("", false);
    EXPECT_EQ(pid, 0);  // no "Exec pg4uw": nothing launched
    const char line1[] = "  infoline: first report  ";
    const char line2[] = "infoline: first report";  // the same once trimmed
    for (const char* l : {line1, line2, line1})
        queue->Send(logic.get(), msg::RemoteLine(std::strlen(l), l));
    EXPECT_EQ(form.Count("RMT >  first report\r\n"), 1) << form.LogText();
}

TEST_F(Link, AConfiguredSerialPortThatCannotOpenLeavesTheProgrammerUnlinked) {
    StartConsole("", true, "PORT=3\n", "TOGETHER=1\n");
    EXPECT_EQ(logic->Running().port, 3);
    EXPECT_FALSE(logic->LinkInUse());
    EXPECT_FALSE(logic->Link().ServerListening());
    EXPECT_EQ(pid, 0);
    EXPECT_FALSE(PortAccepts());
    logic->ShowLinkState();
    EXPECT_FALSE(form.leds[static_cast<int>(ConsoleForm::Led::Link)]);
}

TEST_F(Link, TheConsoleClosesTheProgrammerThenTheServerAtTheEnd) {
    StartConsole("OpTime=0\n");
    ASSERT_TRUE(WaitReal([&] { return HasLog("RMT > Programmer is connected.\r\n"); })) << form.LogText();
    ASSERT_TRUE(PortAccepts());
    logic.reset();  // the console's destruction: client, server, library
    EXPECT_TRUE(progtest::WaitUntil([&] { return Ended(); }, 10000));
    EXPECT_FALSE(PortAccepts());
}

}  // namespace
