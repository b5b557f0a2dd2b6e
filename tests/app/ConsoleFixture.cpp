#include "ConsoleFixture.h"

#include <QTextEdit>
#include <atomic>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "widgets/MessageBox.h"

namespace fs = std::filesystem;

QApplication& ConsoleTestApp() {
    if (!qApp) {
        // A 1280 x 1024 screen: the frame gets the width it has on the bench PC.
        static const std::string config = [] {
            const fs::path p = fs::temp_directory_path() / ("zconsole-screen-" + std::to_string(getpid()) + ".json");
            std::ofstream(p) << R"({"screens":[{"name":"bench","x":0,"y":0,"width":1280,"height":1024,)"
                             << R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
            return p.string();
        }();
        static std::string platform = "offscreen:configfile=" + config;
        static int argc = 3;
        static char arg0[] = "app_tests";
        static char arg1[] = "-platform";
        static char* argv[] = {arg0, arg1, platform.data(), nullptr};
        new QApplication(argc, argv);
    }
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

void ConsoleTest::SetUp() {
    ConsoleTestApp();
    dir = fs::temp_directory_path() /
          ("zconsole-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "ws");
    fs::create_directories(dir / "run");
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    oldCwd = fs::current_path();
    fs::current_path(dir / "ws");
    SetEndProcessHook([](int code) {
        ADD_FAILURE() << "the console ended the process with code " << code;
        std::abort();
    });
    ui::SetAnswerHook([](const std::string& text, const std::string& caption) {
        ADD_FAILURE() << "unexpected message box " << caption << ": " << text;
        return ui::Answer::Cancel;
    });
    clock = &platform::SimClock::Install();
    queue = std::make_unique<platform::UiQueue>();
    adapter = std::make_unique<platform::QtUiAdapter>(*queue);
}

void ConsoleTest::TearDown() {
    if (view) {
        view->Logic().SetLineStatus(nullptr);
        view->OnDestroyWindow();
    }
    Pump();
    delete frame;  // the view with it
    frame = nullptr;
    view = nullptr;
    app.reset();
    adapter.reset();
    platform::UiQueue::SetCurrent(nullptr);
    queue.reset();
    platform::SimClock::Uninstall();
    ui::SetAnswerHook(nullptr);
    SetEndProcessHook(nullptr);
    fs::current_path(oldCwd);
    fs::remove_all(dir);
}

void ConsoleTest::Start(const std::string& ini) {
    std::string crlf;
    for (char c : ini) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    std::ofstream(dir / "ws" / "ZorvCons.ini", std::ios::binary) << crlf;
    app = std::make_unique<CZorvConsApp>();
    ASSERT_TRUE(app->InitInstance());
    frame = app->Frame();
    view = app->View();
    view->Logic().SetLineStatus(&line);
    Pump();
}

void ConsoleTest::Pump() {
    for (int i = 0; i < 100; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (queue->ProcessPending() == 0) return;
    }
}

void ConsoleTest::Post(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    queue->Post(&view->Logic(), id, wParam, lParam);
    Pump();
}

intptr_t ConsoleTest::SendFromWorker(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    std::atomic<bool> done{false};
    intptr_t result = 0;
    std::thread worker([&] {
        result = queue->Send(&view->Logic(), id, wParam, lParam);
        done = true;
    });
    for (int i = 0; i < 100000 && !done; ++i) {
        queue->ProcessPending();
        std::this_thread::yield();
    }
    worker.join();
    Pump();
    return result;
}

std::string ConsoleTest::LogText() const {
    auto* box = dynamic_cast<QTextEdit*>(view->Control(console::IDC_LOG));
    return box ? box->toPlainText().toStdString() : std::string();
}
