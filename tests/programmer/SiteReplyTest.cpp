// CSite's interpretation of reply lines, fed directly on the UI thread and through the
// real library from a raw programmer socket.
#include "LinkFixture.h"
#include "programmer/ReplyText.h"

using namespace progtest;

namespace {

// Every test here starts with a programmer connected. Most of them bypass the socket through
// Dispatch, so the line reaches the site exactly as written.
class SiteReply : public LinkFixture {
protected:
    void SetUp() override {
        // The base class has to be set up first, because ConnectClient works on what it prepares.
        LinkFixture::SetUp();
        ConnectClient();
    }
    // Skips the trimming and the dropping of repeats that lines get on their way through the link.
    void Dispatch(const std::string& line) {
        OnUi([&] { site_->DispatchReply(line); });
    }
};

TEST_F(SiteReply, ResultWithOperationRecordedEndsTheOperation) {
    RecordProgram();
    Dispatch("programisbusy");
    EXPECT_TRUE(site_->Busy());
    // Forgets what came before, so the single event counted below can only come from the result
    // line.
    host_.Clear();
    Dispatch("opresult: oprGood");
    EXPECT_FALSE(site_->Busy());
    // No optype line was sent: the result itself sets the progress to 100.
    EXPECT_EQ(site_->Progress(), 100);
    EXPECT_EQ(site_->Result(), SITE_RESULT_GOOD);
    auto ev = host_.Events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].code, SiteEvent::OperationResult);
    EXPECT_EQ(ev[0].args.number, 1u);
    EXPECT_EQ(ev[0].site, 0);
}

TEST_F(SiteReply, ResultAndBusyWithoutOperationChangeNothing) {
    Dispatch("programisbusy");
    Dispatch("opresult: oprGood");
    EXPECT_FALSE(site_->Busy());
    EXPECT_EQ(site_->Progress(), 0);
    EXPECT_EQ(site_->Result(), SITE_RESULT_NONE);
    EXPECT_TRUE(host_.Events().empty());
    // The lines are ignored, not unknown, so they do not appear in the log as unrecognised text
    // either.
    EXPECT_TRUE(host_.Logs().empty());
}

// One result line with the event and the result code expected from it.
struct ResultCase {
    const char* line;
    int event;  // -1: none, else the success argument
    uint8_t result;
};

TEST_F(SiteReply, ResultWordsIgnoreCaseKeywordsDoNot) {
    const ResultCase cases[] = {
        {"opresult: oprGood", 1, SITE_RESULT_GOOD},
        {"opresult: OPRGOOD", 1, SITE_RESULT_GOOD},
        {"opresult: oprhwerror", 0, SITE_RESULT_HWERROR},
        {"opresult: oprFail", 0, SITE_RESULT_FAILED},
        {"opresult: oprFail oprGood", 1, SITE_RESULT_GOOD},  // good is tested first
        {"opresult: oprStopped", -1, SITE_RESULT_NONE},
    };
    RecordProgram();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The operation stays recorded after a result, so one RecordProgram is enough and each row
        // only has to make the site busy again.
        Dispatch("programisbusy");
        // Moved away from 100, so that a bar left full by the row before cannot satisfy the check
        // below.
        bar_.pos = 40;
        host_.Clear();
        Dispatch(c.line);
        EXPECT_FALSE(site_->Busy());
        EXPECT_EQ(bar_.pos.load(), 100);
        auto ev = host_.Events();
        if (c.event < 0) {
            // A stopped operation ends the busy state and fills the bar like any other, but
            // reports no success or failure.
            EXPECT_TRUE(ev.empty());
        } else {
            ASSERT_EQ(ev.size(), 1u);
            EXPECT_EQ(ev[0].args.number, static_cast<uint32_t>(c.event));
            EXPECT_EQ(site_->Result(), c.result);
        }
    }
    host_.Clear();
    // Upper case is accepted in the result word but not in the keyword, so this whole line goes to
    // the log as unknown.
    Dispatch("OPRESULT: oprGood");
    EXPECT_TRUE(host_.Events().empty());
    ASSERT_EQ(host_.Logs().size(), 1u);
    EXPECT_EQ(host_.Logs()[0], "RMT > Unkonw : OPRESULT: oprGood\r\n");
}

