// The records database of a line PC's workspace, shared by the operator accounts of one
// group (the package's workspace: owner root, a group, mode 2770): what one account
// provisions, another opens and writes, with SQLite's journal, WAL and shared-memory files
// on the way; and where a permission refuses the database, the console says which file or
// folder and whose it is. Real accounts: the test makes a throw-away group and two system
// accounts in it and removes them afterwards, so it runs as root only (CI) and is skipped
// otherwise.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kBoundMs = 60000;  // the longest any one program of the test may take
const char* const kConnection = "DRIVER={SQLite3};Database=DB/ZorvCons.db;Timeout=5000;NoCreat=1;";
const char* const kConnectErrorText =
    "Fail to access to database!\n\nNot be database or uncorrected setup error ODBC.     \n\nClose this program.\n\n";

// A program started with pipes on its standard input and its output (stdout and stderr).
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& env) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, out[1], 2);
        posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
        std::vector<std::string> a = argv, e = env;
        std::vector<char*> av, ev;
        for (auto& s : a) av.push_back(s.data());
        av.push_back(nullptr);
        for (auto& s : e) ev.push_back(s.data());
        ev.push_back(nullptr);
        if (posix_spawn(&pid_, av[0], &fa, nullptr, av.data(), ev.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~Child() {
        CloseInput();
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0; }
    void Write(const std::string& text) {
        if (in_ >= 0 && !text.empty()) (void)!write(in_, text.data(), text.size());
    }
    void CloseInput() {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }
    // Reads until the output holds needle (true) or ends or the bound passes (false).
    bool ReadUntil(const std::string& needle) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
        while (output_.find(needle) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || out_ < 0) return false;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[4096];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0) return false;
            output_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    // Reads the rest of the output and waits for the end; the exit code, or -1 when it
    // did not end within the bound (then it is killed).
    int Finish() {
        CloseInput();
        ReadUntil(std::string(1, '\0'));  // up to the end of the output (or the bound)
        if (pid_ <= 0) return -1;
        int status = 0;
        for (int waited = 0; waited < kBoundMs; waited += 10) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10000);
        }
        return -1;  // the destructor kills it
    }
    const std::string& Output() const { return output_; }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string output_;
};

struct Done {
    int code;
    std::string output;
};

