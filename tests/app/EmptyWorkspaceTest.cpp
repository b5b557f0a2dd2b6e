// The first start on an empty workspace (an installed console started from its desktop
// entry before anyone provisioned it): a box says how to make the records database and the
// process ends as a failed start with one line saying the same; no empty database is left.
// A workspace that cannot be entered is shown in a box too.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "app/CZorvConsApp.h"
#include "platform/QtUiAdapter.h"
#include "widgets/MessageBox.h"

namespace fs = std::filesystem;

namespace {

// Named by the test (the death test's child runs the test again from its start).
fs::path Workspace() {
    if (!std::getenv("ZORV_EMPTY_WS"))
        setenv("ZORV_EMPTY_WS", (fs::temp_directory_path() / ("zempty-ws-" + std::to_string(getpid()))).c_str(), 1);
    return std::getenv("ZORV_EMPTY_WS");
}

// The console built as main() builds it, in the empty workspace. Runs in the child process
// of the death test; the box is answered as an operator would.
[[noreturn]] void StartInEmptyWorkspace() {
    const fs::path ws = Workspace();
    fs::create_directories(ws / "run");
    fs::permissions(ws / "run", fs::perms::owner_all);
    fs::current_path(ws);
    setenv("XDG_RUNTIME_DIR", (ws / "run").c_str(), 1);  // an instance guard of its own
    static int argc = 3;
    static char arg0[] = "app_cycle_tests";
    static char arg1[] = "-platform";
    static char arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    if (!qApp) new QApplication(argc, argv);
    platform::UiQueue queue;
    platform::QtUiAdapter adapter(queue);
    ui::SetAnswerHook([](const std::string& text, const std::string& caption) {
        std::fprintf(stderr, "[box %s: %s]\n", caption.c_str(), text.c_str());
        return ui::Answer::Ok;
    });
    CZorvConsApp app;
    app.InitInstance();
    std::fprintf(stderr, "the console went on\n");
    std::_Exit(3);
}

TEST(EmptyWorkspace, TheFirstStartSaysHowToProvisionTheDatabaseAndEndsAsAFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string ws = Workspace().string();
    EXPECT_EXIT(StartInEmptyWorkspace(), ::testing::ExitedWithCode(1),
                "^\\[box No records database: The workspace " + ws +
                    " has no records database \\(DB/ZorvCons.db\\)\\.\n\nMake it once in the workspace with\n\n"
                    "    cd " + ws + "\n    zorv-provision --admin-id ID --admin-name NAME\n\n"
                    "\\(it asks for the administrator's password\\), then start the console again\\.\\]\n"
                    "zorvcons: no records database DB/ZorvCons.db in the workspace " + ws +
                    ": make it with zorv-provision \\(see zorv-provision --help\\)\n$");
    EXPECT_FALSE(fs::exists(Workspace() / "DB" / "ZorvCons.db"));
    std::error_code ec;
    fs::remove_all(Workspace(), ec);
}

[[noreturn]] void StartInAMissingFolder() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ui::SetAnswerHook([](const std::string& text, const std::string& caption) {
        std::fprintf(stderr, "[box %s: %s]\n", caption.c_str(), text.c_str());
        return ui::Answer::Ok;
    });
    static char arg0[] = "zorvcons";
    static char arg1[] = "--workspace";
    static char arg2[] = "/nonexistent/zorv-workspace";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    std::_Exit(CZorvConsApp::Main(3, argv));
}

TEST(EmptyWorkspace, AWorkspaceThatCannotBeEnteredIsShownInABox) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartInAMissingFolder(), ::testing::ExitedWithCode(1),
                "zorvcons: cannot enter workspace /nonexistent/zorv-workspace: No such file or directory\n"
                ".*\\[box ZorvCons: Cannot enter the workspace /nonexistent/zorv-workspace: No such file or "
                "directory\\.\n\nThe operator's account must be in the group zorv \\(adduser NAME zorv, then log "
                "in again\\) and the folder must exist\\.\\]\n$");
}

}  // namespace
