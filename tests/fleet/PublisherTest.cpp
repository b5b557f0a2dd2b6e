// The live feed against a real mosquitto broker on loopback, read by a real MQTT client:
// the retained state, alarms as events, the device records of a real journal in order and
// complete across a broker that is held, killed and started again, the cursor that moves
// only with the broker's acknowledgements, the bounded alarm queue, user and password,
// and the last will of a console that is killed.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <poll.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestBroker.h"
#include "TestSubscriber.h"
#include "fleet/Publisher.h"
#include "journal/DeviceJournal.h"
#include "journal/JournalFolder.h"

using namespace std::chrono_literals;
using fleet::test::JsonField;
using fleet::test::Received;
using fleet::test::TestBroker;
using fleet::test::TestSubscriber;

namespace {

// The feeds, the subscriptions and the child process all take their names from these two
// constants, so both sides meet on the same topics.
constexpr const char* kHandler = "line07";
constexpr const char* kPrefix = "kolvar7100/line07";

// Keeps the messages of one topic in the order they arrived.
std::vector<Received> On(const std::vector<Received>& all, const std::string& topic) {
    std::vector<Received> out;
    for (const Received& r : all)
        if (r.topic == topic) out.push_back(r);
    return out;
}

// The sequence numbers of the device records in the order they first arrived; a copy of
// one already seen (the same uid) is dropped, as a consumer does.
std::vector<int64_t> FirstArrivals(const std::vector<Received>& all) {
    std::vector<int64_t> seqs;
    std::set<std::string> seen;
    for (const Received& r : On(all, std::string(kPrefix) + "/device")) {
        const std::string uid = JsonField(r.payload, "uid");
        // insert reports true only for a uid not seen before, so a repeated record keeps the place
        // of its first arrival and cannot disturb the order.
        if (seen.insert(uid).second) seqs.push_back(std::stoll(JsonField(r.payload, "seq")));
    }
    return seqs;
}

// Gives each test a folder and a broker of its own, and on request a journal. A test starts the
// broker first, then opens the journal if it needs one, then makes its feeds. A feed uses the
// fixture's journal and log without owning them; as a local of the test body it ends before they
// do.
class FeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests may use the broker
        // without checking for it.
        if (fleet::test::BrokerProgram().empty()) GTEST_SKIP() << "mosquitto is not installed (Debian package mosquitto)";
        ASSERT_FALSE(folder.Path().empty());
        // The broker is only set up here and not started, so a test can still add to its
        // configuration.
        broker = std::make_unique<TestBroker>(folder.File("broker"));
    }
    void StartBroker() {
        std::string why;
        ASSERT_TRUE(broker->Start(why)) << why;
    }
    // Must come before MakePublisher, which passes on the journal pointer as it is at that moment.
    // Tests of state and alarms leave this out and give the feed a null journal.
    void OpenJournal() {
        journal = std::make_unique<journal::DeviceJournal>(folder.File("journal/devices.db"));
        ASSERT_TRUE(journal->Open()) << journal->LastError();
    }
    fleet::MqttSettings Settings() const {
        fleet::MqttSettings s;
        s.enabled = true;
        s.host = "127.0.0.1";
        s.port = broker->Port();
        s.handler = kHandler;
        s.topicPrefix = kPrefix;
        s.clientId = std::string("zorvcons-") + kHandler;
        return s;
    }
    std::unique_ptr<fleet::Publisher> MakePublisher(fleet::MqttSettings s, std::string password = {}) {
        // The log callback runs on another thread while the test waits in WaitLog, so it takes the
        // lock and wakes the waiter after each text.
        return std::make_unique<fleet::Publisher>(std::move(s), std::move(password), journal.get(),
                                                  [this](const std::string& text, LogKind) {
                                                      std::lock_guard lk(logLock);
                                                      log += text;
                                                      logChanged.notify_all();
                                                  });
    }
    std::unique_ptr<fleet::Publisher> MakePublisher() { return MakePublisher(Settings()); }
    // Returns a copy made under the lock, so a caller can search it while the feed goes on
    // logging.
    std::string Log() {
        std::lock_guard lk(logLock);
        return log;
    }
    // Looks through the whole log, including what was written before the call. A test that makes
    // several feeds must clear the log in between, or an older line would satisfy the wait.
    // Returns false when the limit passes.
    bool WaitLog(const std::string& text, std::chrono::milliseconds limit) {
        std::unique_lock lk(logLock);
        return logChanged.wait_for(lk, limit, [&] { return log.find(text) != std::string::npos; });
    }
    // With persistent set, the broker keeps the session under this id and holds messages for it
    // while the reader is away. A failed connect is only noted with EXPECT, since ASSERT cannot be
    // used in a function that returns a value.
    std::unique_ptr<TestSubscriber> Subscribe(const std::string& id, const std::vector<std::string>& topics,
                                              bool persistent = false) {
        auto sub = std::make_unique<TestSubscriber>(id, broker->Port(), topics, persistent);
        std::string why;
        EXPECT_TRUE(sub->Connect(why)) << why;
        return sub;
    }
    // Writes to the journal only; a running feed is told with RecordsAdded. The counter goes on
    // from call to call, so 40, 30 and 30 records make one series from 1 to 100.
    void Append(int count) {
        for (int i = 0; i < count; ++i) {
            journal::DeviceRecord r;
            r.utc = journal::DeviceJournal::UtcText(journal::DeviceJournal::UnixMsNow());
            r.handler = kHandler;
            r.member = "op1";
            r.project = "demo";
            r.file = "KV24C16-" + std::to_string(appended + 1) + ".hex";
            r.device = "KV24C16";
            r.operation = "program";
            // The counter starts at 0, so each tenth record fails and goes to tube 1: at 9 the
            // record is number 10.
            r.result = appended % 10 == 9 ? "fail" : "pass";
            r.tube = appended % 10 == 9 ? 1 : 0;
            r.insertion = appended + 1;
            ASSERT_TRUE(journal->Append(r)) << journal->LastError();
            ++appended;
        }
    }
    // Waits for the connection to stand, at most 20 seconds, and tells whether it does.
    static bool Connected(const fleet::Publisher& p) {
        return p.WaitFor([](const fleet::Publisher::Progress& g) { return g.connected; }, 20s);
    }

    // Declared first and so destroyed last: the broker and the journal keep their files in this
    // folder.
    journal::test::JournalFolder folder;
    std::unique_ptr<TestBroker> broker;
    std::unique_ptr<journal::DeviceJournal> journal;
    std::mutex logLock;
    std::condition_variable logChanged;
    std::string log;
    int appended = 0;
};

