// Voice prompts: the map file rules, the queue, and real playback through SDL's disk
// audio driver, which writes what it plays to a file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "LineFixture.h"
#include "line/Voice.h"
#include "platform/Trace.h"

using namespace linetest;
namespace fs = std::filesystem;

namespace {

// 16-bit mono PCM at 8 kHz.
std::vector<int16_t> Tone(int16_t level, int samples) {
    std::vector<int16_t> v(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) v[static_cast<size_t>(i)] = static_cast<int16_t>(i % 2 ? level : -level);
    return v;
}

void WriteWav(const fs::path& p, const std::vector<int16_t>& s) {
    auto le32 = [](std::ostream& o, uint32_t v) { for (int i = 0; i < 4; ++i) o.put(char(v >> (8 * i))); };
    auto le16 = [](std::ostream& o, uint16_t v) { o.put(char(v)); o.put(char(v >> 8)); };
    const uint32_t bytes = static_cast<uint32_t>(s.size() * 2);
    std::ofstream o(p, std::ios::binary);
    o << "RIFF";
    le32(o, 36 + bytes);
    o << "WAVEfmt ";
    le32(o, 16);
    le16(o, 1);     // PCM
    le16(o, 1);     // mono
    le32(o, 8000);  // rate
    le32(o, 16000); // bytes per second
    le16(o, 2);     // block align
    le16(o, 16);    // bits
    o << "data";
    le32(o, bytes);
    o.write(reinterpret_cast<const char*>(s.data()), bytes);
}

std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The voice thread's play traces, with an event for each.
std::mutex g_lock;
std::vector<std::string> g_plays;
platform::Event g_played;
void OnTrace(const std::string& t) {
    if (t.rfind("==== PlaySound : ", 0) != 0) return;
    std::lock_guard<std::mutex> lk(g_lock);
    g_plays.push_back(t);
    g_played.Set();
}
// Waits (on an event, bounded) until n prompts have been handled.
bool WaitPlays(size_t n) {
    for (;;) {
        {
            std::lock_guard<std::mutex> lk(g_lock);
            if (g_plays.size() >= n) return true;
            g_played.Reset();
        }
        if (!platform::WaitOne(g_played, 20000)) return false;
    }
}

class VoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zorv-voice-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            std::lock_guard<std::mutex> lk(g_lock);
            g_plays.clear();
        }
        platform::TraceSetHook(OnTrace);
    }
    void TearDown() override {
        platform::TraceSetHook(nullptr);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        fs::remove_all(dir);
    }
    void Map(const std::string& text, const fs::path& folder = {}) {
        fs::create_directories(dir / folder);
        std::ofstream(dir / folder / "map.ini", std::ios::binary) << text;
    }
    std::string P(const std::string& name) { return dir.string() + "/" + name; }
    fs::path dir;
};

}  // namespace