Done RunAsRoot(const std::vector<std::string>& argv) {
    Child c(argv, "/", {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
    const int code = c.Finish();
    return {code, c.Output()};
}

struct Account {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;  // its own group (the primary one)
    std::string home;
};

class SharedWorkspace : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "makes throw-away accounts (useradd): runs as root only";
        for (const char* tool : {"/usr/sbin/useradd", "/usr/sbin/userdel", "/usr/sbin/groupadd", "/usr/sbin/groupdel",
                                 "/usr/bin/setpriv"})
            if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing";

        const std::string tag = "zt" + std::to_string(getpid());
        group_ = tag;
        Done r = RunAsRoot({"/usr/sbin/groupadd", "--system", group_});
        ASSERT_EQ(r.code, 0) << r.output;
        groupMade_ = true;
        const group* g = getgrnam(group_.c_str());
        ASSERT_NE(g, nullptr);
        gid_ = g->gr_gid;

        char pattern[] = "/tmp/zorv-shared-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);  // the accounts pass through it
        for (const char* suffix : {"a", "b"}) {
            Account a;
            a.name = tag + suffix;
            r = RunAsRoot({"/usr/sbin/useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                           "--shell", "/usr/sbin/nologin", "--user-group", "--groups", group_, a.name});
            ASSERT_EQ(r.code, 0) << r.output;
            accounts_.push_back(a);
            const passwd* pw = getpwnam(a.name.c_str());
            ASSERT_NE(pw, nullptr);
            accounts_.back().uid = pw->pw_uid;
            accounts_.back().gid = pw->pw_gid;
            // A home and runtime folder of its own, for what Qt and the driver keep there.
            accounts_.back().home = folder_ + "/home-" + a.name;
            ASSERT_EQ(mkdir(accounts_.back().home.c_str(), 0700), 0);
            ASSERT_EQ(chown(accounts_.back().home.c_str(), pw->pw_uid, pw->pw_gid), 0);
        }
        // The package's workspace.
        ws_ = folder_ + "/ws";
        ASSERT_EQ(mkdir(ws_.c_str(), 0700), 0);
        ASSERT_EQ(chown(ws_.c_str(), 0, gid_), 0);
        ASSERT_EQ(chmod(ws_.c_str(), 02770), 0);
    }

    void TearDown() override {
        if (!folder_.empty()) {
            std::error_code ec;
            fs::remove_all(folder_, ec);
        }
        for (const Account& a : accounts_) {
            RunAsRoot({"/usr/sbin/userdel", a.name});
            if (getgrnam(a.name.c_str())) RunAsRoot({"/usr/sbin/groupdel", a.name});
        }
        if (groupMade_) RunAsRoot({"/usr/sbin/groupdel", group_});
    }

    const Account& A() const { return accounts_[0]; }
    const Account& B() const { return accounts_[1]; }

    // The program started as the account, in its groups (as after a login, or without the
    // supplementary ones: a login from before it joined the group), with the usual umask.
    std::unique_ptr<Child> StartAs(const Account& who, const std::vector<std::string>& argv, bool withGroups = true,
                                   const std::string& dir = {}) {
        std::vector<std::string> a = {"/usr/bin/setpriv", "--reuid=" + who.name, "--regid=" + who.name,
                                      withGroups ? "--init-groups" : "--clear-groups", "--", "/bin/sh", "-c",
                                      "umask 022 && exec \"$@\"", "sh"};
        a.insert(a.end(), argv.begin(), argv.end());
        const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + who.home, "XDG_RUNTIME_DIR=" + who.home,
                                              "QT_QPA_PLATFORM=offscreen", "SDL_AUDIODRIVER=dummy", "LANG=C.UTF-8"};
        return std::make_unique<Child>(a, dir.empty() ? ws_ : dir, env);
    }
    Done As(const Account& who, const std::vector<std::string>& argv, const std::string& input = {},
            bool withGroups = true) {
        auto c = StartAs(who, argv, withGroups);
        c->Write(input);
        const int code = c->Finish();
        return {code, c->Output()};
    }
    Done Probe(const Account& who, std::vector<std::string> statements) {
        statements.insert(statements.begin(), {ZORV_DB_PROBE, kConnection});
        return As(who, statements);
    }
    Done Provision(const Account& who) {
        return As(who, {ZORV_PROVISION, "--admin-id", "boss", "--admin-name", "Boss"}, "Boss-Pw1\n");
    }
    // The console's start, unattended (its boxes printed), as the operator would start it.
    Done Console(const Account& who, bool withGroups = true) {
        return As(who, {ZORVCONS_BIN, "--workspace", ws_, "--autorun", "boss", "--autorun-limit=30"}, "Boss-Pw1\n",
                  withGroups);
    }

    // "mode owner group" of a path, for the expectations.
    static std::string Owned(const std::string& path) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) return "missing";
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        const passwd* pw = getpwuid(st.st_uid);
        const group* gr = getgrgid(st.st_gid);
        return std::string(mode) + " " + (pw ? pw->pw_name : "?") + " " + (gr ? gr->gr_name : "?");
    }
    std::string Db(const char* suffix = "") const { return ws_ + "/DB/ZorvCons.db" + suffix; }
    static std::string Insert(const std::string& device) {
        return "INSERT INTO work_report (device, eprj_file, date1, total) VALUES ('" + device +
               "', 'p.eprj', '2024/01/02', 1)";
    }

    std::string group_;
    gid_t gid_ = 0;
    bool groupMade_ = false;
    std::vector<Account> accounts_;
    std::string folder_;
    std::string ws_;
};

