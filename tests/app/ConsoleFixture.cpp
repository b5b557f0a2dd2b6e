/*
 * Gives each console test its own workspace, clock and message queue, and runs the real
 * application in it without a screen. SetUp prepares the folders, hooks, simulated clock and
 * queue. Start then writes the ini and brings up the application, which sets the frame and view
 * the other helpers work on. Messages go through the one queue: Post, SendFromWorker and Pump
 * handle them on the test's thread, so their effects can be checked on return. TearDown takes
 * everything apart again, the application before the queue and clock it runs on. The free
 * functions at the end open menus and answer modal dialogs.
 */
#include "ConsoleFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "records/Password.h"
#include "records/Query.h"
#include "records/Statements.h"
#include "records/ui/LoginDialog.h"
#include "tests/records/WidgetSupport.h"
#include "tools/provision/Provision.h"
#include "widgets/MessageBox.h"

namespace fs = std::filesystem;

namespace {

// A records database with both tables and the test member, made once per process (the
// password hash takes a moment) and copied into each test's workspace.
const fs::path& TemplateDatabase() {
    struct Template {
        fs::path file = fs::temp_directory_path() / ("zconsole-db-" + std::to_string(getpid()) + ".db");
        Template() {
            // A file left under a reused process id would already hold the tables, and
            // CreateSchema must report Created below.
            fs::remove(file);
            const std::string connection = "DRIVER={SQLite3};Database=" + file.string() + ";Timeout=5000;";
            std::string message;
            records::CQuery q;
            // The steps depend on each other and stop at the first that fails: file, connection,
            // tables, then the member.
            if (!provision::PrepareDatabaseFile(connection, message) || !q.Connect(connection) ||
                provision::CreateSchema(q, nullptr, message) != provision::Result::Created ||
                !records::InsertMember(q, records::MemberRow{ConsoleTest::kTestMemberId,
                                                             records::HashPassword(ConsoleTest::kTestMemberPassword),
                                                             ConsoleTest::kTestMemberName, std::string("0001"), 0}))
                ADD_FAILURE() << "cannot make the test records database: " << message;
        }
        ~Template() { fs::remove(file); }
    };
    // Built on the first call and destroyed at process exit, which also deletes the file.
    static Template t;
    return t.file;
}

}  // namespace

QApplication& ConsoleTestApp() {
    if (!qApp) {
        // A 1280 x 1024 screen: the frame gets the width it has on the bench PC.
        static const std::string config = [] {
            const fs::path p = fs::temp_directory_path() / ("zconsole-screen-" + std::to_string(getpid()) + ".json");
            std::ofstream(p) << R"({"screens":[{"name":"bench","x":0,"y":0,"width":1280,"height":1024,)"
                             << R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
            return p.string();
        }();
        // QApplication keeps references to argc and argv, so they and the strings behind them must
        // live as long as it does; hence the statics.
        static std::string platform = "offscreen:configfile=" + config;
        static int argc = 3;
        static char arg0[] = "app_tests";
        static char arg1[] = "-platform";
        static char* argv[] = {arg0, arg1, platform.data(), nullptr};
        // Never deleted: later tests find it through qApp and share it.
        new QApplication(argc, argv);
        std::error_code ec;
        fs::remove(config, ec);  // read by the offscreen platform as the application started
    }
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

void ConsoleTest::SetUp() {
    ConsoleTestApp();
    // Parameterised tests are named "Name/0": one folder per test, not a folder inside another.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir = fs::temp_directory_path() / ("zconsole-" + std::to_string(getpid()) + "-" + name);
    // Clears what an earlier process with the same id may have left; copy_file below fails if its
    // target exists.
    fs::remove_all(dir);
    fs::create_directories(dir / "ws");
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);  // the guard's folder: ours alone, whatever the umask
    fs::create_directories(dir / "ws" / "DB");
    fs::copy_file(TemplateDatabase(), dir / "ws" / "DB" / "ZorvCons.db");
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    oldCwd = fs::current_path();
    fs::current_path(dir / "ws");
    // The failure alone would let the caller run on past the end of its process, so the test
    // program stops here.
    SetEndProcessHook([](int code, const std::string& reason) {
        ADD_FAILURE() << "the console ended the process with code " << code << ": " << reason;
        std::abort();
    });
    // Derived fixtures that expect a box replace this hook after calling this SetUp.
    ui::SetAnswerHook([](const std::string& text, const std::string& caption) {
        ADD_FAILURE() << "unexpected message box " << caption << ": " << text;
        return ui::Answer::Cancel;
    });
    clock = &platform::SimClock::Install();
    queue = std::make_unique<platform::UiQueue>();
    adapter = std::make_unique<platform::QtUiAdapter>(*queue);
}

// Also runs when Start was never called or failed, hence the test of view. The line status is
// detached first, so that the console no longer uses an object belonging to the test while it
// closes.
void ConsoleTest::TearDown() {
    if (view) {
        view->Logic().SetLineStatus(nullptr);
        view->OnDestroyWindow();
    }
    // Handles what closing the window posted, while the console and the queue still exist.
    Pump();
    app.reset();  // the frame, and the console with it
    frame = nullptr;
    view = nullptr;
    adapter.reset();
    // The current-queue pointer is cleared before the queue it refers to is destroyed.
    platform::UiQueue::SetCurrent(nullptr);
    queue.reset();
    platform::SimClock::Uninstall();
    ui::SetAnswerHook(nullptr);
    SetEndProcessHook(nullptr);
    // Leaves the workspace before deleting it.
    fs::current_path(oldCwd);
    fs::remove_all(dir);
}