TEST_F(SiteReply, ProgressNumbers) {
    // The order of the rows matters, since each starts from the progress the last one left: 140
    // keeps the 45 before it, and the huge number keeps the 0. The number is the first run of
    // digits after the word progress, so "x=77%" gives 77.
    struct {
        const char* line;
        int progress;
    } cases[] = {
        {"optype: program progress 45", 45},
        {"optype: program progress 140", 45},   // too large: unchanged
        {"optype: program progress: x=77%", 77},
        {"optype: program", 0},                 // no "progress"
        {"optype: verify progress 30", 30},
        {"optype: verify progress none", 0},    // no digit
        {"optype progress 99999999999999999999", 0},  // huge: ignored, stays 0
        {"optype progress 100", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Dispatch(c.line);
        EXPECT_EQ(site_->Progress(), c.progress);
    }
}

// A value below the current one means a new run. With the bar at 60, a 20 first fills it to 100,
// and the following 25 starts the new run from the full bar.
TEST_F(SiteReply, BarFallingBackCompletesFirst) {
    bar_.pos = 60;
    Dispatch("optype: program progress 20");
    EXPECT_EQ(bar_.pos.load(), 100);
    Dispatch("optype: program progress 25");
    EXPECT_EQ(bar_.pos.load(), 25);
    Dispatch("optype: program progress 80");
    EXPECT_EQ(bar_.pos.load(), 80);
    bar_.live = false;  // a bar whose window is gone is left alone
    // Counts the writes to the bar instead of comparing positions, so that even writing an
    // unchanged value would be noticed.
    int sets = bar_.sets;
    Dispatch("optype: program progress 90");
    EXPECT_EQ(bar_.sets.load(), sets);
    // The site's own progress goes on without a bar.
    EXPECT_EQ(site_->Progress(), 90);
}

TEST_F(SiteReply, Checksum) {
    // Hex digits are taken up to the first other character, so a leading blank gives 0 and 12G4
    // gives 0x12. The value has 32 bits: of the ten digits 123456789A only the last eight remain.
    struct {
        const char* line;
        uint32_t sum;
    } cases[] = {
        {"getdevchecksumresult:1a2b3C4d", 0x1A2B3C4D},
        {"getdevchecksumresult:00FF", 0xFF},
        {"getdevchecksumresult: 1A2B", 0},
        {"getdevchecksumresult:123456789A", 0x3456789A},  // higher digits shift out
        {"getdevchecksumresult:12G4", 0x12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        host_.Clear();
        Dispatch(c.line);
        EXPECT_EQ(site_->Checksum(), c.sum);
        auto ev = host_.Events();
        // The event is raised even when no digit was found and the sum is 0.
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].code, SiteEvent::Checksum);
        EXPECT_EQ(ev[0].args.number, c.sum);
    }
}

TEST_F(SiteReply, CurrentDevice) {
    // Blanks and tabs around the two parts are cut off, while the blank inside "AT89C51 (ISP)"
    // stays.
    Dispatch("curdevice:  Atmel \t ####  AT89C51 (ISP) ");
    EXPECT_EQ(site_->Manufacturer(), "Atmel");
    EXPECT_EQ(site_->Device(), "AT89C51 (ISP)");
    auto ev = host_.Events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].code, SiteEvent::CurrentDevice);
    EXPECT_EQ(ev[0].args.text1, "Atmel");
    EXPECT_EQ(ev[0].args.text2, "AT89C51 (ISP)");

    host_.Clear();
    // Without the #### mark the line cannot be split, so the former device is kept and no event is
    // raised.
    Dispatch("curdevice: Microchip PIC16F84");  // no separator: nothing
    EXPECT_TRUE(host_.Events().empty());
    EXPECT_EQ(site_->Device(), "AT89C51 (ISP)");

    // Each part is cut to 127 characters on its own, so a long maker name takes no room from the
    // device name.
    Dispatch("curdevice:" + std::string(200, 'M') + "####" + std::string(200, 'D'));
    EXPECT_EQ(site_->Manufacturer(), std::string(127, 'M'));
    EXPECT_EQ(site_->Device(), std::string(127, 'D'));
}

// Four characters after the colon are dropped and five are logged. The text is not trimmed, which
// is why the last case keeps two blanks after the '>'.
TEST_F(SiteReply, InfoLineNeedsMoreThanFourCharacters) {
    Dispatch("infoline:abcd");
    EXPECT_TRUE(host_.Logs().empty());
    Dispatch("infoline:abcde");
    ASSERT_EQ(host_.Logs().size(), 1u);
    EXPECT_EQ(host_.Logs()[0], "RMT > abcde\r\n");
    Dispatch("infoline: two\r\nlines\n");  // holds a line feed: no second line end
    EXPECT_EQ(host_.Logs().back(), "RMT >  two\r\nlines\n");
}

TEST_F(SiteReply, Serialization) {
    Dispatch("devserialnumber: Incremental \\*/n\\*/ 00001000 ");
    EXPECT_EQ(site_->SerializationMode(), "Incremental");
    EXPECT_EQ(site_->SerializationData(), "00001000");
    ASSERT_EQ(host_.Events().size(), 1u);
    EXPECT_EQ(host_.Events()[0].code, SiteEvent::Serialization);
    host_.Clear();
    Dispatch("devserialnumber: Incremental 1001");  // no separator: nothing
    EXPECT_EQ(site_->SerializationData(), "00001000");
    // None is the one form that works without the mark: it empties both fields and raises no
    // event, whereas the line before it left them as they were.
    Dispatch("devserialnumber:  None ");
    EXPECT_EQ(site_->SerializationMode(), "");
    EXPECT_EQ(site_->SerializationData(), "");
    EXPECT_TRUE(host_.Events().empty());
}