TEST_F(VoiceTest, MapFileRules) {
    struct Case {
        const char* what;
        const char* map;
        std::vector<std::pair<int, std::string>> entries;  // every other voice is silent
    } cases[] = {
        {"ascending lines", "voice_001=a.wav\r\nvoice_002=b.wav\r\nvoice_023=w.wav\r\n",
         {{1, "a.wav"}, {2, "b.wav"}, {23, "w.wav"}}},
        {"lines out of order: only the first counts", "voice_002=b.wav\r\nvoice_001=a.wav\r\n", {{2, "b.wav"}}},
        {"a value without .wav stays silent", "voice_001=a.mp3\r\nvoice_002=b.wav", {{2, "b.wav"}}},
        {"other lines, blank lines and gaps", "; prompts\r\n\r\n[voices]\nvoice_003=c.wav\n\n\t\nvoice_010=j.wav\n",
         {{3, "c.wav"}, {10, "j.wav"}}},
        {"the value is cut after .wav", "voice_011=k.wave\r\nvoice_012=l.wav ; end\r\n", {{11, "k.wav"}, {12, "l.wav"}}},
        {"blanks after = belong to the value", "voice_004= d.wav\r\n", {{4, " d.wav"}}},
        {"no = in the line", "voice_005 d.wav\r\nvoice_006=f.wav\r\n", {{6, "f.wav"}}},
        {"numbers outside 1 to 23 are not read", "voice_000=z.wav\r\nvoice_024=y.wav\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map(c.map);
        CVoice v(std::make_unique<CRecordingPlayer>());
        v.LoadVoiceMapINI(dir.string(), "");
        for (int n = 0; n < CVoice::kVoices; ++n) {
            std::string want;
            for (auto& [k, name] : c.entries)
                if (k == n) want = P(name);
            EXPECT_EQ(v.Entry(n), want) << n;
        }
    }
}

TEST_F(VoiceTest, FolderSettingAndMissingMap) {
    Map("voice_001=a.wav\r\n", "voice/kr");
    CVoice v(std::make_unique<CRecordingPlayer>());
    v.LoadVoiceMapINI(dir.string(), "voice\\kr");  // written the Windows way
    EXPECT_EQ(v.Entry(1), P("voice/kr/a.wav"));
    v.LoadVoiceMapINI(dir.string(), "nowhere");  // no map there: the table stays
    EXPECT_EQ(v.Entry(1), P("voice/kr/a.wav"));
    CVoice empty(std::make_unique<CRecordingPlayer>());
    empty.LoadVoiceMapINI(dir.string(), "");  // no map.ini beside the program
    for (int n = 0; n < CVoice::kVoices; ++n) EXPECT_EQ(empty.Entry(n), "");
}

TEST_F(VoiceTest, QueueTakesOnlyVoiceNumbersAndDropsWhenFull) {
    CVoice v(std::make_unique<CRecordingPlayer>());
    EXPECT_FALSE(v.Speak(0));
    EXPECT_FALSE(v.Speak(24));
    EXPECT_FALSE(v.Speak(-3));
    EXPECT_EQ(v.Slot(0), CVoice::kEndMarker);
    for (int i = 0; i < 98; ++i) ASSERT_TRUE(v.Speak(1 + i % 23)) << i;  // no thread: nothing is played
    EXPECT_FALSE(v.Speak(5));
    EXPECT_EQ(v.Slot(97), 1 + 97 % 23);
    EXPECT_EQ(v.Slot(98), CVoice::kEndMarker);
    EXPECT_EQ(v.Slot(99), CVoice::kEndMarker);
}

TEST_F(VoiceTest, PlayedSlotsAreReused) {
    Map("voice_001=a.wav\r\nvoice_002=b.wav\r\n");
    auto p = std::make_unique<CRecordingPlayer>();
    CRecordingPlayer* player = p.get();
    CVoice v(std::move(p));
    v.LoadVoiceMapINI(dir.string(), "");
    ASSERT_TRUE(v.StartThread());
    EXPECT_FALSE(v.StartThread());
    v.Speak(1);
    ASSERT_TRUE(WaitPlays(1));
    // The slot is marked done right after the play returns: wait for that too.
    for (int i = 0; i < 2000 && v.Slot(0) != CVoice::kDone; ++i) platform::SleepMs(1);
    ASSERT_EQ(v.Slot(0), CVoice::kDone);
    v.Speak(2);
    ASSERT_TRUE(WaitPlays(2));
    v.StopThread();
    EXPECT_EQ(player->Played(), (std::vector<std::string>{P("a.wav"), P("b.wav")}));
    EXPECT_EQ(v.Slot(0), CVoice::kDone);  // both went through slot 0
    EXPECT_EQ(v.Slot(1), CVoice::kEndMarker);
}

TEST_F(VoiceTest, PlaysTheWavFileThroughSdl) {
    const fs::path out = dir / "played.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    const auto jam = Tone(1000, 800), end = Tone(3000, 400);
    WriteWav(dir / "jam.wav", jam);
    WriteWav(dir / "end.wav", end);
    Map("voice_008=jam.wav\r\nvoice_023=end.wav\r\n");
    CVoice v;  // the SDL player
    v.LoadVoiceMapINI(dir.string(), "");
    ASSERT_TRUE(v.StartThread());

    auto expectPlayed = [&](const std::vector<int16_t>& s) {
        std::string got = ReadAll(out);
        const std::string want(reinterpret_cast<const char*>(s.data()), s.size() * 2);
        // On a loaded machine the disk driver may write a silent buffer before the prompt
        // reached it: leading silence is not part of what was played.
        const size_t first = got.find_first_not_of('\0');
        ASSERT_NE(first, std::string::npos) << "nothing was played";
        got.erase(0, first - first % 2);
        ASSERT_GE(got.size(), want.size());
        EXPECT_EQ(got.substr(0, want.size()), want);
        EXPECT_EQ(got.find_first_not_of('\0', want.size()), std::string::npos);  // then silence
    };
    v.Speak(8);
    ASSERT_TRUE(WaitPlays(1));
    expectPlayed(jam);

    // Two alarms in quick succession play one after the other.
    v.Speak(8);
    v.Speak(23);
    ASSERT_TRUE(WaitPlays(3));
    v.StopThread();
    std::lock_guard<std::mutex> lk(g_lock);
    EXPECT_EQ(g_plays[1], "==== PlaySound : " + P("jam.wav") + " ====\r\n");
    EXPECT_EQ(g_plays[2], "==== PlaySound : " + P("end.wav") + " ====\r\n");
    expectPlayed(end);  // the disk driver starts its file anew for each prompt
}

TEST_F(VoiceTest, MissingOrBrokenFilesAndNoAudioDeviceGiveSilence) {
    const fs::path out = dir / "played.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    std::ofstream(dir / "broken.wav") << "RIFF not really";
    Map("voice_001=missing.wav\r\nvoice_002=broken.wav\r\nvoice_003=good.wav\r\n");
    WriteWav(dir / "good.wav", Tone(100, 80));
    CVoice v;
    v.LoadVoiceMapINI(dir.string(), "");
    ASSERT_TRUE(v.StartThread());
    v.Speak(1);
    v.Speak(2);
    v.Speak(4);  // no entry: nothing to play
    ASSERT_TRUE(WaitPlays(3));
    EXPECT_FALSE(fs::exists(out));
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);  // a machine without audio
    v.Speak(3);
    ASSERT_TRUE(WaitPlays(4));
    EXPECT_FALSE(fs::exists(out));
    setenv("SDL_AUDIODRIVER", "disk", 1);  // and the thread goes on
    v.Speak(3);
    ASSERT_TRUE(WaitPlays(5));
    EXPECT_TRUE(fs::exists(out));
    v.StopThread();
}