// Takes the ini text with plain \n and writes CRLF: "A\nB\n" becomes "A\r\nB\r\n". Text that
// already has \r\n would get a second \r.
void ConsoleTest::Start(const std::string& ini) {
    std::string crlf;
    for (char c : ini) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    // The temporary stream closes at the end of this statement, so the file is complete before
    // InitInstance runs.
    std::ofstream(dir / "ws" / "ZorvCons.ini", std::ios::binary) << crlf;
    std::unique_ptr<records::test::ModalDriver<records::ui::LoginDialog>> login;
    // Set up before InitInstance, because a modal login holds up this thread until something
    // answers it.
    if (answerLogin)
        login = std::make_unique<records::test::ModalDriver<records::ui::LoginDialog>>([this](QWidget* d) {
            auto* id = d->findChild<QLineEdit*>("idEdit");
            auto* pass = d->findChild<QLineEdit*>("passEdit");
            ASSERT_TRUE(id && pass);
            id->setText(QString::fromStdString(loginId));
            pass->setText(QString::fromStdString(loginPassword));
            QTest::mouseClick(d->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        });
    app = std::make_unique<CZorvConsApp>();
    ASSERT_TRUE(app->InitInstance());
    frame = app->Frame();
    view = app->View();
    if (!realLine) {
        // TestLine stands in for the line controller, whose idle scan would otherwise tick
        // through every simulated millisecond.
        view->Logic().ReleaseLineController();
        view->Logic().SetLineStatus(&line);
    }
    Pump();
}

// Alternates between Qt's events and the console's queue, since handling one can fill the other.
// If a message posts a second one, round one handles the first, round two the second, and round
// three finds nothing and returns. The limit of 100 rounds keeps messages that post each other
// endlessly from hanging the test.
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

// Sends from a second thread, as the scan thread does. Send waits for its answer, so this thread
// must keep handling the queue meanwhile; joining at once would deadlock. The result is read only
// after the join.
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

// Collects every fault into one text, empty when the layout fits. Hidden widgets need only exist.
std::string ConsoleTest::LayoutFaults() const {
    using namespace console;
    std::string faults;
    auto check = [&](QWidget* w, const std::string& name) {
        if (!w) {
            faults += name + " missing; ";
            return;
        }
        if (!w->isVisible()) return;
        // An explicit minimum counts first; 0 means none is set, and the hint replaces it for that
        // direction alone. A minimum of 80x0 with a hint of 60x20 gives 80x20, so a widget of
        // 80x18 is reported.
        QSize min = w->minimumSize();
        if (min.width() == 0) min.setWidth(w->minimumSizeHint().width());
        if (min.height() == 0) min.setHeight(w->minimumSizeHint().height());
        if (w->width() < min.width() || w->height() < min.height())
            faults += name + " " + std::to_string(w->width()) + "x" + std::to_string(w->height()) + " below " +
                      std::to_string(min.width()) + "x" + std::to_string(min.height()) + "; ";
        const QRect r(w->mapTo(frame, QPoint(0, 0)), w->size());
        if (!frame->rect().contains(r)) faults += name + " outside the frame; ";
    };
    for (ControlId id : {IDC_TUBE_LENGTH, IDC_WORK_TIME, IDC_SOCKET, IDC_PASS_TUBE, IDC_FAIL_TUBE, IDC_LOG,
                         IDC_SUCCESS, IDC_FAILURE, IDC_ACTIVITY_LED, IDC_LINK_LED, IDC_PROJECT, IDC_LAMP2, IDC_LAMP1,
                         IDC_EXIT, IDC_START, IDC_INPUT_HOME, IDC_CYCLE_END, IDC_TUBE_END, IDC_EMERGENCY,
                         IDC_TARGET, IDC_DEVICE, IDC_CHECKSUM, IDC_PROGRESS, IDC_PRJ})
        check(view->Control(id), "control " + std::to_string(id));
    for (const char* name : {"stateStrip", "stateWord", "stateDetail", "simulatedMark", "alarmHelp"})
        check(view->findChild<QWidget*>(name), name);
    // Wrapped text needs more height as its label gets narrower: a label 32 high whose text needs
    // 48 at its width is reported as "32 of 48".
    for (const char* name : {"stateDetail", "alarmCause", "alarmRemedy"}) {
        auto* l = view->findChild<QLabel*>(name);
        if (l && l->isVisible() && l->height() < l->heightForWidth(l->width()))
            faults += std::string(name) + " cut: " + std::to_string(l->height()) + " of " +
                      std::to_string(l->heightForWidth(l->width())) + "; ";
    }
    return faults;
}

// The enabled state of a menu entry as the operator finds it when its popup opens.
bool EntryEnabledWhenOpened(CMainFrame* frame, uint32_t id) {
    QAction* a = frame->MenuAction(id);
    EXPECT_NE(a, nullptr) << id;
    if (!a) return false;
    // Opening the popup emits aboutToShow, where a menu can refresh its entries, so the state is
    // read while it is open. An action in no menu gives its present state.
    for (QObject* o : a->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(o)) {
            menu->popup(QPoint(10, 10));
            QCoreApplication::processEvents();
            const bool on = a->isEnabled();
            menu->hide();
            return on;
        }
    }
    return a->isEnabled();
}

// Call it before the step that opens the dialog: the timer fires inside the dialog's own event
// loop while that step is blocked. Without a dialog it looks again on the next timer event, so
// triesLeft 3 means four looks before it fails. fn must not delete the dialog, which is closed
// afterwards to let the blocked step return.
void WhileModal(std::function<void(QWidget*)> fn, int triesLeft) {
    QTimer::singleShot(0, [fn, triesLeft] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg) {
            if (triesLeft > 0) WhileModal(fn, triesLeft - 1);
            else ADD_FAILURE() << "no dialog opened";
            return;
        }
        fn(dlg);
        dlg->close();
    });
}