fleet::LineSnapshot Snapshot(const char* state) {
    fleet::LineSnapshot s;
    s.state = state;
    s.project = "demo";
    s.device = "KV24C16";
    s.memberId = "op1";
    s.memberName = "Operator One";
    return s;
}

}  // namespace

TEST_F(FeedTest, TheNewestStateIsRetainedForAReaderThatComesLater) {
    StartBroker();
    auto feed = MakePublisher();
    // Offered before the feed is started or connected. It has to be kept until there is a broker
    // to send it to.
    feed->OfferState(Snapshot("ready"));
    ASSERT_TRUE(feed->Start());
    ASSERT_TRUE(Connected(*feed)) << Log();
    auto early = Subscribe("early", {std::string(kPrefix) + "/state"});
    fleet::LineSnapshot running = Snapshot("running");
    running.pass = 41;
    running.fail = 2;
    running.runDevices = 12;
    running.runPass = 11;
    running.runFail = 1;
    running.uph = 733.4;
    running.uphRun = 720;
    // 11 of 12 is 91.666..., which the payload shows as 91.7. In the same way the uph of 733.4
    // becomes 733.
    running.yield = 11.0 / 12.0 * 100;
    running.target = 38;
    feed->OfferState(running);
    // Looks at the newest message, since "ready" may or may not have come first.
    ASSERT_TRUE(early->WaitFor([](const std::vector<Received>& m) {
        return !m.empty() && JsonField(m.back().payload, "state") == "running";
    })) << Log();

    // A reader that subscribes now gets the running state at once, kept by the broker.
    auto late = Subscribe("late", {std::string(kPrefix) + "/state"});
    ASSERT_TRUE(late->WaitFor([](const std::vector<Received>& m) { return !m.empty(); }));
    const Received got = late->Messages().front();
    // A broker sets this flag on a message it delivers from its store to a new subscription, so it
    // shows that the state was kept and not just sent again.
    EXPECT_TRUE(got.retained);
    ASSERT_TRUE(fleet::test::IsJsonObject(got.payload)) << got.payload;
    const std::pair<const char*, const char*> fields[] = {
        {"handler", "line07"}, {"state", "running"}, {"alarm", ""},      {"project", "demo"},
        {"device", "KV24C16"}, {"member", "op1"},    {"memberName", "Operator One"},
        {"pass", "41"},        {"fail", "2"},        {"target", "38"},   {"runDevices", "12"},
        {"runPass", "11"},     {"runFail", "1"},     {"uph", "733"},     {"uphRun", "720"},
        {"yield", "91.7"},
    };
    for (const auto& [name, value] : fields) EXPECT_EQ(JsonField(got.payload, name), value) << name << " in " << got.payload;
    // 24 characters is the length of a time with milliseconds, such as 2026-12-19T16:30:28.123Z.
    EXPECT_EQ(JsonField(got.payload, "utc").size(), 24u) << got.payload;
}

