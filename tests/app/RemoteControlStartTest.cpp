// The console's construction with the programmer link: a remote-control library that
// cannot be loaded ends the process with code 1 after its box and one line naming it; a bound one gives the
// console its programmer client and link LED. The real form runs offscreen.
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "ConsoleFixture.h"
#include "app/console/ConsoleLink.h"
#include "app/CZorvConsApp.h"
#include "platform/QtUiAdapter.h"
#include "programmer/RemoteLink.h"
#include "widgets/CLed.h"
#include "widgets/MessageBox.h"

namespace fs = std::filesystem;

namespace {

// The console built as main() builds it, with a library path that leads nowhere; the box
// is answered as an operator would. Runs in the child process of the death test.
[[noreturn]] void StartWithoutLibrary() {
    const fs::path ws = fs::temp_directory_path() / ("zremote-start-" + std::to_string(getpid()));
    fs::create_directories(ws);
    fs::current_path(ws);
    std::ofstream(ws / "ZorvCons.ini", std::ios::binary) << "[REMOTELIB]\r\nLibrary=/nonexistent/libremotelb.so\r\n";
    static int argc = 3;
    static char arg0[] = "app_cycle_tests";
    static char arg1[] = "-platform";
    static char arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    if (!qApp) new QApplication(argc, argv);
    platform::UiQueue queue;
    platform::QtUiAdapter adapter(queue);
    ui::SetAnswerHook([ws](const std::string& text, const std::string& caption) {
        std::fprintf(stderr, "[box %s: %s]\n", caption.c_str(), text.c_str());
        std::error_code ec;
        fs::remove_all(ws, ec);  // the process ends here
        return ui::Answer::Ok;
    });
    CZorvConsApp app;
    app.InitInstance();
    std::fprintf(stderr, "the console went on\n");
    std::_Exit(3);
}

// The real end of the process is what the test watches.
TEST(RemoteControlStart, AMissingLibraryShowsItsBoxAndEndsAsAFailureNamingTheLibrary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartWithoutLibrary(), ::testing::ExitedWithCode(1),
                "\\[box error: Load remote control error!\\]\n"
                "zorvcons: cannot load the remote-control library /nonexistent/libremotelb.so: "
                "/nonexistent/libremotelb.so: cannot open shared object file: No such file or directory\n$");
}

TEST_F(ConsoleTest, TheBoundLibraryGivesTheConsoleItsClientAndLitLinkLed) {
    // The library beside the program; a free loopback port keeps the test off port 23.
    Start("[REMOTELIB]\nADDRESS=127.0.0.1\nPORT=0\n");
    ConsoleLogic& logic = view->Logic();
    EXPECT_TRUE(logic.Link().Library().IsBound());
    EXPECT_TRUE(logic.Link().HasClient());
    EXPECT_TRUE(logic.LinkInUse());
    EXPECT_EQ(CRemoteLink::Receiver(), &logic);
    auto* led = Ctl<CLed>(console::IDC_LINK_LED);
    EXPECT_EQ(led->State(), CLed::LED_ON);
    // Exit leaves the programmer application visible: the Show command is logged.
    ui::SetAnswerHook([](const std::string&, const std::string& caption) {
        return caption == "EXIT" ? ui::Answer::Ok : ui::Answer::Cancel;
    });
    view->OnExit();
    Pump();
    EXPECT_NE(LogText().find("LOG > Pg4uw command 'Show'"), std::string::npos) << LogText();
}

}  // namespace
