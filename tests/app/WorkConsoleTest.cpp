// The console's database and login step at start-up, and the work project dialog opened
// from Load Project, on the real form (offscreen) with a real SQLite database.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>
#include <algorithm>
#include <fstream>

#include <unistd.h>

#include <atomic>

#include "ConsoleFixture.h"
#include "app/console/ConsoleIds.h"
#include "platform/InstanceGuard.h"
#include "programmer/ui/CWorkProjectDlg.h"
#include "records/Query.h"
#include "records/Statements.h"
#include "records/ui/LoginDialog.h"
#include "tests/records/WidgetSupport.h"
#include "widgets/MessageBox.h"

namespace fs = std::filesystem;
using namespace console;
using records::test::ModalDriver;

namespace {

struct ProcessEnded {
    int code;
};

class WorkConsoleTest : public ConsoleTest {
protected:
    // Starts the console expecting it to end the process; returns the exit code.
    int StartExpectingTheEnd() {
        SetEndProcessHook([](int code, const std::string&) { throw ProcessEnded{code}; });
        int code = -1;
        try {
            Start(iniText);
            ADD_FAILURE() << "the console went on";
        } catch (const ProcessEnded& e) {
            code = e.code;
        }
        // What the early end leaves behind is released by hand here (a real process ends).
        app.reset();
        view = nullptr;
        frame = nullptr;
        return code;
    }
    std::string iniText;
    std::string DatabaseConnection() const {
        return "DRIVER={SQLite3};Database=" + (dir / "ws" / "DB" / "ZorvCons.db").string() + ";Timeout=5000;";
    }
};

TEST_F(WorkConsoleTest, StartUpLogsInAMemberOfTheDatabase) {
    Start();
    EXPECT_EQ(view->Logic().Member().id, kTestMemberId);
    EXPECT_EQ(view->Logic().Member().name, kTestMemberName);
    EXPECT_EQ(view->Logic().Member().level, 0);
    ASSERT_NE(view->Logic().Query(), nullptr);
    EXPECT_TRUE(view->Logic().Query()->IsConnected());
}

TEST_F(WorkConsoleTest, AMissingDatabaseShowsTheConnectErrorAndEndsAsAFailureNamingIt) {
    fs::remove(dir / "ws" / "DB" / "ZorvCons.db");
    iniText = "[DATABASE]\nConnection=DRIVER={SQLite3};Database=%s;Timeout=5000;NoCreat=1;PWD={se;cret};\n";
    answerLogin = false;
    ModalDriver<records::ui::LoginDialog> login([](records::ui::LoginDialog* d) { d->reject(); });
    struct Box {
        std::string caption, text;
    };
    static std::vector<Box> seen;
    seen.clear();
    ui::SetAnswerHook([](const std::string& text, const std::string& caption) {
        seen.push_back({caption, text});
        return ui::Answer::Ok;
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(StartExpectingTheEnd(), CZorvView::kStartFailed);
    // One line names the connection, its password masked, and the driver's message.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "zorvcons: cannot connect to the database "
              "DRIVER={SQLite3};Database=DB/ZorvCons.db;Timeout=5000;NoCreat=1;PWD=***;: "
              "SQLSTATE : HY000, 진단정보 : [SQLite]connect failed\n");
    EXPECT_FALSE(login.Ran());  // the login dialog never shows
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "DATABASE CONNECT ERROR");
    EXPECT_EQ(seen[0].text,
              "Fail to access to database!\n\nNot be database or uncorrected setup error ODBC.     \n\nClose this "
              "program.\n\n");
    EXPECT_FALSE(fs::exists(dir / "ws" / "DB" / "ZorvCons.db"));  // no empty database is left
}

TEST_F(WorkConsoleTest, ADriverMessageOverSeveralLinesIsReportedOnOneLine) {
    // psqlODBC's refusal spans two lines ("... Connection refused\n\tIs the server running ...").
    iniText = "[DATABASE]\nConnection=DRIVER={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=zorv;Uid=op;"
              "Pwd=topsecret;\n";
    answerLogin = false;
    ModalDriver<records::ui::LoginDialog> login([](records::ui::LoginDialog* d) { d->reject(); });
    ui::SetAnswerHook([](const std::string&, const std::string&) { return ui::Answer::Ok; });
    testing::internal::CaptureStderr();
    EXPECT_EQ(StartExpectingTheEnd(), CZorvView::kStartFailed);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("zorvcons: cannot connect to the database ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.back(), '\n');
    EXPECT_NE(err.find("Pwd=***;"), std::string::npos) << err;
    EXPECT_EQ(err.find("topsecret"), std::string::npos) << err;
}

TEST_F(WorkConsoleTest, ACancelledLoginEndsWithCode0) {
    answerLogin = false;
    ModalDriver<records::ui::LoginDialog> login([](records::ui::LoginDialog* d) {
        QTest::mouseClick(d->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    });
    EXPECT_EQ(StartExpectingTheEnd(), 0);
    EXPECT_TRUE(login.Ran());
}

// The single-instance guard at the start-up: its lock and socket live in the test's runtime
// folder (dir/run).
namespace {
std::string GuardLock(const fs::path& dir) {
    return (dir / "run" / ("ZorvControlSoftwareForKolvar7100-" + std::to_string(geteuid()) + ".lock")).string();
}
}  // namespace

// A second copy ends with 0 before its window is shown, and says on standard error which
// copy runs (its process and workspace), which was asked to come to the front.
TEST_F(WorkConsoleTest, ASecondCopySaysWhichCopyRunsAndEndsWithZero) {
    std::atomic<int> raised{0};
    platform::InstanceGuard first("ZorvControlSoftwareForKolvar7100", (dir / "run").string());
    first.SetRaiseHandler([&] { ++raised; });
    ASSERT_EQ(first.Acquire("/var/lib/zorvcons"), platform::InstanceGuard::Outcome::Acquired);
    testing::internal::CaptureStderr();
    EXPECT_EQ(StartExpectingTheEnd(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "zorvcons: another copy of the console runs (process " + std::to_string(getpid()) +
                  ", workspace /var/lib/zorvcons); it was asked to come to the front\n");
    for (int i = 0; i < 1000 && raised == 0; ++i) usleep(10000);
    EXPECT_EQ(raised, 1);
}

// A lock file that another user made first would let two consoles run side by side: the
// console does not start; its box and its line on standard error name the file and owner.
TEST_F(WorkConsoleTest, ALockFileOfAnotherUserStopsTheStartNamingIt) {
    const std::string lock = GuardLock(dir);
    std::ofstream(lock).close();
    if (lchown(lock.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "files cannot be given to another user here";
    static std::vector<std::pair<std::string, std::string>> boxes;
    boxes.clear();
    ui::SetAnswerHook([](const std::string& text, const std::string& caption) {
        boxes.emplace_back(caption, text);
        return ui::Answer::Ok;
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(StartExpectingTheEnd(), CZorvView::kStartFailed);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string problem = "the single-instance guard's lock file " + lock + " belongs to the user ";
    EXPECT_EQ(err.rfind("zorvcons: " + problem, 0), 0u) << err;
    EXPECT_NE(err.find("(uid 65534), not to "), std::string::npos) << err;
    EXPECT_NE(err.find(": the console does not start unguarded\n"), std::string::npos) << err;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "INSTANCE GUARD ERROR");
    EXPECT_NE(boxes[0].second.find(problem), std::string::npos) << boxes[0].second;
}

// No lock can be made at all (here a folder stands in its place): the console runs, and
// says so on standard error and in its log.
TEST_F(WorkConsoleTest, WithoutAnyGuardTheConsoleRunsAndSaysSo) {
    fs::create_directories(GuardLock(dir));
    testing::internal::CaptureStderr();
    Start();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string problem = "the single-instance guard's lock file " + GuardLock(dir) + " cannot be made: ";
    EXPECT_EQ(err.rfind("zorvcons: " + problem, 0), 0u) << err;
    EXPECT_NE(err.find(": the console runs unguarded, a second copy would not be stopped\n"), std::string::npos) << err;
    EXPECT_NE(LogText().find("ERR > " + problem), std::string::npos) << LogText();
}

// Load Project opens the work project dialog on the folder of [MISC] WorkProjectFolder with
// [MISC] FileExt; its Apply hands the list to the console while the dialog stays open.
TEST_F(WorkConsoleTest, LoadProjectRunsTheDialogAndApplyTakesItsList) {
    const fs::path folder = dir / "ws" / "projects" / "P77";
    fs::create_directories(folder);
    for (const char* name : {"a.hex", "b.hex", "c.hex", "notes.txt"}) std::ofstream(folder / name) << ":00000001FF\n";
    Start("[MISC]\nWorkProjectFolder=" + folder.string() + "\nFileExt=hex\n");
    ASSERT_TRUE(view->Logic().LinkInUse());
    view->Logic().OnDeviceReported("KV24C16");

    ui::SetAnswerHook([](const std::string& text, const std::string& caption) {
        EXPECT_EQ(text, "Do you want process....?");
        EXPECT_EQ(caption, "Work project");
        return ui::Answer::Ok;
    });
    std::string ticked;
    bool appliedWhileOpen = false;
    ModalDriver<programmer::ui::CWorkProjectDlg> dialog([&](programmer::ui::CWorkProjectDlg* d) {
        auto* list = d->findChild<QTableWidget*>();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->rowCount(), 3);
        list->item(0, 0)->setCheckState(Qt::Checked);
        ticked = list->item(0, 0)->text().toStdString();
        d->ApplyWorkProjects();
        appliedWhileOpen = d->isVisible() && view->Logic().WorkFiles().count == 3;
        d->done(0);
    });
    Post(msg::WM_COMMAND, ID_LOAD_PROJECT);
    ASSERT_TRUE(dialog.Ran());
    EXPECT_TRUE(appliedWhileOpen);

    const WorkFileList& files = view->Logic().WorkFiles();
    EXPECT_EQ(files.folder, folder.string());
    EXPECT_EQ(files.fileExtension, "hex");
    EXPECT_EQ(files.repeat, 1);  // "&Repeat" is checked when the dialog opens
    EXPECT_EQ(files.done[0], kFileDone);
    EXPECT_EQ(files.names[0], ticked);
    EXPECT_NE(files.currentFile, ticked);
    EXPECT_TRUE(view->Logic().ProjectLoaded());
    const std::string log = LogText();
    const auto opened = log.find("LOG > Dialog Project is opened.");
    const auto project = log.find("LOG > P77.");
    const auto closed = log.find("LOG > Dialog Project is closed.");
    EXPECT_TRUE(opened < project && project < closed) << log;
    EXPECT_EQ(Ctl<QLabel>(IDC_PROJECT)->text(), QString("P77"));

    // Today's row was created; the exit writes the counts into it.
    view->Logic().Day().pass += 2;
    view->Logic().MarkCountsChanged();
    view->OnDestroyWindow();
    records::CQuery q;
    ASSERT_EQ(q.Connect(DatabaseConnection()), 1);
    const CivilTime today = SystemDateSource().LocalNow();
    records::WorkReportRow row;
    ASSERT_EQ(records::FindWorkReport(q, {"KV24C16", "P77.eprj", records::ReportDate(today.year, today.month, today.day)},
                                      row),
              records::Lookup::Found);
    EXPECT_EQ(row.pass, 2);
    EXPECT_EQ(row.worker, kTestMemberName);
}

}  // namespace
