// The programmer simulator on the serial line, as a real process on a real pty: the test
// plays the console's side on one end, pgsim speaks the frame protocol on the other.
// pgsim answers each byte in order, so a probe (a malformed frame, answered with 0xEA)
// shows that nothing else came before it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kProgram("\x01" "02" "\x02" "P" "\x03" "B8" "\x04", 9);
const std::string kProbe("\x01" "?" "\x04", 3);  // malformed: refused with 0xEA
const std::string kPositivePair("\x06\xF9", 2);
const std::string kNegativePair("\x14\xEA", 2);
const std::string kAck("\xF9", 1);
const std::string kRefusal("\xEA", 1);

// Status frames written out byte by byte; the checksum is the status character + 0x67.
std::string Status(char c, const char* checksum) {
    return std::string("\x01" "01" "\x02", 4) + c + '\x03' + checksum + '\x04';
}
const std::string kA = Status('A', "A8"), kB = Status('B', "A9"), kR = Status('R', "B9");
const std::string kGood = Status('G', "AE"), kFail = Status('F', "AD"), kHwError = Status('E', "AC");

// Readable rendering for failure messages: printable bytes as they are, others as <XX>.
std::string Show(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "<%02X>", c);
            out += buf;
        }
    }
    return out;
}

void MakeRaw(int fd) {
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
}

class PgsimSerial : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pgsim-serial-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        ws_ = tmpl;
        counts_ = ws_ + "/counts.txt";
    }
    void TearDown() override {
        Stop();
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
        if (console_ >= 0) close(console_);
        std::error_code ec;
        fs::remove_all(ws_, ec);
    }

    // pgsim on the slave end of a new pty; the test keeps the master end.
    void StartOnPty(const std::vector<std::string>& options) {
        char name[256];
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        MakeRaw(slave_);
        std::vector<std::string> args = {"--serial", name};
        args.insert(args.end(), options.begin(), options.end());
        Spawn(args);
        fd_ = master_;
        // pgsim writes its counts once the line is open (and flushed): from then on
        // nothing sent is lost.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(counts_) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(fs::exists(counts_));
    }
    void Spawn(const std::vector<std::string>& options) {
        std::vector<std::string> args = {ZORV_PGSIM, "--headless", "--workspace", ws_, "--counts",
                                         counts_, "--op-time", "0", "--steps", "2"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&pid_, ZORV_PGSIM, nullptr, nullptr, argv.data(), environ), 0);
    }
    // Ends pgsim as the demo script does; its exit status.
    int Stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return status;
    }

    void Send(const std::string& bytes) {
        ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Reads until n bytes came or 5 s passed.
    std::string Read(std::size_t n) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got.size() < n && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) != 1) continue;
            char buf[256];
            const ssize_t r = read(fd_, buf, std::min(sizeof buf, n - got.size()));
            if (r > 0) got.append(buf, static_cast<std::size_t>(r));
        }
        return got;
    }
    // Reads until the received bytes end with tail (at most 4096 bytes, 5 s).
    std::string ReadUntil(const std::string& tail) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got.size() < 4096 && std::chrono::steady_clock::now() < end &&
               (got.size() < tail.size() || got.compare(got.size() - tail.size(), tail.size(), tail) != 0)) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) != 1) continue;
            char c;
            if (read(fd_, &c, 1) == 1) got += c;
        }
        return got;
    }
    std::map<std::string, int> Counts() const {
        std::map<std::string, int> m;
        std::ifstream f(counts_);
        std::string line;
        while (std::getline(f, line)) {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos) m[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
        }
        return m;
    }

    std::string ws_, counts_;
    int master_ = -1, slave_ = -1, console_ = -1, fd_ = -1;
    pid_t pid_ = 0;
};

struct Exchange {
    std::string send;
    std::string expect;  // exactly the bytes that answer it
};

struct FaultCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<Exchange> script;
    std::map<std::string, int> counts;  // the probe adds one malformed frame and one refusal
};