TEST_F(FeedTest, EachAlarmIsAnEventOfItsOwn) {
    StartBroker();
    // Subscribed before the alarms are offered. They are not retained, so a reader that came later
    // would miss them.
    auto sub = Subscribe("alarms", {std::string(kPrefix) + "/alarm"});
    auto feed = MakePublisher();
    ASSERT_TRUE(feed->Start());
    feed->OfferAlarm("ZIF defected : 03");
    feed->OfferAlarm("pressed emergency switch.\npress run switch after release emergency switch at left side.");
    ASSERT_TRUE(sub->WaitFor([](const std::vector<Received>& m) { return m.size() >= 2; })) << Log();
    const std::vector<Received> m = sub->Messages();
    EXPECT_FALSE(m[0].retained);
    EXPECT_EQ(JsonField(m[0].payload, "text"), "ZIF defected : 03");
    EXPECT_EQ(JsonField(m[0].payload, "seq"), "1");
    EXPECT_EQ(JsonField(m[0].payload, "handler"), "line07");
    EXPECT_EQ(JsonField(m[0].payload, "dropped"), "0");
    EXPECT_EQ(JsonField(m[1].payload, "seq"), "2");
    EXPECT_EQ(JsonField(m[1].payload, "text"),
              "pressed emergency switch.\npress run switch after release emergency switch at left side.");
    // The reader's copy and the broker's acknowledgement to the feed travel separately, so the
    // acknowledgements are awaited on their own.
    EXPECT_TRUE(feed->WaitFor([](const fleet::Publisher::Progress& g) { return g.alarmsAcked == 2; }, 20s));
}

