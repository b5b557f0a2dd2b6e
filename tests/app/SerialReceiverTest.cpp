// The serial frame receiver on its own: the bytes it is given, what it writes to the
// line, the results, log lines, alarms, LED and interval timer it asks of the console.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/console/SerialFrames.h"

namespace {

using namespace serialframes;

const std::string kFrame = kProgramFrame;
const std::string kAck = kPositivePair;
const std::string kNak = kNegativePair;

// A status frame with the given status and checksum characters.
std::string Status(char status, const char* digits) {
    return std::string("\x01" "01\x02") + status + "\x03" + digits + "\x04";
}

class Recorder : public ISerialLine, public ISerialReceiverHost {
public:
    void SendBytes(const char* text) override {
        sent.push_back(text);
        all += text;
    }
    void OnSerialResult(int32_t result) override { results.push_back(result); }
    void SerialLog(const std::string& text, LogKind kind) override {
        log.push_back(text);
        kinds.push_back(kind);
    }
    void SerialAlarm(int voice) override { alarms.push_back(voice); }
    void ShowSerialActivity(bool on) override { lit = on; }
    void StartSerialInterval(uint32_t ms) override {
        timerMs = ms;
        timerOn = true;
    }
    void StopSerialInterval() override { timerOn = false; }

    std::vector<std::string> sent;
    std::string all;  // every byte written, in order
    std::vector<int32_t> results;
    std::vector<std::string> log;
    std::vector<LogKind> kinds;
    std::vector<int> alarms;
    bool lit = false;
    bool timerOn = false;
    uint32_t timerMs = 0;
};

class Receiver : public ::testing::Test {
protected:
    void Feed(const std::string& bytes) {
        for (unsigned char b : bytes) rx.OnByte(b);
    }
    Recorder rec;
    CSerialReceiver rx{rec, rec};
};

TEST(SerialFrames, ProgramFrameAndPairsAreTheProtocolBytes) {
    const std::vector<uint8_t> frame(kFrame.begin(), kFrame.end());
    EXPECT_EQ(frame, (std::vector<uint8_t>{0x01, '0', '2', 0x02, 'P', 0x03, 'B', '8', 0x04}));
    // The program frame's checksum is the low byte of the sum from 0x01 to 0x03.
    unsigned sum = 0;
    for (int i = 0; i < 6; ++i) sum += frame[i];
    EXPECT_EQ(sum & 0xFF, 0xB8u);
    EXPECT_EQ(std::vector<uint8_t>(kAck.begin(), kAck.end()), (std::vector<uint8_t>{0x06, 0xF9}));
    EXPECT_EQ(std::vector<uint8_t>(kNak.begin(), kNak.end()), (std::vector<uint8_t>{0x14, 0xEA}));
    // A status frame's checksum is the status plus 0x67 by the same sum.
    for (uint8_t status : {'G', 'E', 'Z', 'A'}) {
        const unsigned s = 0x01 + '0' + '1' + 0x02 + status + 0x03;
        EXPECT_EQ(s & 0xFF, StatusChecksum(status)) << status;
    }
}

struct FrameCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> sent;   // what the console writes, in order
    std::vector<int32_t> results;
    bool lit;                        // the activity LED afterwards
};