// One operation as the console sees it: the program frame taken, then each status frame
// after the pair that answered the one before (the programmer waits for it).
std::vector<Exchange> Operation(const std::string& result) {
    return {{kProgram, kAck + kA}, {kPositivePair, kB}, {kPositivePair, kR}, {kPositivePair, result}};
}
std::vector<Exchange> operator+(std::vector<Exchange> a, const std::vector<Exchange>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(PgsimSerial, FramesPairsAndFaultsByteForByte) {
    const std::string cut = kGood.substr(0, 5);
    const std::vector<Exchange> taken = {{kPositivePair, ""}};
    const std::vector<FaultCase> cases = {
        {"pass", {},
         Operation(kGood) + taken,
         {{"programframes", 1}, {"accepted", 1}, {"statusframes", 4}, {"positive", 4}, {"good", 1}}},
        {"fail by the ratio", {"--fail-ratio", "1"}, Operation(kFail), {{"fail", 1}, {"good", 0}}},
        {"hardware error by the ratio", {"--hw-error-ratio", "1"}, Operation(kHwError), {{"hwerror", 1}}},
        {"the first fails", {"--fail-first", "1"},
         Operation(kFail) + taken + Operation(kGood),
         {{"fail", 1}, {"good", 1}, {"programframes", 2}}},
        {"refused twice", {"--serial-fault", "refuse", "--serial-fault-count", "2"},
         std::vector<Exchange>{{kProgram, kRefusal}, {kProgram, kRefusal}} + Operation(kGood),
         {{"programframes", 3}, {"refused", 2}, {"accepted", 1}}},
        {"silent once", {"--serial-fault", "silent", "--serial-fault-count", "1"},
         std::vector<Exchange>{{kProgram, ""}} + Operation(kGood),
         {{"programframes", 2}, {"ignored", 1}, {"accepted", 1}}},
        {"wrong checksum, re-sent on the negative pair", {"--serial-fault", "checksum"},
         Operation(Status('G', "AF")) + std::vector<Exchange>{{kNegativePair, kGood}, {kPositivePair, ""}},
         {{"negative", 1}, {"resent", 1}, {"positive", 4}}},
        {"frame cut after its status", {"--serial-fault", "cut", "--serial-fault-count", "1"},
         // No pair for half a frame: the console sends the program frame again.
         Operation(cut) + Operation(kGood),
         {{"programframes", 2}, {"good", 2}, {"superseded", 1}, {"unanswered", 0}}},
        {"unknown status first", {"--serial-fault", "unknown-status"},
         Operation(Status('Z', "C1")) + std::vector<Exchange>{{kNegativePair, kGood}},
         {{"negative", 1}, {"resent", 1}}},
        {"lower-case checksum", {"--serial-fault", "lower-case"},
         Operation(Status('G', "ae")) + std::vector<Exchange>{{kNegativePair, kGood}},
         {{"resent", 1}}},
        {"re-sent a bounded number of times", {"--serial-fault", "checksum", "--serial-resends", "2"},
         Operation(Status('G', "AF")) +
             std::vector<Exchange>{{kNegativePair, kGood}, {kNegativePair, kGood}, {kNegativePair, ""}},
         {{"negative", 3}, {"resent", 2}}},
        {"a status frame waits for the pair of the one before", {},
         // The probe's refusal comes first: the next frame had not gone out.
         std::vector<Exchange>{{kProgram, kAck + kA}, {kProbe, kRefusal}, {kPositivePair, kB},
                               {kNegativePair, kB}, {kPositivePair, kR}},
         {{"positive", 2}, {"negative", 1}, {"resent", 1}, {"malformed", 1}, {"refused", 1}}},
        {"malformed program frames are refused",
         {},
         std::vector<Exchange>{{std::string("\x01" "02" "\x02" "P" "\x03" "B9" "\x04", 9), kRefusal},
                               {std::string("\x01" "01" "\x02" "P" "\x03" "B7" "\x04", 9), kRefusal},
                               {std::string("\x01" "02" "\x02" "P" "\x03" "B8" "\x05", 9), kRefusal},
                               {std::string("\x01" "02", 3) + kProgram, kRefusal + kAck + kA}},
         {{"malformed", 4}, {"refused", 4}, {"programframes", 1}}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartOnPty(c.options);
        for (const Exchange& e : c.script) {
            Send(e.send);
            const std::string got = Read(e.expect.size());
            EXPECT_EQ(Show(got), Show(e.expect)) << "after sending " << Show(e.send);
        }
        Send(kProbe);
        EXPECT_EQ(Show(Read(1)), Show(kRefusal)) << "bytes came before the probe's answer";
        EXPECT_EQ(WEXITSTATUS(Stop()), 0);
        const auto counts = Counts();
        for (const auto& [key, n] : c.counts) {
            const bool probe = key == "malformed" || key == "refused";
            EXPECT_EQ(counts.at(key), n + (probe ? 1 : 0)) << key;
        }
        close(master_);
        close(slave_);
        master_ = slave_ = -1;
        fs::remove(counts_);
    }
}

TEST_F(PgsimSerial, NoiseBetweenFramesLeavesTheFramesWhole) {
    StartOnPty({"--serial-fault", "noise", "--random-start", "5"});
    Send(kProgram);
    std::string got;
    for (const std::string& f : {kA, kB, kR, kGood}) {
        got += ReadUntil(f);
        Send(kPositivePair);
    }
    // Take the frames out: what is left is the acknowledgement and the noise.
    std::string rest = got;
    for (const std::string& f : {kA, kB, kR, kGood}) {
        const std::size_t at = rest.find(f);
        ASSERT_NE(at, std::string::npos) << Show(got);
        rest.erase(at, f.size());
    }
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest[0], kAck[0]) << Show(got);
    const std::string noise = rest.substr(1);
    EXPECT_GE(noise.size(), 4u) << Show(got);  // one to three bytes before each frame
    for (char b : noise) {
        // Nothing that the console takes for something outside a frame.
        EXPECT_NE(b, '\x01');
        EXPECT_NE(b, '\xF9');
        EXPECT_NE(b, '\xEA');
    }
    Send(kProbe);
    EXPECT_EQ(Show(Read(1)), Show(kRefusal));
    Stop();
    EXPECT_EQ(Counts().at("noise"), static_cast<int>(noise.size()));
}

// The demo's way: pgsim makes the pty and a link to it in the workspace; the console opens
// the link, may close it and open it again, and the link goes when pgsim ends.
TEST_F(PgsimSerial, OwnPtyThroughALinkSurvivesTheConsoleClosingIt) {
    const std::string link = ws_ + "/serial/ttyPGM0";
    Spawn({"--serial-pty", "serial/ttyPGM0"});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct stat st {};
    while (lstat(link.c_str(), &st) != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(S_ISLNK(st.st_mode));
    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session);
        console_ = open(link.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(console_, 0);
        MakeRaw(console_);
        fd_ = console_;
        for (const Exchange& e : Operation(kGood)) {
            Send(e.send);
            EXPECT_EQ(Show(Read(e.expect.size())), Show(e.expect));
        }
        close(console_);
        console_ = -1;
    }
    const int status = Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_EQ(Counts().at("good"), 2);
}

TEST_F(PgsimSerial, AFileInThePlaceOfTheLinkIsNotReplaced) {
    fs::create_directories(ws_ + "/serial");
    { std::ofstream(ws_ + "/serial/ttyPGM0") << "keep"; }
    Spawn({"--serial-pty", "serial/ttyPGM0"});
    int status = 0;
    ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
    pid_ = 0;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream in(ws_ + "/serial/ttyPGM0");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
}

}  // namespace
