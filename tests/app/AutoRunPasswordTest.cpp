// The unattended run's password, read from standard input (a real pipe on descriptor 0),
// typed into the real login dialog (offscreen) by the run as an operator would: once the
// login is done, nothing of it stays in the process's memory, neither in the run nor in a
// buffer of standard input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>

#include "../records/SecretPassword.h"
#include "../records/TestDatabase.h"
#include "../records/WidgetSupport.h"
#include "app/AutoRun.h"
#include "app/CommandLine.h"
#include "common/DailyLog.h"
#include "records/Query.h"
#include "records/Statements.h"
#include "records/ui/LoginDialog.h"
#include "settings/IniFile.h"

namespace records::test {
namespace {

// Descriptor 0 reads a pipe for the test's lifetime; the old one comes back afterwards.
class StdinPipe {
public:
    StdinPipe() {
        saved_ = ::dup(STDIN_FILENO);
        EXPECT_EQ(::pipe(fd_), 0);
        EXPECT_EQ(::dup2(fd_[0], STDIN_FILENO), STDIN_FILENO);
        ::close(fd_[0]);
    }
    ~StdinPipe() {
        if (fd_[1] >= 0) ::close(fd_[1]);
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    int WriteEnd() const { return fd_[1]; }
    void CloseWriteEnd() {
        ::close(fd_[1]);
        fd_[1] = -1;
    }

private:
    int saved_ = -1;
    int fd_[2] = {-1, -1};
};

TEST(AutoRunPassword, NoCopyOfThePasswordStaysInMemoryAfterTheLogin) {
    App();
    TestDatabase db(Engine::SQLite);
    ZORV_REQUIRE(db);
    dailylog::SetBaseFolder(db.Folder());
    CQuery q;
    ASSERT_EQ(q.Connect(db.ConnectionString()), 1);
    ASSERT_TRUE(InsertMember(q, MemberRow{"night", SecretPasswordHash(), "Night Shift", std::nullopt, 0}));
    const settings::IniFile ini(db.Folder() + "/ZorvCons.ini");

    std::unique_ptr<AutoRun> run;
    {
        StdinPipe in;
        ASSERT_TRUE(WriteWithSecretPassword(in.WriteEnd(), "", "\r\nwhat follows the line\n"));
        in.CloseWriteEnd();
        run = AutoRun::WithPasswordFromInput("night", startup::CommandLine{}.autorunLimitSeconds);
        ASSERT_TRUE(run);
        // The password is held by the run until the login: the scan sees it.
        ASSERT_TRUE(memscan::FindInMemory(kSecretPassword).found) << "the scan does not see the read password";
    }

    LoggedMember member;
    ui::LoginDialog login(member, &q, ini);
    login.show();
    run->Begin();  // types into the visible login dialog on its next tick
    EXPECT_TRUE(QTest::qWaitFor([&] { return login.result() == QDialog::Accepted; }, 10000));
    EXPECT_EQ(member.id, "night");
    EXPECT_NO_PASSWORD_IN_MEMORY("after the unattended login");
    run.reset();
    dailylog::SetBaseFolder(".");
}

}  // namespace
}  // namespace records::test