// The broker is held (it answers nothing) while records go out, then killed and started
// again on the same port from what it had saved; the console's feed meets each outage
// by itself. The reader, with a persistent session, gets all 100 records in order.
TEST_F(FeedTest, HundredRecordsArriveInOrderAcrossABrokerKilledAndStartedAgain) {
    StartBroker();
    OpenJournal();
    // The persistent session has to exist before the broker is killed, so that the subscription
    // outlives the restart.
    auto reader = Subscribe("dashboard", {std::string(kPrefix) + "/device"}, true);
    auto feed = MakePublisher();
    ASSERT_TRUE(feed->Start());
    ASSERT_TRUE(Connected(*feed)) << Log();
    // Counts distinct records, so copies sent again cannot make up for missing ones.
    const auto arrived = [](size_t n) {
        return [n](const std::vector<Received>& m) { return FirstArrivals(m).size() >= n; };
    };

    Append(40);
    feed->RecordsAdded();
    ASSERT_TRUE(reader->WaitFor(arrived(40))) << Log();

    // Held: what the feed sends now is never acknowledged, so the cursor stays behind it.
    broker->Hold();
    Append(30);
    feed->RecordsAdded();
    // 20 of the 30 new records are enough to show that the feed goes on sending without
    // acknowledgements. The wait does not ask for all 30 to be out.
    ASSERT_TRUE(feed->WaitFor([](const fleet::Publisher::Progress& g) { return g.recordsPublished >= 40 + 20; }, 20s));
    // At most 40, not exactly: the reader may have had record 40 before its acknowledgement
    // reached the feed, and the broker may have been held in between.
    EXPECT_LE(journal->Cursor(journal::DeviceJournal::kMqtt), 40);
    EXPECT_LE(feed->Now().cursor, 40);

    // Killed while held: the unacknowledged records die with it.
    broker->Kill();
    // Waits until the feed has noticed the loss, so the next 30 records are certain to be written
    // while it is disconnected.
    ASSERT_TRUE(feed->WaitFor([](const fleet::Publisher::Progress& g) { return !g.connected; }, 20s));
    Append(30);  // the line goes on while the broker is away
    feed->RecordsAdded();
    std::string why;
    ASSERT_TRUE(broker->Start(why)) << why;

    // The longer limit leaves time for the feed and the reader to connect again and for the
    // records behind the cursor to be sent once more.
    ASSERT_TRUE(reader->WaitFor(arrived(100), 60s)) << Log() << broker->Output();
    std::vector<int64_t> expected(100);
    for (int i = 0; i < 100; ++i) expected[i] = i + 1;
    // Compares the whole series from 1 to 100, so a gap or two records in the wrong order fails
    // here.
    EXPECT_EQ(FirstArrivals(reader->Messages()), expected);
    ASSERT_TRUE(feed->WaitFor([](const fleet::Publisher::Progress& g) { return g.cursor == 100; }, 20s));
    EXPECT_EQ(journal->Cursor(journal::DeviceJournal::kMqtt), 100);
    // One connection before the kill and at least one after it. More attempts may succeed, so the
    // number is not fixed.
    EXPECT_GE(feed->Now().connections, 2);
    EXPECT_NE(Log().find("ERR > MQTT: lost the connection to 127.0.0.1:" + std::to_string(broker->Port())),
              std::string::npos)
        << Log();

    if (std::getenv("FEED_DEBUG")) std::cerr << Log() << broker->Output();
    // Each record as the journal holds it.
    for (const Received& r : On(reader->Messages(), std::string(kPrefix) + "/device")) {
        ASSERT_TRUE(fleet::test::IsJsonObject(r.payload)) << r.payload;
        const std::string seq = JsonField(r.payload, "seq");
        EXPECT_EQ(JsonField(r.payload, "uid"), "line07:" + seq);
        EXPECT_EQ(JsonField(r.payload, "file"), "KV24C16-" + seq + ".hex");
        EXPECT_EQ(JsonField(r.payload, "insertion"), seq);
        // Matches Append: records 10, 20 and so on up to 100 are the failed ones.
        EXPECT_EQ(JsonField(r.payload, "result"), std::stoi(seq) % 10 == 0 ? "fail" : "pass");
        EXPECT_FALSE(r.retained);
    }
}