// The words after loadresult: ignore case, and only frgood gives 1 in the event; cancelled and
// failed both give 0 and differ in the site's code alone.
TEST_F(SiteReply, LoadResultAndTheOtherKeywords) {
    struct {
        const char* line;
        uint8_t code;
        uint32_t ok;
    } cases[] = {
        {"loadresult: frGood", SITE_LOAD_LOADED, 1},
        {"loadresult: FRCANCELLED", SITE_LOAD_CANCELLED, 0},
        {"loadresult: frerror", SITE_LOAD_FAILED, 0},
    };
    for (const auto& c : cases) {
        host_.Clear();
        Dispatch(c.line);
        EXPECT_EQ(site_->LoadResultCode(), c.code);
        ASSERT_EQ(host_.Events().size(), 1u);
        EXPECT_EQ(host_.Events()[0].args.number, c.ok);
    }
    host_.Clear();
    // Here the word is compared with its case, unlike the result words, so ISREADY counts as not
    // found. The last three keywords are recognised and have no effect, which keeps them out of
    // the log.
    Dispatch("clienprogramisreadyanswer: isready");
    Dispatch("clienprogramisreadyanswer: notready");
    Dispatch("clienprogramisreadyanswer: ISREADY");
    Dispatch("logline: anything at all");
    Dispatch("devmastersnum: 5");
    Dispatch("prognameandsnres: x");
    EXPECT_EQ(host_.Logs(), (std::vector<std::string>{"RMT > Programmer is connected.\r\n",
                                                      "RMT > Programmer is not found.\r\n",
                                                      "RMT > Programmer is not found.\r\n"}));
    EXPECT_TRUE(host_.Events().empty());
}

TEST_F(SiteReply, ThroughTheLinkLinesAreTrimmedAndRepeatsDropped) {
    // After trimming, the first three pieces are the same text and only one is handled. The bytes
    // 0x81 and 0xFE count as blanks, so the fourth is a clean progress 12, which makes two writes
    // to the bar.
    Reply({"  optype: program progress 10 \r", "optype: program progress 10",
           "optype: program progress 10\t", "\x81optype: program progress 12\xFE", ""});
    // Five pieces handled; the second and third were repeats after trimming.
    EXPECT_EQ(bar_.sets.load(), 2);
    EXPECT_EQ(site_->Progress(), 12);
    // The empty piece replaces the remembered line as well, so a repeat is judged against the
    // piece directly before it.
    EXPECT_EQ(link_->LastLine(), "");
    // The empty piece is a line like any other: unknown, logged.
    ASSERT_FALSE(host_.Logs().empty());
    EXPECT_EQ(host_.Logs().back(), "RMT > Unkonw : \r\n");
}

// A line feed separates pieces and does not end them, so text that ends in one gives an empty last
// piece.
TEST_F(SiteReply, TextOfTwoLinesGivesThreePieces) {
    std::vector<std::pair<std::string, std::size_t>> pieces;
    programmer::SplitReceivedText("programisbusy\noptype progress 5\n",
                                  [&](const char* p, std::size_t n) { pieces.emplace_back(p, n); });
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].first, "programisbusy");
    EXPECT_EQ(pieces[1].first, "optype progress 5");
    EXPECT_EQ(pieces[2].first, "");
    EXPECT_EQ(pieces[2].second, 0u);

    pieces.clear();
    // The limit falls inside the run of letters, so the line feed at 3000 and the rest after it
    // are never reached.
    std::string big = std::string(3000, 'a') + "\nrest";
    programmer::SplitReceivedText(big.c_str(),
                                  [&](const char* p, std::size_t n) { pieces.emplace_back(p, n); });
    ASSERT_EQ(pieces.size(), 1u);  // cut at 2048 before the line feed
    EXPECT_EQ(pieces[0].second, 2048u);
}

TEST_F(SiteReply, BlankRule) {
    // 0x7F is not a blank, so trimming stops there and the 0xFF before it survives, though it
    // would be cut at an end.
    EXPECT_EQ(programmer::TrimBlanks("\x01\x20\x80 x y \xFF\x7F"), "x y \xFF\x7F");
    EXPECT_TRUE(programmer::IsReplyBlank('\xC8'));
    // '!' is the first character after the blank, so it marks the edge of the range.
    EXPECT_FALSE(programmer::IsReplyBlank('!'));
}

}  // namespace