// What one operator provisions, the other opens and writes; each one's journal files are the
// other's to use too: a journal left behind, and the WAL and shared-memory files of a database
// the other holds open.
TEST_F(SharedWorkspace, WhatOneOperatorProvisionsTheOtherOpensAndWrites) {
    Done r = Provision(A());
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(Owned(ws_ + "/DB"), "2770 " + A().name + " " + group_);
    EXPECT_EQ(Owned(Db()), "0660 " + A().name + " " + group_);

    // The console's own way: the driver's default journal, made and removed by B.
    r = Probe(B(), {Insert("B1"), "SELECT name FROM member"});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("Boss"), std::string::npos) << r.output;

    // A journal that stays (as after a crash): B's file, which A must open and remove.
    r = Probe(B(), {"PRAGMA journal_mode=PERSIST", Insert("B2")});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(Owned(Db("-journal")), "0660 " + B().name + " " + group_);
    r = Probe(A(), {Insert("A1")});
    EXPECT_EQ(r.code, 0) << r.output;

    // B holds the database open in WAL mode; A writes meanwhile, through B's files.
    auto holder = StartAs(B(), {ZORV_DB_PROBE, kConnection, "PRAGMA journal_mode=WAL", Insert("B3"), "hold"});
    ASSERT_TRUE(holder->ReadUntil("holding\n")) << holder->Output();
    EXPECT_EQ(Owned(Db("-wal")), "0660 " + B().name + " " + group_);
    EXPECT_EQ(Owned(Db("-shm")), "0660 " + B().name + " " + group_);
    r = Probe(A(), {Insert("A2"), "SELECT count(*) FROM work_report"});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("5\n"), std::string::npos) << r.output;
    EXPECT_EQ(holder->Finish(), 0) << holder->Output();

    // Provisioning again, as the other operator: the tables are there, nothing changes.
    r = Provision(B());
    EXPECT_EQ(r.code, 4) << r.output;
}

// Where a permission refuses the database, the console's box and its line on standard error
// name the file or folder, its owner, group and mode, and what the account needs of it.
TEST_F(SharedWorkspace, TheConsoleSaysWhichFileItMayNotOpenAndWhose) {
    Done r = Provision(A());
    ASSERT_EQ(r.code, 0) << r.output;
    struct Case {
        const char* name;
        const char* path;   // made private, relative to the workspace
        mode_t mode;
        std::string expected;  // the reason, as on standard error
    };
    const Case cases[] = {
        {"a database file of its owner alone (an older provisioning)", "DB/ZorvCons.db", 0600,
         "permission denied on the database file DB/ZorvCons.db (owner " + A().name + ", group " + group_ +
             ", mode 0600): the account " + B().name + " needs to read and write it"},
        {"a database folder of its owner alone", "DB", 0700,
         "permission denied on the folder DB (owner " + A().name + ", group " + group_ +
             ", mode 0700): the account " + B().name + " needs to enter it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = ws_ + "/" + c.path;
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        r = Console(B());
        EXPECT_EQ(r.code, 1) << r.output;
        const std::string line = std::string("zorvcons: cannot connect to the database ") + kConnection +
                                 ": SQLSTATE : HY000, 진단정보 : [SQLite]connect failed; " + c.expected + "\n";
        EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
        std::string box = "autorun: box \"DATABASE CONNECT ERROR\": " + std::string(kConnectErrorText) +
                          static_cast<char>(std::toupper(c.expected[0])) + c.expected.substr(1) + ".\n";
        for (std::size_t i = 0; i + 1 < box.size(); ++i)
            if (box[i] == '\n') box[i] = ' ';  // the autorun shows a box on one line
        EXPECT_NE(r.output.find(box), std::string::npos) << r.output;

        // The same reason from zorv-provision, which changes nothing.
        r = Provision(B());
        EXPECT_NE(r.code, 0) << r.output;
        EXPECT_EQ(r.output.rfind("zorv-provision: cannot ", 0), 0u) << r.output;
        EXPECT_NE(r.output.find(": " + c.expected + "\n"), std::string::npos) << r.output;
        ASSERT_EQ(chmod(path.c_str(), before.st_mode & 07777), 0);
    }

    // A member of the group whose login is older than its membership, in a workspace open
    // to all whose database folder is the group's.
    ASSERT_EQ(chmod(ws_.c_str(), 0755), 0);
    r = Console(B(), /*withGroups=*/false);
    EXPECT_EQ(r.code, 1) << r.output;
    const std::string reason = "; permission denied on the folder DB (owner " + A().name + ", group " + group_ +
                               ", mode 2770): the account " + B().name + " needs to enter it; it is a member of " +
                               "the group " + group_ + ", which takes effect at its next login\n";
    EXPECT_NE(r.output.find(reason), std::string::npos) << r.output;
}

}  // namespace
