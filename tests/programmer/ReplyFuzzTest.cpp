// Bad input on the reply path, from a bounded random generator with a fixed start value:
// binary bytes, lines without line feeds, 100 kB replies, clients that connect and close
// at once, two clients racing. Nothing crashes, and a line that matches no keyword changes
// no state.
#include <random>

#include "LinkFixture.h"

using namespace progtest;

namespace {

// Reply words the random lines must not hold. optype and clienprogramisreadyanswer stand without a
// colon, so a hit on them needs none after the word; a word left out here would let a real reply
// through and fail the state comparison.
const char* const kKeywords[] = {"opresult:", "optype", "loadresult:", "clienprogramisreadyanswer",
                                 "logline:", "infoline:", "curdevice:", "devserialnumber:",
                                 "getdevchecksumresult:", "devmastersnum:", "prognameandsnres:"};

// Leans towards skipping: a keyword anywhere in the line counts, case included, while
// programisbusy counts only as the whole line. "OPTYPE opresult curdevice " matches nothing,
// because of its upper case and its missing colons.
bool MatchesAKeyword(std::string_view line) {
    line = line.substr(0, 2048);
    if (line == "programisbusy") return true;
    for (const char* k : kKeywords)
        if (line.find(k) != std::string_view::npos) return true;
    return false;
}

// Snapshot for a whole-state comparison. State() fills it by position, so a new member needs its
// value at the same place there.
struct SiteState {
    uint8_t op, result, load;
    bool busy;
    int32_t progress;
    uint32_t checksum;
    std::string maker, device, mode, data;
    int bar;
    bool operator==(const SiteState&) const = default;
};

class ReplyFuzz : public LinkFixture {
protected:
    // Reads everything in one UI-thread call, so no reply can be handled between two of the
    // getters.
    SiteState State() {
        SiteState s;
        OnUi([&] {
            s = {site_->Operation(), site_->Result(), site_->LoadResultCode(), site_->Busy(),
                 site_->Progress(), site_->Checksum(), site_->Manufacturer(), site_->Device(),
                 site_->SerializationMode(), site_->SerializationData(), bar_.pos.load()};
        });
        return s;
    }
    // Puts the site into a known, non-initial state.
    void Prime() {
        // The operation has to be recorded first, since programisbusy is ignored without one.
        // Afterwards the site is busy at progress 37 with checksum 0xC0FFEE, so a reset to the
        // initial values would show up as well.
        RecordProgram();
        Reply({"programisbusy", "optype: program progress 37", "curdevice: Kolvar ####KV24C16",
               "getdevchecksumresult:C0FFEE", "devserialnumber: Inc\\*/n\\*/7"});
    }
    // With wire set, ':' and 'y' are drawn again. Every keyword that lacks a colon (optype,
    // programisbusy, clienprogramisreadyanswer) has a 'y', so these two characters are enough to
    // rule out all of them.
    std::string RandomBytes(std::mt19937& r, std::size_t n, bool wire) {
        std::string s(n, '\0');
        for (char& c : s) {
            do c = static_cast<char>(r() & 0xFF);
            while (wire && (c == ':' || c == 'y'));  // on the wire no keyword can form
        }
        return s;
    }
};

TEST_F(ReplyFuzz, DirectLinesThatMatchNothingChangeNothing) {
    ConnectClient();
    Prime();
    std::mt19937 r(7100);
    const SiteState before = State();
    int checked = 0;
    for (int i = 0; i < 1500; ++i) {
        // Fifteen of the 1500 lines start as 102400 bytes; the five whose index also divides by 3
        // are shortened below, which leaves ten huge ones. The others have 0 to 299 bytes.
        std::size_t n = (i % 100 == 0) ? 100 * 1024 : r() % 300;
        std::string line = RandomBytes(r, n, false);
        // The blank that ends the text keeps a random ':' behind it from completing
        // getdevchecksumresult:.
        if (i % 3 == 0)  // printable near-misses of the keywords
            line = std::string("OPTYPE opresult curdevice getdevchecksumresult ").substr(r() % 20) +
                   line.substr(0, 20);
        if (MatchesAKeyword(line)) continue;
        std::size_t logs = host_.Logs().size();
        OnUi([&] { site_->DispatchReply(line); });
        ++checked;
        auto l = host_.Logs();
        ASSERT_EQ(l.size(), logs + 1);
        EXPECT_EQ(l.back().rfind("RMT > Unkonw : ", 0), 0u);
        // Even a 102400-byte line may add no more than 2048 characters to the log.
        EXPECT_LE(l.back().size(), std::string("RMT > Unkonw : \r\n").size() + 2048);
    }
    // Guards against a filter that skips nearly every line and leaves the test with nothing to
    // check.
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(host_.Count(SiteEvent::OperationResult), 0u);
}

TEST_F(ReplyFuzz, WireGarbageChangesNothingAndTheLinkStillWorks) {
    ConnectClient();
    Prime();
    const SiteState before = State();
    // Prime() has already raised events of its own, so the count is compared with this value and
    // not with zero.
    std::size_t eventsBefore = host_.Events().size();
    std::mt19937 r(1750);
    for (int round = 0; round < 20; ++round) {
        std::string chunk;
        switch (round % 4) {
            case 0: chunk = RandomBytes(r, 100 * 1024, true); break;             // one huge reply
            case 1: chunk = RandomBytes(r, 5000, true); break;                   // lines of any length
            case 2: std::erase(chunk = RandomBytes(r, 3000, true), '\n'); break; // no line feed
            // The zero bytes need the counted constructor, as a literal would end at the first of
            // them.
            default: chunk = RandomBytes(r, 64, true) + std::string(3, '\0') + "\n"; break;
        }
        client_.Send(chunk);
    }
    client_.Close();  // the unended rest arrives at the close
    // The comparison must wait until the connection is gone, or garbage still under way would
    // escape it.
    ASSERT_TRUE(WaitUntil([&] { return !lib_.ServerHasConnectedClient(); }));
    EXPECT_EQ(State(), before);
    EXPECT_EQ(host_.Events().size(), eventsBefore);

    ConnectClient();
    Reply({"getdevchecksumresult:ABCD"});
    EXPECT_EQ(site_->Checksum(), 0xABCDu);
}

TEST_F(ReplyFuzz, ClientsThatConnectAndCloseAtOnce) {
    for (int i = 0; i < 50; ++i) {
        RawClient c;
        ASSERT_TRUE(c.Connect(port_));
        c.Close();
    }
    ConnectAccepted();
    Reply({"curdevice: A ####B"});
    EXPECT_EQ(site_->Device(), "B");
}

TEST_F(ReplyFuzz, TwoClientsRacing) {
    for (int round = 0; round < 20; ++round) {
        RawClient a, b;
        std::thread ta([&] {
            if (a.Connect(port_)) a.Send("curdevice: Maker ####DeviceA" + std::to_string(round) + "\n");
        });
        std::thread tb([&] {
            if (b.Connect(port_)) b.Send("curdevice: Maker ####DeviceB" + std::to_string(round) + "\n");
        });
        ta.join();
        tb.join();
        a.Close();
        b.Close();
        // Both connections must be gone before the next round, so that each round races two fresh
        // clients only.
        ASSERT_TRUE(WaitUntil([&] { return !lib_.ServerHasConnectedClient(); }));
    }
    // Every device reported is one client's whole line, never a mixture.
    for (const auto& e : host_.Events()) {
        // Which client gets through, and how often, is left open; only the content of each report
        // is checked.
        ASSERT_EQ(e.code, SiteEvent::CurrentDevice);
        EXPECT_EQ(e.args.text1, "Maker");
        EXPECT_TRUE(e.args.text2.rfind("DeviceA", 0) == 0 || e.args.text2.rfind("DeviceB", 0) == 0)
            << e.args.text2;
    }
    ConnectAccepted();
    Reply({"curdevice: Last ####One"});
    EXPECT_EQ(site_->Device(), "One");
}

}  // namespace
