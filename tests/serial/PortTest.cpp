// CPort on real pseudo-terminals: the port under test is the pty's slave end, reached
// through a [SERIAL] Device pattern in a temporary INI file; the test plays the other
// program on the master end. The owner is a recording target on a plain UI thread.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/Messages.h"
#include "common/Types.h"
#include "platform/Clock.h"
#include "platform/UiQueue.h"
#include "serial/Port.h"
#include "settings/IniFile.h"
#include "settings/Keys.h"
#include "common/MessageData.h"

namespace {

namespace fs = std::filesystem;

// The console window as the port sees it: records the bytes and the log lines; onByte
// runs on the UI thread while the port's thread waits for the byte to be handled.
class Recorder : public platform::MessageTarget {
public:
    struct Line {
        uintptr_t kind;
        std::string text;
    };
    std::function<void(unsigned char)> onByte;

    intptr_t OnMessage(const platform::Message& m) override {
        if (m.id == msg::WMU_SERIAL_RX) {
            const msg::SerialRxData rx = msg::ReadSerialRx(m);
            {
                std::lock_guard<std::mutex> g(m_);
                bytes_.push_back(rx.byte);
                ports_.push_back(rx.port);
            }
            if (onByte) onByte(rx.byte);
        } else if (m.id == msg::WMU_LOG_LINE) {
            const msg::LogLineData line = msg::ReadLogLine(m);
            std::lock_guard<std::mutex> g(m_);
            lines_.push_back({static_cast<uintptr_t>(line.kind), line.text});
        }
        cv_.notify_all();
        return 0;
    }
    std::string Bytes() {
        std::lock_guard<std::mutex> g(m_);
        return std::string(bytes_.begin(), bytes_.end());
    }
    std::vector<intptr_t> Ports() {
        std::lock_guard<std::mutex> g(m_);
        return ports_;
    }
    std::vector<Line> Lines() {
        std::lock_guard<std::mutex> g(m_);
        return lines_;
    }
    // Waits (bounded) until at least n bytes have been handled.
    bool WaitBytes(std::size_t n) {
        std::unique_lock<std::mutex> g(m_);
        return cv_.wait_for(g, std::chrono::seconds(5), [&] { return bytes_.size() >= n; });
    }
    bool WaitLines(std::size_t n) {
        std::unique_lock<std::mutex> g(m_);
        return cv_.wait_for(g, std::chrono::seconds(5), [&] { return lines_.size() >= n; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<unsigned char> bytes_;
    std::vector<intptr_t> ports_;
    std::vector<Line> lines_;
};

std::string ErrLine(const char* step, const char* reason, int port) {
    return std::string("ERR > ") + step + " Failed with following error\n" + reason + "\nPort:" +
           std::to_string(port) + "\n";
}

class PortTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zorv-serial-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        settings::SetProfilePath(dir_ + "/ZorvCons.ini");
        char name[256] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        slavePath_ = name;
        // Bytes wait at the port as they came, before the port sets the line up too.
        termios t{};
        ASSERT_EQ(tcgetattr(slave_, &t), 0);
        cfmakeraw(&t);
        ASSERT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
        // COMn is <dir>/com<n-1>; com2 (COM3) leads to the pty.
        fs::create_symlink(slavePath_, dir_ + "/com2");
        ASSERT_TRUE(settings::keys::SerialDevice.Write(dir_ + "/com%d"));
        ui_ = std::make_unique<platform::PlainUiThread>();
    }
    void TearDown() override {
        if (ui_) ui_->Invoke([&] { port_.reset(); });
        ui_.reset();
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
        settings::SetProfilePath("ZorvCons.ini");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Opens COMn with the console's line settings (9600 8N1, DTR and RTS off) on the UI
    // thread, as the console does.
    int Open(int n, uint8_t rts = 0, uint32_t baud = 9600) {
        int r = -1;
        ui_->Invoke([&] {
            port_ = std::make_unique<CPort>();
            r = port_->Open(&owner_, n, baud, 8, 0, 0, 0, rts);
        });
        return r;
    }
    void OpenAndMonitor() {
        ASSERT_EQ(Open(3), 1);
        ASSERT_EQ(port_->StartMonitoring(), 1);
    }
    void ToPort(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Reads what the port wrote: until n bytes came, then what follows within quietMs.
    std::string FromPort(std::size_t n, int quietMs = 100) {
        std::string got;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (int guard = 0; guard < 100000; ++guard) {
            int wait = got.size() >= n ? quietMs
                                       : int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 end - std::chrono::steady_clock::now())
                                                 .count());
            if (wait <= 0) break;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, wait) != 1 || !(p.revents & POLLIN)) break;
            char buf[4096];
            ssize_t r = read(master_, buf, sizeof buf);
            if (r <= 0) break;
            got.append(buf, std::size_t(r));
        }
        return got;
    }
    int WaitingAtPort() {
        int waiting = 0;
        ioctl(slave_, FIONREAD, &waiting);
        return waiting;
    }

