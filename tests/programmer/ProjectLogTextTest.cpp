/*
 * Checks that the bytes of a project log survive being decoded to text and encoded again, whatever
 * they hold. Some tests pin how given bytes are shown; others send tables, all byte pairs and
 * random strings through RoundTrip, which must return its input. The last test goes from typed
 * text to bytes, where a character outside the code page becomes '?'. The tests share no state, so
 * their order does not matter.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "programmer/ProjectLogText.h"

using programmer::DecodeProjectLog;
using programmer::EncodeProjectLog;
using programmer::kLogLoneLineFeed;
using programmer::kLogRawByteBase;

namespace {

// Sixteen two-byte characters and CR LF, 34 bytes in all, which decode to sixteen U+2500 and one
// '\n'.
std::string Separator() {
    std::string s;
    for (int i = 0; i < 16; ++i) s += "\xA6\xA1";
    return s + "\r\n";
}

// Starts from bytes because only this direction is lossless; typed text may change, as "ok
// \U0001F600!" does.
std::string RoundTrip(const std::string& bytes) { return EncodeProjectLog(DecodeProjectLog(bytes)); }

}  // namespace

TEST(ProjectLogText, ALogAsTheConsoleWritesItShowsItsSeparatorAsBoxDrawing) {
    const std::string file = "2024/03/05 - 08:09:10\r\n" + Separator() + "file01.hex\r\nfile02.hex\r\n";
    const std::u32string text = DecodeProjectLog(file);
    EXPECT_EQ(text, U"2024/03/05 - 08:09:10\n" + std::u32string(16, U'\u2500') + U"\nfile01.hex\nfile02.hex\n");
    EXPECT_EQ(EncodeProjectLog(text), file);
}

TEST(ProjectLogText, KoreanTextDecodesToHangul) {
    EXPECT_EQ(DecodeProjectLog("\xC7\xD1\xB1\xDB ok\r\n"), U"\uD55C\uAE00 ok\n");
}

TEST(ProjectLogText, BytesThatAreNoCharacterComeBackUnchanged) {
    // Such a byte is shown as this base plus its value, so 0xFF becomes raw + 0xFF and NUL becomes
    // raw itself. A lone LF needs a character of its own, because '\n' in the text already stands
    // for CR LF.
    const char32_t raw = kLogRawByteBase;
    struct Case {
        std::string bytes;
        std::u32string shown;
    } cases[] = {
        {"a\rb", {U'a', raw + 0x0D, U'b'}},                   // a lone CR
        {"a\nb", {U'a', kLogLoneLineFeed, U'b'}},             // a lone LF
        {std::string("a\0b", 3), {U'a', raw, U'b'}},          // NUL
        {"\xFF", {raw + 0xFF}},                               // never a lead byte
        {"\x80", {raw + 0x80}},
        {"x\xA6", {U'x', raw + 0xA6}},                        // a lead byte at the end
        {"\xA6 \xA1", {raw + 0xA6, U' ', raw + 0xA1}},        // a lead byte before a blank
        {"\x7F\t", {raw + 0x7F, U'\t'}},                      // DEL and TAB
        {"\r\r\n\n", {raw + 0x0D, U'\n', kLogLoneLineFeed}},  // CR before CR LF, LF after it
        {"\xC7\xD1\xC7", {U'\uD55C', raw + 0xC7}},            // a whole character, then half of one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeProjectLog(c.bytes), c.shown) << "bytes of length " << c.bytes.size();
        EXPECT_EQ(RoundTrip(c.bytes), c.bytes);
    }
}

// All 65536 pairs, so each lead byte meets each possible second byte, and CR and LF meet in both
// orders.
TEST(ProjectLogText, EveryPairOfBytesRoundTrips) {
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const std::string bytes{static_cast<char>(a), static_cast<char>(b)};
            ASSERT_EQ(RoundTrip(bytes), bytes) << std::hex << a << " " << b;
        }
    }
}

TEST(ProjectLogText, RandomByteStringsRoundTrip) {
    // The fixed seed repeats the same strings on each run, so the index in a failure message is
    // enough to find one again. Length 0 is included.
    std::mt19937 gen(20240305);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 80);
    for (int i = 0; i < 3000; ++i) {
        std::string bytes(static_cast<std::size_t>(length(gen)), '\0');
        for (char& ch : bytes) ch = static_cast<char>(byte(gen));
        ASSERT_EQ(RoundTrip(bytes), bytes) << "string " << i;
    }
}

TEST(ProjectLogText, TypedTextIsWrittenInTheCodePage) {
    struct Case {
        std::u32string typed;
        std::string written;
    } cases[] = {
        {U"\uD55C\uAE00", "\xC7\xD1\xB1\xDB"},
        {U"a\nb", "a\r\nb"},
        {std::u32string(2, U'\u2500'), "\xA6\xA1\xA6\xA1"},
        {U"a\u2028b", "a\nb"},
        {U"ok \U0001F600!", "ok ?!"},  // no such character in the code page
        {U"", ""},
    };
    // '\n' is written as CR LF but U+2028 as a bare LF, which keeps the two line ends apart.
    for (const Case& c : cases) EXPECT_EQ(EncodeProjectLog(c.typed), c.written);
}