TEST_F(FeedTest, ANewFeedOnTheSameJournalGoesOnAfterItsCursor) {
    StartBroker();
    OpenJournal();
    auto reader = Subscribe("dashboard", {std::string(kPrefix) + "/device"});
    // These records are in the journal before there is a feed, and RecordsAdded is not called. The
    // feed has to find them by itself when it starts.
    Append(5);
    {
        auto feed = MakePublisher();
        ASSERT_TRUE(feed->Start());
        ASSERT_TRUE(reader->WaitFor([](const std::vector<Received>& m) { return FirstArrivals(m).size() >= 5; }));
        // An orderly end takes the broker's last acknowledgements into the cursor.
        feed->Stop();
        EXPECT_EQ(journal->Cursor(journal::DeviceJournal::kMqtt), 5);
    }
    // Written while no feed runs. The next one must begin at record 6, after the stored cursor of
    // 5.
    Append(3);
    auto feed = MakePublisher();
    ASSERT_TRUE(feed->Start());
    ASSERT_TRUE(feed->WaitFor([](const fleet::Publisher::Progress& g) { return g.cursor == 8; }, 20s)) << Log();
    ASSERT_TRUE(reader->WaitFor([](const std::vector<Received>& m) { return FirstArrivals(m).size() >= 8; }));
    feed->Stop();
    // Stopped after the cursor reached 8: every record came exactly once.
    EXPECT_EQ(On(reader->Messages(), std::string(kPrefix) + "/device").size(), 8u);
}

TEST_F(FeedTest, AlarmsWaitingForTheBrokerAreBoundedAndTheDroppedOnesCounted) {
    StartBroker();
    auto sub = Subscribe("alarms", {std::string(kPrefix) + "/alarm"});
    // Held before the feed starts, so no alarm can leave the queue while it is being filled.
    broker->Hold();  // the feed's connect stays unanswered
    auto feed = MakePublisher();
    ASSERT_TRUE(feed->Start());
    // Six more than the queue holds, so alarms 1 to 6, the oldest, have to make room.
    const int offered = static_cast<int>(fleet::Publisher::kMaxAlarms) + 6;
    for (int i = 1; i <= offered; ++i) feed->OfferAlarm("alarm " + std::to_string(i));
    EXPECT_EQ(feed->Now().alarmsDropped, 6);
    EXPECT_FALSE(feed->Now().connected);
    broker->Release();
    ASSERT_TRUE(sub->WaitFor([](const std::vector<Received>& m) { return m.size() >= fleet::Publisher::kMaxAlarms; }))
        << Log();
    const std::vector<Received> m = sub->Messages();
    // An alarm gets its number when it is offered, not when it is sent. The first to arrive is
    // therefore 7, and a reader can see the gap.
    EXPECT_EQ(JsonField(m.front().payload, "seq"), "7");
    EXPECT_EQ(JsonField(m.front().payload, "text"), "alarm 7");
    EXPECT_EQ(JsonField(m.front().payload, "dropped"), "6");
    EXPECT_EQ(JsonField(m.back().payload, "seq"), std::to_string(offered));
}

TEST_F(FeedTest, AnOrderlyEndLeavesTheStateOffline) {
    StartBroker();
    auto feed = MakePublisher();
    feed->OfferState(Snapshot("ready"));
    ASSERT_TRUE(feed->Start());
    // The feed may already have published "ready" by now. Being retained, it reaches this reader
    // either way.
    auto sub = Subscribe("watch", {std::string(kPrefix) + "/state"});
    ASSERT_TRUE(sub->WaitFor([](const std::vector<Received>& m) {
        return !m.empty() && JsonField(m.back().payload, "state") == "ready";
    })) << Log();
    // A broker discards the last will after an orderly disconnect, so the feed has to publish the
    // offline state itself before it goes.
    feed->Stop();
    ASSERT_TRUE(sub->WaitFor([](const std::vector<Received>& m) {
        return !m.empty() && JsonField(m.back().payload, "state") == "offline";
    }));
    auto late = Subscribe("late", {std::string(kPrefix) + "/state"});
    ASSERT_TRUE(late->WaitFor([](const std::vector<Received>& m) { return !m.empty(); }));
    EXPECT_TRUE(late->Messages().front().retained);
    // The whole payload is compared: the offline state has the handler and the state and no counts
    // left over from the run.
    EXPECT_EQ(late->Messages().front().payload, R"({"handler":"line07","state":"offline"})");
}