    std::string dir_, slavePath_;
    int master_ = -1, slave_ = -1;
    Recorder owner_;
    std::unique_ptr<platform::PlainUiThread> ui_;
    std::unique_ptr<CPort> port_;
};

TEST_F(PortTest, DevicePathOfComNIsThePatternWithNMinusOne) {
    EXPECT_EQ(CPort::DevicePath(3), dir_ + "/com2");
    ASSERT_TRUE(settings::keys::SerialDevice.Write("/dev/ttyUSB%d"));
    EXPECT_EQ(CPort::DevicePath(1), "/dev/ttyUSB0");
    ASSERT_TRUE(settings::keys::SerialDevice.Write("/dev/fixed"));
    EXPECT_EQ(CPort::DevicePath(7), "/dev/fixed");
    // Without the key: the first serial ports.
    std::ofstream(dir_ + "/ZorvCons.ini", std::ios::trunc) << "";
    EXPECT_EQ(CPort::DevicePath(2), "/dev/ttyS1");
}

// A second program holding the port: a child process that opens and locks it, then
// waits until the test lets it go.
class Holder {
public:
    explicit Holder(const std::string& path) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
            char ok = (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            char c;
            while (read(release[0], &c, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char ok = 'n';
        held_ = read(ready[0], &ok, 1) == 1 && ok == 'y';
        close(ready[0]);
    }
    ~Holder() {
        if (release_ >= 0) close(release_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    bool Held() const { return held_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

struct OpenCase {
    const char* name;
    int port;
    uint32_t baud;
    std::function<void(PortTest&, const std::string& dir)> prepare;
    int result;
    const char* step;    // the failed step, or null
    const char* reason;  // strerror text of the failure
};

class PortOpenTest : public PortTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(PortOpenTest, OpensOrReportsTheFailedStep) {
    const OpenCase& c = GetParam();
    std::unique_ptr<Holder> holder;
    if (c.prepare) c.prepare(*this, dir_);
    if (std::string(c.name) == "HeldByAnotherProgram") {
        holder = std::make_unique<Holder>(slavePath_);
        ASSERT_TRUE(holder->Held());
    }
    EXPECT_EQ(Open(c.port, 0, c.baud), c.result);
    const auto lines = owner_.Lines();
    if (!c.step) {
        EXPECT_TRUE(lines.empty());
        return;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, LOG_FAULT);
    EXPECT_EQ(lines[0].text, ErrLine(c.step, c.reason, c.port));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortOpenTest,
    ::testing::Values(
        OpenCase{"Com3OpensTheDeviceOfTwo", 3, 9600, nullptr, 1, nullptr, nullptr},
        OpenCase{"MissingDevice", 4, 9600, nullptr, 0, "CreateFile", "No such file or directory"},
        OpenCase{"HeldByAnotherProgram", 3, 9600, nullptr, 0, "CreateFile", "Device or resource busy"},
        OpenCase{"NotATerminal", 5, 9600,
                 [](PortTest&, const std::string& dir) { std::ofstream(dir + "/com4") << "x"; }, 0,
                 "CreateFile", "Inappropriate ioctl for device"},
        OpenCase{"UnknownBaudRate", 3, 12345, nullptr, 0, "SetCommState", "Invalid argument"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortTest, HeldByAnotherPortObjectTooAndFreeAgainAfterIt) {
    ASSERT_EQ(Open(3), 1);
    CPort second;
    int r = -1;
    ui_->Invoke([&] { r = second.Open(&owner_, 3, 9600, 8, 0, 0, 0, 0); });
    EXPECT_EQ(r, 0);
    ASSERT_EQ(owner_.Lines().size(), 1u);
    EXPECT_EQ(owner_.Lines()[0].text, ErrLine("CreateFile", "Device or resource busy", 3));
    ui_->Invoke([&] { port_.reset(); });
    ui_->Invoke([&] { r = second.Open(&owner_, 3, 9600, 8, 0, 0, 0, 0); });
    EXPECT_EQ(r, 1);
}

// The device stays open elsewhere (here the test's own slave descriptor, as pgsim keeps
// its pty): the port's exclusive mode must go with the port, or a console that is not
// root could not open it again.
TEST_F(PortTest, ExclusiveModeEndsWithThePort) {
    int excl = 0;
    ASSERT_EQ(Open(3), 1);
    ASSERT_EQ(ioctl(slave_, TIOCGEXCL, &excl), 0);
    EXPECT_EQ(excl, 1);
    ui_->Invoke([&] { port_.reset(); });
    ASSERT_EQ(ioctl(slave_, TIOCGEXCL, &excl), 0);
    EXPECT_EQ(excl, 0);
}

struct LineCase {
    const char* name;
    uint8_t rts;
    bool hardwareFlow;
};
class PortLineTest : public PortTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(PortLineTest, RawNineSixHundredEightNOne) {
    // The device comes cooked, slow and with every kind of flow control.
    termios t{};
    ASSERT_EQ(tcgetattr(slave_, &t), 0);
    t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    t.c_iflag |= IXON | IXOFF | ICRNL | INPCK | ISTRIP;
    t.c_oflag |= OPOST;
    t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
    cfsetspeed(&t, B1200);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
    ASSERT_EQ(Open(3, GetParam().rts), 1);
    ASSERT_EQ(tcgetattr(slave_, &t), 0);
    EXPECT_EQ(cfgetispeed(&t), B9600);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(t.c_cflag & (CSTOPB | PARENB));
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_EQ(bool(t.c_cflag & CRTSCTS), GetParam().hardwareFlow);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | INPCK | ISTRIP | ICRNL));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 10);  // the 1000 ms read interval
}

INSTANTIATE_TEST_SUITE_P(Modes, PortLineTest,
                         ::testing::Values(LineCase{"RtsOff", 0, false}, LineCase{"RtsOn", 1, false},
                                           LineCase{"RtsHandshake", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortTest, OpenDiscardsWhatWaitedAtThePort) {
    ToPort("old");
    for (int i = 0; i < 500 && WaitingAtPort() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(WaitingAtPort(), 3);
    ASSERT_EQ(Open(3), 1);
    EXPECT_EQ(WaitingAtPort(), 0);
}

TEST_F(PortTest, ThreeBytesArrivingTogetherGiveThreeMessagesInOrder) {
    OpenAndMonitor();
    ToPort(std::string("\x02" "A\xFF", 3));
    ASSERT_TRUE(owner_.WaitBytes(3));
    EXPECT_EQ(owner_.Bytes(), std::string("\x02" "A\xFF", 3));
    EXPECT_EQ(owner_.Ports(), (std::vector<intptr_t>{3, 3, 3}));
    ToPort("z");
    ASSERT_TRUE(owner_.WaitBytes(4));
    EXPECT_EQ(owner_.Bytes().back(), 'z');
    EXPECT_TRUE(owner_.Lines().empty());
}

TEST_F(PortTest, TheThreadWaitsUntilTheByteWasHandled) {
    // While the UI handles 'A', 'B' arrives and stays at the port unread.
    int waitingDuringA = -1;
    owner_.onByte = [&](unsigned char b) {
        if (b != 'A') return;
        ToPort("B");
        for (int i = 0; i < 500 && WaitingAtPort() < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        waitingDuringA = WaitingAtPort();
    };
    OpenAndMonitor();
    ToPort("A");
    ASSERT_TRUE(owner_.WaitBytes(2));
    EXPECT_EQ(waitingDuringA, 1);
    EXPECT_EQ(owner_.Bytes(), "AB");
}

TEST_F(PortTest, ASendPurgesUnreadInput) {
    // The console answers 'A' while "BC" waits unread: the answer goes out, "BC" is gone.
    owner_.onByte = [&](unsigned char b) {
        if (b != 'A') return;
        ToPort("BC");
        for (int i = 0; i < 500 && WaitingAtPort() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(WaitingAtPort(), 2);
        port_->Send("xy");
    };
    OpenAndMonitor();
    ToPort("A");
    EXPECT_EQ(FromPort(2), "xy");
    ToPort("D");
    ASSERT_TRUE(owner_.WaitBytes(2));
    EXPECT_EQ(owner_.Bytes(), "AD");
}

TEST_F(PortTest, TextsSentBeforeTheThreadWritesGoOutOneAfterTheOther) {
    // Both texts are given while the thread waits for 'A' to be handled: neither is lost.
    owner_.onByte = [&](unsigned char b) {
        if (b != 'A') return;
        port_->Send("\x06\xF9");
        port_->Send("\x01" "02\x02P\x03" "B8\x04");
    };
    OpenAndMonitor();
    ToPort("A");
    EXPECT_EQ(FromPort(11), "\x06\xF9\x01" "02\x02P\x03" "B8\x04");
    // The buffer holds 1023 bytes at most, what is given beyond them is cut. The handler
    // changes on the UI thread, which may still be running the one for 'A'.
    ui_->Invoke([&] {
        owner_.onByte = [&](unsigned char b) {
            if (b != 'B') return;
            port_->Send(std::string(1000, 'x').c_str());
            port_->Send(std::string(100, 'y').c_str());
        };
    });
    ToPort("B");
    EXPECT_EQ(FromPort(1023), std::string(1000, 'x') + std::string(23, 'y'));
    // Once written, the next text starts the buffer afresh.
    ui_->Invoke([&] { port_->Send("z"); });
    EXPECT_EQ(FromPort(1), "z");
}

struct SendCase {
    const char* name;
    std::string text;
    std::string sent;
};
class PortSendTest : public PortTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(PortSendTest, SendsTheTextUpToItsEnd) {
    OpenAndMonitor();
    ui_->Invoke([&] { port_->Send(GetParam().text.c_str()); });
    EXPECT_EQ(FromPort(GetParam().sent.size()), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PortSendTest,
    ::testing::Values(SendCase{"Plain", "\x02P01\r", "\x02P01\r"},
                      SendCase{"UpToAZeroByte", std::string("ab\0cd", 5), "ab"},
                      SendCase{"AtMost1023Bytes", std::string(2000, 'x'), std::string(1023, 'x')},
                      SendCase{"HighBytes", "\xF9\xEA", "\xF9\xEA"}),
    [](const auto& info) { return std::string(info.param.name); });

// The names of this process's threads.
std::vector<std::string> ThreadNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/self/task", ec)) {
        std::ifstream f(e.path() / "comm");
        std::string n;
        std::getline(f, n);
        names.push_back(n);
    }
    return names;
}
int CountThreads(const std::string& name) {
    int n = 0;
    for (const auto& t : ThreadNames()) n += t == name;
    return n;
}

TEST_F(PortTest, DestructionWhileTheThreadWaitsEndsItBeforeThePortCloses) {
    OpenAndMonitor();
    for (int i = 0; i < 2500 && CountThreads("serial-port") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(CountThreads("serial-port"), 1);
    ui_->Invoke([&] { port_.reset(); });
    EXPECT_EQ(CountThreads("serial-port"), 0);
    // A thread still polling a closed port would have reported it.
    EXPECT_TRUE(owner_.Lines().empty());
    // The port is free again.
    EXPECT_EQ(Open(3), 1);
}

TEST_F(PortTest, DestructionWhileAByteIsOnItsWayToTheUi) {
    // The UI thread destroys the port while the thread is blocked in the send of a byte:
    // the join handles that byte, the thread then sees the shutdown before reading on.
    OpenAndMonitor();
    ui_->Invoke([&] {
        ToPort("ABC");
        for (int i = 0; i < 2500 && !ui_->Queue().SentPending().IsSet(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(ui_->Queue().SentPending().IsSet());
        port_.reset();
    });
    EXPECT_EQ(owner_.Bytes(), "A");
    EXPECT_EQ(CountThreads("serial-port"), 0);
    EXPECT_TRUE(owner_.Lines().empty());
}

TEST_F(PortTest, PeerClosingGivesOneErrorLineAndAQuietThread) {
    OpenAndMonitor();
    ToPort("Q");
    ASSERT_TRUE(owner_.WaitBytes(1));
    close(master_);
    master_ = -1;
    ASSERT_TRUE(owner_.WaitLines(1));
    EXPECT_EQ(owner_.Lines()[0].kind, LOG_FAULT);
    EXPECT_EQ(owner_.Lines()[0].text, ErrLine("ReadFile()", "Input/output error", 3));
    // Quiet: no wake-ups while nothing happens (a bounded real-time look), and a text to
    // send to the gone port adds no line.
    const uint64_t before = port_->Wakeups();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(port_->Wakeups(), before);
    ui_->Invoke([&] { port_->Send("late"); });
    ui_->Invoke([] {});
    EXPECT_EQ(owner_.Lines().size(), 1u);
    ui_->Invoke([&] { port_.reset(); });
    EXPECT_EQ(CountThreads("serial-port"), 0);
    EXPECT_EQ(owner_.Lines().size(), 1u);
}

// The port's thread waits on the device, not on the program clock: simulated time goes on
// while it waits, and bytes still arrive.
class PortSimTest : public PortTest {
protected:
    void SetUp() override {
        platform::SimClock::Install();
        PortTest::SetUp();
    }
    void TearDown() override {
        PortTest::TearDown();
        platform::SimClock::Uninstall();
    }
};

TEST_F(PortSimTest, SimulatedTimeRunsWhileThePortWaits) {
    OpenAndMonitor();
    const int64_t start = platform::SimClock::Get().NowUs();
    // Advance runs on a thread of its own, so that a clock held back by the port's thread
    // fails the test instead of hanging it.
    std::atomic<bool> advanced{false};
    std::thread t([&] {
        platform::SimClock::Get().Advance(5000);
        advanced = true;
    });
    for (int i = 0; i < 2500 && !advanced; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!advanced) {
        // Let the clock go: the port's thread leaves the wait and the advance ends.
        ui_->Invoke([&] { port_.reset(); });
    }
    t.join();
    ASSERT_TRUE(advanced);
    EXPECT_EQ(platform::SimClock::Get().NowUs() - start, 5000 * 1000);
    ToPort("ok");
    ASSERT_TRUE(owner_.WaitBytes(2));
    EXPECT_EQ(owner_.Bytes(), "ok");
}

}  // namespace