class StatusFrames : public Receiver, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(StatusFrames, AreAnsweredAndActedOnByTheirStatus) {
    const FrameCase& c = GetParam();
    Feed(c.bytes);
    EXPECT_EQ(rec.sent, c.sent);
    EXPECT_EQ(rec.results, c.results);
    EXPECT_EQ(rec.lit, c.lit);
    EXPECT_TRUE(rec.alarms.empty());
    // Back to idle in every case, the timer stopped.
    EXPECT_FALSE(rx.InFrame());
    EXPECT_EQ(rx.Position(), 0u);
    EXPECT_FALSE(rx.TimerArmed());
    EXPECT_FALSE(rec.timerOn);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StatusFrames,
    ::testing::Values(
        FrameCase{"G_AE_passes", Status('G', "AE"), {kAck}, {ZIF_PASS}, true},
        FrameCase{"E_AC_fails", Status('E', "AC"), {kAck}, {ZIF_FAIL}, true},
        FrameCase{"F_AD_fails", Status('F', "AD"), {kAck}, {ZIF_FAIL}, true},
        FrameCase{"E_AD_wrong_checksum", Status('E', "AD"), {kNak}, {}, false},
        FrameCase{"A_no_result", Status('A', "A8"), {kAck}, {}, true},
        FrameCase{"B_no_result", Status('B', "A9"), {kAck}, {}, true},
        FrameCase{"R_no_result", Status('R', "B9"), {kAck}, {}, true},
        // An unknown status with a good checksum: negative, yet the checksum was good.
        FrameCase{"Z_C1_unknown", Status('Z', "C1"), {kNak}, {}, true},
        FrameCase{"lower_case_digits", Status('G', "ae"), {kNak}, {}, false},
        FrameCase{"lower_case_digit", Status('E', "Ac"), {kNak}, {}, false},
        // "2" at the address: refused at that byte; the rest is outside a frame.
        FrameCase{"address_2", "\x01" "02\x02G\x03" "AE\x04", {kNak}, {}, false},
        FrameCase{"missing_end", "\x01" "01\x02G\x03" "AEX", {kNak}, {}, false},
        // 0x04 in the status place ends the frame early with a wrong checksum.
        FrameCase{"early_end", "\x01" "01\x02\x04", {kNak}, {}, false},
        FrameCase{"two_frames", Status('G', "AE") + Status('E', "AC"), {kAck, kAck}, {ZIF_PASS, ZIF_FAIL}, true},
        // A good frame after a refused one is taken.
        FrameCase{"after_refused", "\x01" "0X" + Status('G', "AE"), {kNak, kAck}, {ZIF_PASS}, true},
        // Noise between frames is ignored.
        FrameCase{"noise", "xyz\x04\x02" + Status('G', "AE") + "\x03", {kAck}, {ZIF_PASS}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Receiver, EachByteInsideAFrameArmsTheIntervalTimer) {
    const std::string g = Status('G', "AE");
    for (std::size_t i = 0; i + 1 < g.size(); ++i) {
        rx.OnByte(static_cast<uint8_t>(g[i]));
        EXPECT_TRUE(rx.InFrame()) << i;
        EXPECT_EQ(rx.Position(), i + 1);
        EXPECT_TRUE(rx.TimerArmed()) << i;
        EXPECT_TRUE(rec.timerOn) << i;
        EXPECT_EQ(rec.timerMs, 1000u);
        EXPECT_EQ(rx.ReceiveBuffer(), g.substr(0, i + 1));
    }
    rx.OnByte(0x04);
    EXPECT_FALSE(rec.timerOn);
    EXPECT_EQ(rx.ReceiveBuffer(), g);  // the last complete frame stays for the log
}

struct RefusalCase {
    const char* name;
    std::string bytes;
    int programFrames;  // re-sent program frames
    bool failed;        // the device failed with the alarm
};

class Refusals : public Receiver, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, FailTheDeviceOnTheSeventhInARow) {
    const RefusalCase& c = GetParam();
    Feed(c.bytes);
    int frames = 0;
    for (const std::string& s : rec.sent) frames += s == kFrame;
    EXPECT_EQ(frames, c.programFrames);
    if (c.failed) {
        EXPECT_EQ(rec.results, std::vector<int32_t>{ZIF_FAIL});
        ASSERT_EQ(rec.log, std::vector<std::string>{"ALM > Serial communication failed!\r\n"});
        EXPECT_EQ(rec.kinds[0], LOG_ALARM);
        EXPECT_EQ(rec.alarms, std::vector<int>{21});
        EXPECT_EQ(rx.RefusalCount(), 0u);
    } else {
        EXPECT_TRUE(rec.results.empty());
        EXPECT_TRUE(rec.log.empty());
        EXPECT_TRUE(rec.alarms.empty());
    }
}

std::string EA(int n) { return std::string(static_cast<std::size_t>(n), '\xEA'); }

INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(RefusalCase{"six", EA(6), 6, false}, RefusalCase{"seven", EA(7), 6, true},
                      RefusalCase{"taken_between", EA(3) + "\xF9" + EA(6), 9, false},
                      RefusalCase{"taken_then_seven", EA(5) + "\xF9" + EA(7), 11, true},
                      // A byte inside a frame clears the count as well (the frame is refused).
                      RefusalCase{"frame_between", EA(4) + "\x01" "X" + EA(6), 10, false},
                      // Noise outside a frame does not clear it.
                      RefusalCase{"noise_between", EA(4) + "xy" + EA(3), 6, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Receiver, AfterTheRefusalAlarmTheCountStartsAgain) {
    Feed(EA(7));
    rec = Recorder{};
    Feed(EA(6));
    EXPECT_EQ(rec.sent.size(), 6u);
    EXPECT_TRUE(rec.results.empty());
}

TEST_F(Receiver, ProgramFrameGreysTheLedAndArmsTheTimer) {
    Feed(Status('G', "AE"));
    ASSERT_TRUE(rec.lit);
    rx.SendProgramFrame();
    EXPECT_EQ(rec.sent.back(), kFrame);
    EXPECT_FALSE(rec.lit);
    EXPECT_TRUE(rx.TimerArmed());
    EXPECT_EQ(rec.timerMs, 1000u);
    // Any byte stops it, 0xF9 included.
    rx.OnByte(0xF9);
    EXPECT_FALSE(rx.TimerArmed());
    EXPECT_FALSE(rec.timerOn);
}

TEST_F(Receiver, SilenceResendsFourTimesThenRaisesTheIntervalAlarm) {
    rx.SendProgramFrame();
    for (int i = 0; i < 4; ++i) {
        rx.OnIntervalExpired();
        EXPECT_EQ(rec.sent.size(), static_cast<std::size_t>(i + 2));
        EXPECT_TRUE(rec.alarms.empty());
    }
    rx.OnIntervalExpired();
    EXPECT_EQ(rec.sent.size(), 5u);
    EXPECT_EQ(rec.alarms, std::vector<int>{21});
    ASSERT_EQ(rec.log, std::vector<std::string>{"ALM > Serial port rx interval timeout!\r\n"});
    EXPECT_EQ(rec.kinds[0], LOG_PLAIN);
    EXPECT_EQ(rx.IntervalRetries(), 0u);
    EXPECT_FALSE(rx.TimerArmed());
    EXPECT_TRUE(rec.results.empty());
}

TEST_F(Receiver, EachDumpOfTheReceiveBufferIsALineOfItsOwn) {
    const std::string last = Status('G', "AE");
    Feed(last);  // the last complete frame stays in the buffer
    rec = Recorder{};
    rx.SendProgramFrame();
    for (int i = 0; i < 5; ++i) rx.OnIntervalExpired();
    // Its bytes as they came, each time ended, then the alarm on a line of its own.
    std::vector<std::string> expected(5, last + "\r\n");
    expected.push_back("ALM > Serial port rx interval timeout!\r\n");
    EXPECT_EQ(rec.log, expected);
}

TEST_F(Receiver, ACompleteFrameClearsTheIntervalRetries) {
    rx.SendProgramFrame();
    rx.OnIntervalExpired();
    rx.OnIntervalExpired();
    ASSERT_EQ(rx.IntervalRetries(), 2u);
    Feed(Status('Q', "00"));  // wrong checksum: still a complete frame
    EXPECT_EQ(rx.IntervalRetries(), 0u);
    // An 0xF9 does not clear them.
    rx.OnIntervalExpired();
    rx.OnByte(0xF9);
    EXPECT_EQ(rx.IntervalRetries(), 1u);
}

TEST_F(Receiver, AFrameCutInTheMiddleIsLoggedAndTheProgramFrameSentAgain) {
    Feed(Status('G', "AE"));  // an earlier frame leaves its bytes behind
    rec = Recorder{};
    Feed("\x01" "01\x02G");
    ASSERT_TRUE(rx.InFrame());
    rx.OnIntervalExpired();
    ASSERT_EQ(rec.log, std::vector<std::string>{"\x01" "01\x02G\r\n"});  // only the frame under way
    EXPECT_EQ(rec.kinds[0], LOG_PLAIN);
    EXPECT_EQ(rec.sent, std::vector<std::string>{kFrame});
    EXPECT_FALSE(rec.lit);
    EXPECT_FALSE(rx.InFrame());
    EXPECT_EQ(rx.Position(), 0u);
    // The rest of the old frame is noise; a new frame is taken whole.
    Feed("\x03" "AE\x04" + Status('E', "AC"));
    EXPECT_EQ(rec.results, std::vector<int32_t>{ZIF_FAIL});
}

TEST_F(Receiver, MoreThanTenBytesWithoutAnEndLeaveItIdle) {
    // The ninth template byte must be the end: a longer frame is refused at that byte,
    // and every byte after it is outside a frame, with no answer.
    Feed("\x01" "01\x02G\x03" "AE" "AEAEAEAE");
    EXPECT_EQ(rec.sent, std::vector<std::string>{kNak});
    EXPECT_FALSE(rx.InFrame());
    EXPECT_EQ(rx.Position(), 0u);
    // A long run of noise with no frame start gets no answer at all.
    rec = Recorder{};
    Feed(std::string(40, 'G') + "\x02\x03\x04" + std::string(20, '0'));
    EXPECT_TRUE(rec.sent.empty());
    EXPECT_TRUE(rec.results.empty());
    EXPECT_FALSE(rx.InFrame());
}

// A byte stream (a generator with a fixed start) of noise, good frames, corrupted and cut
// frames and refusal bursts. The generator records what it embedded; the receiver must
// answer and act on exactly the good frames and the full refusal bursts.
TEST_F(Receiver, RandomStreamGivesResultsOnlyForExactFrames) {
    std::mt19937 gen(20261218);
    auto pick = [&](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
    const std::string statuses = "ABRGEFZQ";
    std::string stream;
    std::vector<int> cuts;  // stream lengths after which the programmer went silent
    int passes = 0, fails = 0, acks = 0, naks = 0, resends = 0, alarms = 0;
    int silences = 0;  // silences since the last complete frame
    auto hex2 = [](uint8_t v) {
        const char* d = "0123456789ABCDEF";
        return std::string{d[v >> 4], d[v & 15]};
    };
    while (stream.size() < 200000) {
        switch (pick(6)) {
            case 0: {  // noise: never a frame start or a refusal
                for (int n = pick(12); n > 0; --n) {
                    uint8_t b = static_cast<uint8_t>(gen());
                    if (b == kFrameStart || b == kRefused) b = 'n';
                    stream += static_cast<char>(b);
                }
                break;
            }
            case 1:
            case 2: {  // a good frame
                const char s = statuses[pick(static_cast<int>(statuses.size()))];
                stream += Status(s, hex2(StatusChecksum(static_cast<uint8_t>(s))).c_str());
                silences = 0;
                if (s == 'G') ++passes, ++acks;
                else if (s == 'E' || s == 'F') ++fails, ++acks;
                else if (s == 'A' || s == 'B' || s == 'R') ++acks;
                else ++naks;
                break;
            }
            case 3: {  // one byte of a good frame changed: refused once, never a result
                const char s = "GEF"[pick(3)];
                std::string f = Status(s, hex2(StatusChecksum(static_cast<uint8_t>(s))).c_str());
                const int at = 1 + pick(static_cast<int>(f.size()) - 1);
                uint8_t b = static_cast<uint8_t>(gen());
                if (b == static_cast<uint8_t>(f[at]) || b == kFrameStart || b == kRefused) b = 'z';
                f[at] = static_cast<char>(b);
                // A changed status or checksum digit still comes to an end byte: a complete
                // (refused) frame.
                if (at == 4 || at == 6 || at == 7) silences = 0;
                stream += f;
                ++naks;
                break;
            }
            case 4: {  // a frame cut short, then a second of silence
                const std::string f = Status('G', "AE");
                stream += f.substr(0, 1 + pick(static_cast<int>(f.size()) - 1));
                cuts.push_back(static_cast<int>(stream.size()));
                if (silences < 4) {
                    ++resends;
                    ++silences;
                } else {
                    ++alarms;  // the fifth silence in a row
                    silences = 0;
                }
                break;
            }
            case 5: {  // a burst of refusals after a taken frame
                const int n = 1 + pick(7);
                stream += "\xF9" + EA(n);
                resends += n < 7 ? n : 6;
                if (n == 7) ++fails, ++alarms;
                break;
            }
        }
    }
    std::size_t nextCut = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        rx.OnByte(static_cast<uint8_t>(stream[i]));
        if (nextCut < cuts.size() && static_cast<std::size_t>(cuts[nextCut]) == i + 1) {
            rx.OnIntervalExpired();
            ++nextCut;
        }
    }
    int gotPass = 0, gotFail = 0, gotAck = 0, gotNak = 0, gotFrames = 0;
    for (int32_t r : rec.results) (r == ZIF_PASS ? gotPass : gotFail) += 1;
    for (const std::string& s : rec.sent) {
        gotAck += s == kAck;
        gotNak += s == kNak;
        gotFrames += s == kFrame;
    }
    EXPECT_EQ(gotPass, passes);
    EXPECT_EQ(gotFail, fails);
    EXPECT_EQ(gotAck, acks);
    EXPECT_EQ(gotNak, naks);
    EXPECT_EQ(gotFrames, resends);
    EXPECT_EQ(static_cast<int>(rec.alarms.size()), alarms);
    EXPECT_GT(passes, 1000);
    EXPECT_GT(naks, 1000);
}

}  // namespace