// A machine without a sound card: ALSA's own error lines stay away, and one line says why
// there is no sound, however many prompts fail. The report is once per process, so the
// prompts play in a fresh run of this program (the case below), whose standard error goes
// to a file.
TEST_F(VoiceTest, NoSoundDeviceGivesOneClearLine) {
    WriteWav(dir / "jam.wav", Tone(1000, 80));
    const fs::path err = dir / "stderr.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("SDL_AUDIODRIVER", "alsa", 1);
        setenv("AUDIODEV", "hw:99", 1);  // a card that no machine has
        setenv("ZORV_VOICE_CHILD_WAV", P("jam.wav").c_str(), 1);
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int out = ::open("/dev/null", O_WRONLY);
        if (fd < 0 || out < 0 || ::dup2(fd, 2) < 0 || ::dup2(out, 1) < 0) ::_exit(2);
        ::execl("/proc/self/exe", "line_test", "--gtest_filter=VoiceChild.PlaysThreeTimesWithoutADevice",
                static_cast<char*>(nullptr));
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(err);
    const std::string text = ReadAll(err);
    EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(text.rfind("voice: no sound device: ", 0), 0u) << text;
}

// The fresh run of the case above.
TEST(VoiceChild, PlaysThreeTimesWithoutADevice) {
    const char* wav = std::getenv("ZORV_VOICE_CHILD_WAV");
    if (!wav) GTEST_SKIP() << "run by NoSoundDeviceGivesOneClearLine";
    CSdlVoicePlayer player;
    for (int i = 0; i < 3; ++i) player.Play(wav);
}
