// The login dialog and the console's start-up login on real widgets (offscreen), typed
// into and clicked like an operator would.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMouseEvent>

#include <fcntl.h>

#include "LogCapture.h"
#include "SecretPassword.h"
#include "TestDatabase.h"
#include "WidgetSupport.h"
#include "common/DailyLog.h"
#include "records/Password.h"
#include "records/Statements.h"
#include "records/ui/LoginDialog.h"
#include "records/ui/StartupLogin.h"
#include "settings/IniFile.h"

namespace records::test {
namespace {

using records::ui::LoginDialog;

// Each test gets its own database with one member, kim, and an INI file with an administrator
// password in plain text. The log folder and the profile path are settings of the whole process,
// so TearDown puts them back for the tests that follow.
class LoginDialogTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // The Qt application has to exist before a test makes its first widget.
        App();
        ZORV_REQUIRE(db_);
        dailylog::SetBaseFolder(db_.Folder());
        ASSERT_EQ(q_.Connect(db_.ConnectionString()), 1);
        ASSERT_TRUE(InsertMember(q_, MemberRow{"kim", HashPassword("Kim-Pw1"), "Kim Minsu", std::string("007"), 1}));
        ini_.WriteString("Administrator", "Password", "Boss!");
        settings::SetProfilePath(ini_.Path());
    }
    void TearDown() override {
        settings::SetProfilePath("ZorvCons.ini");
        dailylog::SetBaseFolder(".");
    }

    // The tests reach the controls by object name, so renaming a control in the dialog means
    // renaming it here. findChild gives null for a name it does not find.
    static QLineEdit* Edit(QWidget* d, const char* name) { return d->findChild<QLineEdit*>(name); }
    static QPushButton* Button(QWidget* d, const char* name) { return d->findChild<QPushButton*>(name); }

    // Types an ID and a password and clicks OK.
    static void Type(QWidget* d, const QString& id, const QString& pw) {
        // keyClicks adds to the text already in a box, and one dialog may be used for several
        // tries, so both boxes are emptied first.
        Edit(d, "idEdit")->clear();
        Edit(d, "passEdit")->clear();
        QTest::keyClicks(Edit(d, "idEdit"), id);
        QTest::keyClicks(Edit(d, "passEdit"), pw);
        QTest::mouseClick(Button(d, "okButton"), Qt::LeftButton);
    }

    TestDatabase db_{GetParam()};
    // The path is built from db_, so this member must stay declared after it.
    settings::IniFile ini_{db_.Folder() + "/ZorvCons.ini"};
    CQuery q_;
    LoggedMember member_;
};

TEST_P(LoginDialogTest, NoteSaysWhatWentWrong) {
    LoginDialog d(member_, &q_, ini_);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Login");
    EXPECT_EQ(d.NoteText(), "Input id and password");
    struct Case {
        QString id, pw, note;
    };
    // The cases run in order on one dialog. The empty ID comes right after a wrong password, so
    // its expected note shows that the old error is replaced by the prompt. boss! against Boss!
    // shows that case counts in the password, and the quote in o'neil must be looked up as part of
    // an ID, not end the SQL text.
    const Case cases[] = {
        {"lee", "whatever", "Member ID : lee \n > The ID is unregistered."},
        {"kim", "wrong", "Member ID : kim \n > Invalid password."},
        {"", "Kim-Pw1", "Input id and password"},   // an empty field does nothing more
        {"kim", "", "Input id and password"},
        {"Admin", "boss!", "Member ID : Admin \n > Invalid password."},
        {"o'neil; --", "x", "Member ID : o'neil; -- \n > The ID is unregistered."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString() + " / " + c.pw.toStdString());
        Type(&d, c.id, c.pw);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.NoteText(), c.note);
        // A refused try must leave the caller's member as it was, here still empty.
        EXPECT_EQ(member_.id, "");
    }
}

