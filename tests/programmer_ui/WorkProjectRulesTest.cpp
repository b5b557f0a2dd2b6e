/*
 * Checks the text rules behind the dialog without opening a window: how sizes are shown, which
 * names a listing takes and which file names are read out of the project log. Each test compares
 * plain inputs with fixed results.
 */
#include <gtest/gtest.h>

#include "programmer/ProjectLogText.h"
#include "programmer/ui/WorkProjectRules.h"

using namespace programmer;

TEST(WorkProjectRules, SizeTakesCommasEveryThreeDigitsFromTheRight) {
    struct Case {
        uint64_t size;
        const char* shown;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {1234, "1,234"},
        {123456, "123,456"},
        {1234567, "1,234,567"},
        {4294967295ull, "4,294,967,295"},
        {4294967296ull + 1234, "1,234"},  // the low 32 bits
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFileSize(c.size), c.shown) << c.size;
}

// The edge cases: ".hex" counts although nothing stands before the dot, an empty extension takes
// only names without one, and "abcd" does not match a longer extension that begins with it.
TEST(WorkProjectRules, ListingTakesTheExtensionWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* ext;
        bool taken;
    } cases[] = {
        {"a.hex", "hex", true},  {"A.HEX", "hex", true},     {"a.b.hex", "hex", true},
        {"a.hexx", "hex", false}, {"ahex", "hex", false},    {"a.bin", "hex", false},
        {".hex", "hex", true},   {"readme", "", true},       {"a.hex", "", false},
        {"x.eprj", "eprj", true}, {"x.abcdefgh", "abcd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesExtension(c.name, c.ext), c.taken) << c.name << " / " << c.ext;
}

TEST(WorkProjectRules, LogLinesNameTheFilesTheyBeginWith) {
    const QString text =
        QString("2024/03/05 - 08:09:10\n"
        "\u2500\u2500\u2500\n"
        "   FILE01.HEX passed\n"
        "2024/01/05 file02.hex\n"
        "\tfile03.hex\n"
        "file04.bin\n"
        "file05.hexdump trailing\n"
        "file06.hex") + QChar(char16_t(kLogLoneLineFeed)) + "  file07.HEX\n"
        "no extension here\n";
    // Names come back in small letters without leading blanks. The date stays part of the second
    // name, "file05.hexdump" is taken whole although it only begins with the extension, and the
    // lone line feed mark splits file06 and file07 into two lines.
    EXPECT_EQ(LogFileNames(text, "hex"),
              QStringList({"file01.hex", "2024/01/05 file02.hex", "file03.hex", "file05.hexdump", "file06.hex",
                           "file07.hex"}));
    EXPECT_EQ(LogFileNames(text, "bin"), QStringList({"file04.bin"}));
    EXPECT_TRUE(LogFileNames("", "hex").isEmpty());
}