// User and password against a broker that admits only its own user.
TEST_F(FeedTest, TheBrokerAdmitsTheUserWithItsPasswordAndRefusesAWrongOne) {
    const std::string passwords = folder.File("broker/passwd");
    // mosquitto_passwd needs the folder to exist, and the broker has not been started yet.
    std::filesystem::create_directories(folder.File("broker"));
    // -c creates the file and -b takes the password from the command line, so nothing is asked for
    // at a terminal.
    const std::string make = "mosquitto_passwd -c -b '" + passwords + "' line07 's3cret pass' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "mosquitto_passwd is not available";
    // Has to come before StartBroker, as the broker reads its configuration when it starts.
    broker->SetExtraConfig("allow_anonymous false\npassword_file " + passwords + "\n");
    StartBroker();
    struct Case {
        const char* password;
        bool admitted;
    } cases[] = {{"s3cret pass", true}, {"wrong", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        {
            // Without this, text from the feed of the previous case could satisfy the checks of
            // the next one.
            std::lock_guard lk(logLock);
            log.clear();
        }
        fleet::MqttSettings s = Settings();
        s.user = "line07";
        auto feed = MakePublisher(s, c.password);
        ASSERT_TRUE(feed->Start());
        if (c.admitted) {
            EXPECT_TRUE(Connected(*feed)) << Log();
        } else {
            // Waits for the refusal to be logged. Checking at once that the feed is not connected
            // would prove nothing.
            ASSERT_TRUE(WaitLog("refused", 20s)) << Log();
            EXPECT_NE(Log().find("ERR > MQTT: 127.0.0.1:" + std::to_string(broker->Port()) +
                                 " refused the connection: Connection Refused: not authorised."),
                      std::string::npos)
                << Log();
            EXPECT_FALSE(feed->Now().connected);
        }
        EXPECT_EQ(Log().find(c.password), std::string::npos) << "the password is never logged";
    }
}

// A console that vanishes (killed, its machine off) leaves the broker to say so: the last
// will marks the state offline, retained for whoever looks later.
TEST_F(FeedTest, TheLastWillMarksAKilledConsoleOffline) {
    StartBroker();
    auto sub = Subscribe("watch", {std::string(kPrefix) + "/state"});
    int toChild[2], fromChild[2];
    // With O_CLOEXEC the program started below inherits none of these descriptors except the
    // copies dup2 makes as 0 and 1. Otherwise it would hold the write end of its own standard
    // input and never see it end.
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    // Made before the fork: in a process with several threads the child may do very little before
    // exec, and allocating memory is not part of it.
    const std::string port = std::to_string(broker->Port());
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::execl(ZORV_FEED_CHILD, ZORV_FEED_CHILD, port.c_str(), kHandler, kPrefix, static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit leaves at once, without running the test program's
        // cleanup a second time in the child.
        _exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ASSERT_GT(child, 0);
    // The child says "connected" once its feed is up.
    pollfd p{fromChild[0], POLLIN, 0};
    // poll also returns 1 when the child dies and its end of the pipe closes. The read below then
    // gives 0 and fails the test.
    ASSERT_EQ(::poll(&p, 1, 20000), 1);
    // The buffer is zeroed and the read leaves out its last byte, so the text is terminated.
    char line[64] = {};
    ASSERT_GT(::read(fromChild[0], line, sizeof line - 1), 0);
    EXPECT_STREQ(line, "connected\n");
    // The state must have been "ready" before the kill, so that the "offline" seen afterwards can
    // only be a change caused by it.
    ASSERT_TRUE(sub->WaitFor([](const std::vector<Received>& m) {
        return !m.empty() && JsonField(m.back().payload, "state") == "ready";
    }));
    ::kill(child, SIGKILL);
    int status = 0;
    // Collects the killed child, so it does not stay behind as a zombie.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    // The system closes the child's socket without an MQTT disconnect, and that is what makes the
    // broker publish the will.
    ASSERT_TRUE(sub->WaitFor([](const std::vector<Received>& m) {
        return !m.empty() && JsonField(m.back().payload, "state") == "offline";
    })) << broker->Output();
    auto late = Subscribe("late", {std::string(kPrefix) + "/state"});
    ASSERT_TRUE(late->WaitFor([](const std::vector<Received>& m) { return !m.empty(); }));
    EXPECT_TRUE(late->Messages().front().retained);
    EXPECT_EQ(JsonField(late->Messages().front().payload, "state"), "offline");
    EXPECT_EQ(JsonField(late->Messages().front().payload, "handler"), "line07");
}

// TLS: the broker's certificate must be signed by the authority of CAFile and name the host
// (it names localhost, not 127.0.0.1).
TEST_F(FeedTest, OverTlsTheBrokerIsTrustedOnlyWithItsCertificateAuthority) {
    const std::string d = folder.File("tls");
    std::filesystem::create_directories(d);
    // Makes two authorities, "ca" and "other", and one server certificate signed by "ca". Its
    // subjectAltName names only localhost, which the host checks of the cases rely on.
    const std::string make =
        "cd '" + d + "' && printf 'subjectAltName=DNS:localhost\\n' > san.ext && "
        "for ca in ca other; do openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
        "-keyout $ca.key -out $ca.crt -days 2 -subj /CN=$ca; done && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr "
        "-subj /CN=localhost && openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial "
        "-out server.crt -days 2 -extfile san.ext";
    // The parentheses make the redirection cover the whole chain of commands and not just the
    // last.
    if (std::system(("(" + make + ") >/dev/null 2>&1").c_str()) != 0) GTEST_SKIP() << "openssl cannot make the certificates";
    broker->SetExtraConfig("cafile " + d + "/ca.crt\ncertfile " + d + "/server.crt\nkeyfile " + d + "/server.key\n");
    StartBroker();
    // The last case speaks plain MQTT to a port that expects TLS. Its reason is empty, which any
    // log contains, so there only the line "cannot connect" and the missing connection are
    // checked.
    struct Case {
        const char* what;
        const char* host;
        bool tls;
        std::string caFile;
        bool connects;
        const char* why;
    } cases[] = {
        {"the broker's authority", "localhost", true, d + "/ca.crt", true, ""},
        {"another authority", "localhost", true, d + "/other.crt", false, "certificate verify failed"},
        // Refused by OpenSSL's check ("certificate verify failed") or libmosquitto's own
        // ("host name verification failed"), whichever comes first.
        {"another name", "127.0.0.1", true, d + "/ca.crt", false, "verif"},
        {"no TLS", "localhost", false, "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard lk(logLock);
            log.clear();
        }
        fleet::MqttSettings s = Settings();
        s.host = c.host;
        s.tls = c.tls;
        s.caFile = c.caFile;
        auto feed = MakePublisher(s);
        ASSERT_TRUE(feed->Start());
        if (c.connects) {
            EXPECT_TRUE(Connected(*feed)) << Log();
        } else {
            EXPECT_TRUE(
                WaitLog("ERR > MQTT: cannot connect to " + std::string(c.host) + ":" + std::to_string(broker->Port()), 20s))
                << Log();
            EXPECT_NE(Log().find(c.why), std::string::npos) << Log();
            EXPECT_FALSE(feed->Now().connected) << Log();
            // Stays 0 because the attempt fails before a connection is ever counted, unlike one
            // that stands for a moment and is then lost.
            EXPECT_EQ(feed->Now().connections, 0);
        }
    }
}