TEST_P(LoginDialogTest, GoodMemberLogsInWithTheEnterKey) {
    LoginDialog d(member_, &q_, ini_);
    d.show();
    QTest::keyClicks(Edit(&d, "idEdit"), "kim");
    QTest::keyClicks(Edit(&d, "passEdit"), "Kim-Pw1");
    // Return in the password box must do the same as a click on OK.
    QTest::keyClick(Edit(&d, "passEdit"), Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(member_.id, "kim");
    EXPECT_EQ(member_.name, "Kim Minsu");
    EXPECT_EQ(member_.number, "007");
    EXPECT_EQ(member_.level, 1);
}

TEST_P(LoginDialogTest, AdministratorOfTheIniFile) {
    LoginDialog d(member_, &q_, ini_);
    d.show();
    // Admin is not in the member table, which holds only kim, so this login can only come from the
    // INI file.
    Type(&d, "Admin", "Boss!");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(member_.name, "Admin.");
    EXPECT_EQ(member_.level, 1);
}

TEST_P(LoginDialogTest, CancelRejects) {
    LoginDialog d(member_, &q_, ini_);
    d.show();
    QTest::keyClicks(Edit(&d, "idEdit"), "kim");
    QTest::mouseClick(Button(&d, "cancelButton"), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_P(LoginDialogTest, BoxesKeepTheirLimits) {
    LoginDialog d(member_, &q_, ini_);
    d.show();
    QTest::keyClicks(Edit(&d, "idEdit"), QString(40, 'i'));
    QTest::keyClicks(Edit(&d, "passEdit"), QString(20, 'p'));
    // The 40 and 20 characters typed are more than the boxes take: the rest is dropped while
    // typing, with 29 and 11 left.
    EXPECT_EQ(Edit(&d, "idEdit")->text().size(), 29);
    EXPECT_EQ(Edit(&d, "passEdit")->text().size(), 11);
    EXPECT_EQ(Edit(&d, "passEdit")->echoMode(), QLineEdit::Password);
}

TEST_P(LoginDialogTest, DatabaseGoneAtOkEndsTheProgram) {
    // The null query stands for a database that is gone by the time OK is clicked.
    LoginDialog d(member_, nullptr, ini_);
    d.show();
    // Must exist before the click: the message box is modal, and with nothing to answer it the
    // click would not return.
    BoxAnswerer boxes;
    Type(&d, "kim", "Kim-Pw1");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, "DATABASE ACCESS ERROR");
    EXPECT_EQ(boxes.seen[0].text, "Program is going to shutdown\n\nfor the connections with database is problem.    \n\n");
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), LoginDialog::kDatabaseGone);
    EXPECT_EQ(member_.id, "");
}

TEST_P(LoginDialogTest, DraggingAnywhereMovesTheDialog) {
    LoginDialog d(member_, &q_, ini_);
    d.move(200, 150);
    d.show();
    const QPoint start = d.pos();
    const QPoint at(60, 60);  // on the logo, no control there
    QTest::mousePress(&d, Qt::LeftButton, {}, at);
    const QPoint to = at + QPoint(40, 25);
    // The move is built by hand so that it carries the left button as held down, which is how a
    // drag differs from a plain move. From (60, 60) to (100, 85) is the (40, 25) expected below.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(d.mapToGlobal(to)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&d, &move);
    QTest::mouseRelease(&d, Qt::LeftButton, {}, to);
    EXPECT_EQ(d.pos(), start + QPoint(40, 25));
}

TEST_P(LoginDialogTest, NoteIsPaintedInItsColour) {
    LoginDialog d(member_, &q_, ini_);
    d.show();
    const QImage image = d.grab().toImage();
    int noteColoured = 0;
    for (int y = 165; y < 215; ++y)
        for (int x = 25; x < 330; ++x) {
            const QColor c = image.pixelColor(x, y);
            // A distance under 12 in each channel also takes in pixels that are slightly blended
            // at the edges of the letters. More than 10 hits in the note's area are enough, so the
            // test does not hang on one font.
            if (std::abs(c.red() - 100) < 12 && std::abs(c.green() - 37) < 12 && std::abs(c.blue()) < 12) ++noteColoured;
        }
    EXPECT_GT(noteColoured, 10);
}

// ---- nothing of the password stays in memory ------------------------------------------

// After a login, a refused try and a cancel, and after the dialog is gone, the typed
// password is nowhere in the process's memory: not in the box, not in the copies of the
// login check, not in what was read from the INI file. Before OK the scan finds it in
// the box, which shows that the scan sees what it looks for.
TEST_P(LoginDialogTest, NoCopyOfThePasswordStaysInMemory) {
    ASSERT_TRUE(InsertMember(q_, MemberRow{"scan", SecretPasswordHash(), "Scan Member", std::nullopt, 0}));
    enum class Admin { Hash, Plain };
    struct Case {
        const char* name;
        QString id;
        Admin admin;  // how [Administrator] Password holds the password
        bool accepted;
    };
    const Case cases[] = {
        {"member_of_the_table", "scan", Admin::Hash, true},
        {"administrator_with_a_hash", "Admin", Admin::Hash, true},
        {"administrator_with_the_plain_password", "Admin", Admin::Plain, true},
        {"refused_then_cancelled", "nobody", Admin::Hash, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The INI file is written from a buffer of the test's own, not by the INI writer.
        const int fd = ::open(ini_.Path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        if (c.admin == Admin::Plain) {
            // The password goes straight to the file descriptor. Built into a std::string like the
            // hash below, it would leave a copy of the test's own for the scan to find.
            ASSERT_TRUE(WriteWithSecretPassword(fd, "[Administrator]\r\nPassword=", "\r\n"));
        } else {
            const std::string line = "[Administrator]\r\nPassword=" + SecretPasswordHash() + "\r\n";
            ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        }
        ::close(fd);
        {
            LoginDialog d(member_, &q_, ini_);
            d.show();
            QTest::keyClicks(Edit(&d, "idEdit"), c.id);
            // Test.keyClicks with a QString would need the password as a string here, and that
            // copy would be found later; the helper types it instead.
            TypeSecretPassword(Edit(&d, "passEdit"));
            const memscan::Result typed = memscan::FindInMemory(kSecretPassword);
            ASSERT_TRUE(typed.found) << "the scan does not see the typed password";
            QTest::mouseClick(Button(&d, "okButton"), Qt::LeftButton);
            // After a refused try the dialog is still open and no result has been set, so result()
            // is 0.
            EXPECT_EQ(d.result(), c.accepted ? QDialog::Accepted : 0);
            if (c.accepted) {
                // Scanned while the dialog still exists, so its box and the buffers of the login
                // check must already be wiped by now, not only when they are destroyed.
                EXPECT_NO_PASSWORD_IN_MEMORY("after the login");
            } else {
                EXPECT_EQ(d.NoteText(), "Member ID : nobody \n > The ID is unregistered.");
                QTest::mouseClick(Button(&d, "cancelButton"), Qt::LeftButton);
            }
        }
        // The dialog's scope has ended here. For the refused case this is the only scan after the
        // typing, so it covers both the cancel and the destruction.
        EXPECT_NO_PASSWORD_IN_MEMORY("after the dialog");
    }
}

// ---- the console's start-up steps ----------------------------------------------------

TEST_P(LoginDialogTest, StartupConnectsAndLogsIn) {
    std::unique_ptr<CQuery> query;
    LogCapture console;
    // Set up before the call, because ConnectAndLogin does not return until the login dialog is
    // closed. The driver fills in the dialog from inside that wait.
    ModalDriver<LoginDialog> login([](LoginDialog* d) { Type(d, "kim", "Kim-Pw1"); });
    EXPECT_EQ(ui::ConnectAndLogin(nullptr, query, member_, db_.ConnectionString(), &console), ui::StartupResult::Proceed);
    EXPECT_TRUE(login.Ran());
    ASSERT_TRUE(query);
    EXPECT_TRUE(query->IsConnected());
    EXPECT_EQ(member_.id, "kim");

    // The query reports to the console, and its wide-result notice is a box with no owner.
    EXPECT_EQ(query->Execute("SELECT * FROM nothing_here"), 0);
    EXPECT_FALSE(console.lines.empty());
    std::string wide = "SELECT 0 AS c0";
    // With c0 this makes 101 columns, one query that is valid SQL but too wide for CQuery.
    for (int i = 1; i <= 100; ++i) wide += ", 0 AS c" + std::to_string(i);
    BoxAnswerer boxes;
    EXPECT_EQ(query->Execute(wide), 0);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, "CQuery error");
    EXPECT_EQ(boxes.seen[0].text, "Over max. column");
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
}

TEST_P(LoginDialogTest, StartupEndsWhenTheLoginIsCancelled) {
    std::unique_ptr<CQuery> query;
    ModalDriver<LoginDialog> login([](LoginDialog* d) { QTest::mouseClick(Button(d, "cancelButton"), Qt::LeftButton); });
    EXPECT_EQ(ui::ConnectAndLogin(nullptr, query, member_, db_.ConnectionString()), ui::StartupResult::Exit);
    EXPECT_TRUE(login.Ran());
    // A cancelled login leaves the caller without a query, although the connection itself could be
    // made.
    EXPECT_FALSE(query);
}

TEST_P(LoginDialogTest, StartupEndsWhenTheDatabaseIsMissing) {
    std::unique_ptr<CQuery> query;
    // No dialog is expected. If one did show, the driver would close it, so the test would fail at
    // the Ran check below and not hang.
    ModalDriver<LoginDialog> login([](LoginDialog* d) { d->reject(); });
    BoxAnswerer boxes;
    // NoCreat=1 keeps the SQLite driver from making a new empty file, which would turn the missing
    // database into a good connection. The string names SQLite in the PostgreSQL run as well.
    const std::string missing = "DRIVER={SQLite3};Database=" + db_.Folder() + "/DB/missing.db;Timeout=5000;NoCreat=1;";
    std::string failure;
    EXPECT_EQ(ui::ConnectAndLogin(nullptr, query, member_, missing, nullptr, &failure), ui::StartupResult::Failed);
    // rfind from position 0 tests for a prefix, so the message may go on with more detail after
    // the connection string.
    EXPECT_EQ(failure.rfind("cannot connect to the database " + missing, 0), 0u) << failure;
    EXPECT_FALSE(login.Ran());  // the login dialog never shows
    EXPECT_FALSE(query);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, "DATABASE CONNECT ERROR");
    EXPECT_EQ(boxes.seen[0].text,
              "Fail to access to database!\n\nNot be database or uncorrected setup error ODBC.     \n\nClose this "
              "program.\n\n");
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
}

INSTANTIATE_TEST_SUITE_P(Engines, LoginDialogTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

}  // namespace
}  // namespace records::test
