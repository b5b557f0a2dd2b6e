/*
 * Checks IniFile against real files on disk: what it reads back, which bytes a write leaves, and
 * what happens when a write can't go through. The three parameterized suites each take a row from
 * a table, put its bytes into a fresh IniScratch folder, run IniFile on that path and compare the
 * result. The single tests deal with missing files, file modes, links and a full disk. File
 * contents are compared byte for byte, so the line ends in the expected strings matter.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "../SmallTmpfs.h"
#include "IniFixture.h"
#include "settings/IniFile.h"

using settings::IniFile;

// One row runs both GetString and GetInt, so it fixes the text and the number that a line yields.
// The name becomes the test's suffix, so it must be unique in the table and hold only letters,
// digits and underscores.
struct ReadCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string expectString;  // GetString with default "dflt" and size 16
    int32_t expectInt;         // GetInt with default -7
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, ReadsAsWindowsDoes) {
    const ReadCase& c = GetParam();
    IniScratch s;
    s.Write(c.file);
    IniFile f(s.path);
    EXPECT_EQ(f.GetString(c.section, c.key, "dflt", 16), c.expectString);
    EXPECT_EQ(f.GetInt(c.section, c.key, -7), c.expectInt);
}

// GetInt uses its default only when the key isn't found: "abc" and an empty value give 0, not -7.
// Size 16 leaves 15 characters, so value_cut_to_size yields "0123456789ABCDE", while GetInt stops
// at the A and gives 123456789. In first_duplicate_section_wins, j sits only in the second [A],
// which is not searched. The binary row needs its explicit length because a plain literal would
// end at the zero byte; 15 bytes run up to and including k=3.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        ReadCase{"plain", "[TIMES]\r\nInputWait=2500\r\n", "TIMES", "InputWait", "2500", 2500},
        ReadCase{"case_free_names", "[times]\r\ninputwait=12\r\n", "TIMES", "INPUTWAIT", "12", 12},
        ReadCase{"lf_only", "[TIMES]\nInputWait=5\n", "TIMES", "InputWait", "5", 5},
        ReadCase{"text_after_number", "[TIMES]\r\nInputWait=2500ms\r\n", "TIMES", "InputWait", "2500ms", 2500},
        ReadCase{"not_a_number", "[TIMES]\r\nInputWait=abc\r\n", "TIMES", "InputWait", "abc", 0},
        ReadCase{"negative", "[TIMES]\r\nMarkerWork=-5\r\n", "TIMES", "MarkerWork", "-5", -5},
        ReadCase{"missing_key", "[TIMES]\r\nOther=1\r\n", "TIMES", "InputWait", "dflt", -7},
        ReadCase{"missing_section", "[MISC]\r\nInputWait=1\r\n", "TIMES", "InputWait", "dflt", -7},
        ReadCase{"key_with_blank", "[TIMES]\r\nPGM timeout=30\r\n", "TIMES", "PGM timeout", "30", 30},
        ReadCase{"blanks_around", "[ TIMES ]\r\n  Buzzer  =  4  \r\n", "TIMES", "Buzzer", "4", 4},
        ReadCase{"first_duplicate_key_wins", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "1", 1},
        ReadCase{"first_duplicate_section_wins", "[A]\r\nk=1\r\n[B]\r\n[A]\r\nk=2\r\nj=3\r\n", "A", "j",
                 "dflt", -7},
        ReadCase{"line_without_equals", "[A]\r\ngarbage line\r\nk=9\r\n", "A", "k", "9", 9},
        ReadCase{"value_cut_to_size", "[A]\r\nk=0123456789ABCDEFGHIJ\r\n", "A", "k", "0123456789ABCDE", 123456789},
        ReadCase{"empty_value", "[A]\r\nk=\r\n", "A", "k", "", 0},
        ReadCase{"binary_bytes", std::string("[A]\r\n\x01\xff\x00zz\r\nk=3\r\n", 15), "A", "k", "3", 3},
        ReadCase{"quoted_value", "[A]\r\nk=\"hello\"\r\n", "A", "k", "hello", 0},
        ReadCase{"no_final_line_end", "[A]\r\nk=42", "A", "k", "42", 42}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFile, MissingFileGivesDefaults) {
    IniFile f("/nonexistent/ZorvCons.ini");
    EXPECT_EQ(f.GetString("A", "k", "def", 100), "def");
    EXPECT_EQ(f.GetInt("A", "k", 51), 51);
    // A default obeys the size as a value does: 5 leaves four characters.
    EXPECT_EQ(f.GetString("A", "k", "toolongdefault", 5), "tool");
}

// The junk line has no '=' and must be skipped whole; a reader with a fixed line buffer could take
// its tail for a new line. Finding j shows that the scan resumes at the right place after the long
// value.
TEST(IniFile, VeryLongLinesReadWhole) {
    IniScratch s;
    std::string big(100000, 'x');
    s.Write("[A]\r\njunk" + big + "\r\nk=" + big + "\r\nj=1\r\n");
    IniFile f(s.path);
    EXPECT_EQ(f.GetString("A", "k", "", 1000).size(), 999u);
    EXPECT_EQ(f.GetInt("A", "j", 0), 1);
}

struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, WritesInPlaceOrAppends) {
    const WriteCase& c = GetParam();
    IniScratch s;
    // An empty `before` means no file at all, so IniFile starts from a path that doesn't exist
    // yet.
    if (!c.before.empty()) s.Write(c.before);
    IniFile f(s.path);
    EXPECT_TRUE(f.WriteString(c.section, c.key, c.value));
    EXPECT_EQ(s.Read(), c.after);
    EXPECT_EQ(f.GetString(c.section, c.key, "", 256), c.value);
}

// A replaced line takes the caller's spelling of the key, so k=old becomes K=new, while the
// section header keeps its own. An added key goes ahead of the blank line that separates its
// section from [B]. A last line without an end is ended first: "x=1" becomes "x=1\r\nk=v\r\n".
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    ::testing::Values(
        WriteCase{"creates_file", "", "CONFIGURATION", "TUBE LENGTH", "40",
                  "[CONFIGURATION]\r\nTUBE LENGTH=40\r\n"},
        WriteCase{"replaces_in_place", "[A]\r\nx=1\r\nk=old\r\ny=2\r\n", "a", "K", "new",
                  "[A]\r\nx=1\r\nK=new\r\ny=2\r\n"},
        WriteCase{"appends_to_section", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "k", "3",
                  "[A]\r\nx=1\r\nk=3\r\n\r\n[B]\r\ny=2\r\n"},
        WriteCase{"appends_section_at_end", "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        WriteCase{"keeps_lf_files_lf", "[A]\nx=1\n", "A", "k", "v", "[A]\nx=1\nk=v\n"},
        WriteCase{"no_final_line_end", "[A]\r\nx=1", "A", "k", "v", "[A]\r\nx=1\r\nk=v\r\n"},
        // A lone CR ends a line, as Windows reads it: the line keeps its end, and the
        // new line follows with the file's own line end.
        WriteCase{"lone_cr_at_the_end_of_an_lf_file", "[A]\nx=1\r", "A", "k", "v",
                  "[A]\nx=1\rk=v\n"},
        WriteCase{"lone_cr_before_a_new_section", "[A]\nx=1\r", "B", "k", "v",
                  "[A]\nx=1\r[B]\nk=v\n"},
        WriteCase{"keeps_cr_files_cr", "[A]\rx=1\r[B]\ry=2", "A", "k", "v",
                  "[A]\rx=1\rk=v\r[B]\ry=2"},
        WriteCase{"first_duplicate_changed", "[A]\r\nk=1\r\n[A]\r\nk=2\r\n", "A", "k", "9",
                  "[A]\r\nk=9\r\n[A]\r\nk=2\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFile, WriteIntWritesSignedDecimal) {
    IniScratch s;
    IniFile f(s.path);
    EXPECT_TRUE(f.WriteInt("TIMES", "MarkerWork", -5));
    EXPECT_EQ(f.GetInt("TIMES", "MarkerWork", 0), -5);
    EXPECT_EQ(s.Read(), "[TIMES]\r\nMarkerWork=-5\r\n");
}

TEST(IniFile, ReadOnlyFileRefusesWritesAndStaysIntact) {
    IniScratch s;
    s.Write("[A]\r\nk=1\r\n");
    std::filesystem::permissions(s.path, std::filesystem::perms::owner_read);
    IniFile f(s.path);
    EXPECT_FALSE(f.WriteString("A", "k", "2"));
    EXPECT_EQ(f.GetString("A", "k", "", 10), "1");
}

TEST(IniFile, UnwritableFolderFailsQuietly) {
    IniFile f("/nonexistent/folder/ZorvCons.ini");
    EXPECT_FALSE(f.WriteString("A", "k", "2"));
}

// A line break in any part of a write would add lines of its own: refused, file unchanged.
struct InjectCase {
    const char* name;
    std::string section, key, value;
};

class IniInjection : public ::testing::TestWithParam<InjectCase> {};

// If a break slipped through, each row would plant an [Administrator] section with Password=x, and
// the last read would give "x" instead of "none".
TEST_P(IniInjection, LineBreaksAreRefusedAndNothingChanges) {
    const InjectCase& c = GetParam();
    IniScratch s;
    const std::string before = "[MISC]\r\nFileExt=hex\r\n";
    s.Write(before);
    IniFile f(s.path);
    EXPECT_FALSE(f.WriteString(c.section, c.key, c.value));
    EXPECT_EQ(s.Read(), before);
    EXPECT_EQ(f.GetString("Administrator", "Password", "none", 64), "none");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniInjection,
    ::testing::Values(
        InjectCase{"lf_in_value", "MISC", "WorkProjectFolder", "/p\n[Administrator]\nPassword=x"},
        InjectCase{"crlf_in_value", "MISC", "WorkProjectFolder", "/p\r\n[Administrator]\r\nPassword=x"},
        InjectCase{"cr_in_value", "MISC", "WorkProjectFolder", "/p\r[Administrator]\rPassword=x"},
        InjectCase{"lf_in_key", "MISC", "k\n[Administrator]\nPassword", "x"},
        InjectCase{"lf_in_section", "MISC]\n[Administrator", "Password", "x"},
        InjectCase{"cr_in_section", "MISC]\r[Administrator", "Password", "x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFile, NewFileIsReadableByItsOwnerOnlyAndAnOldFileKeepsItsMode) {
    IniScratch s;
    IniFile f(s.path);
    ASSERT_TRUE(f.WriteString("Administrator", "Password", "secret"));
    struct stat st {};
    ASSERT_EQ(stat(s.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A writer that builds a new file and swaps it in must carry 0640 over rather than fall back
    // to 0600.
    ASSERT_EQ(chmod(s.path.c_str(), 0640), 0);
    ASSERT_TRUE(f.WriteString("MISC", "FileExt", "bin"));
    ASSERT_EQ(stat(s.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(f.GetString("Administrator", "Password", "", 64), "secret");
}

// The read uses the real path, so it sees the change only if the write followed the link;
// is_symlink catches a write that swapped the link itself for a plain file.
TEST(IniFile, WriteThroughALinkReplacesItsTarget) {
    IniScratch s;
    s.Write("[A]\r\nk=1\r\n");
    const std::string link = (s.dir / "link.ini").string();
    ASSERT_EQ(symlink(s.path.c_str(), link.c_str()), 0);
    IniFile f(link);
    ASSERT_TRUE(f.WriteString("A", "k", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(s.Read(), "[A]\r\nk=2\r\n");
}

// On a full disk the old file stays whole (the in-place rewrite used to cut it at the
// last page that could be written) and the write reports failure.
TEST(IniFile, FullDiskLeavesTheOldFileWhole) {
    SmallTmpfs fs;
    SKIP_UNLESS_MOUNTED(fs);
    const std::string path = fs.Dir() + "/ZorvCons.ini";
    // Just under one page, so that the grown file needs a second one.
    std::string before = "[TIMES]\r\n";
    // The loop stops at 4001 bytes and the password lines add 32, giving 4033. The refused write
    // would add 228 more, 4261 in all, past the 4096 of one page.
    for (int i = 0; before.size() < 4000; ++i) before += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    before += "[Administrator]\r\nPassword=last\r\n";
    ASSERT_LT(before.size(), 4096u);
    { std::ofstream(path, std::ios::binary) << before; }
    // The disk is filled only after the file is in place, or there would be no room for `before`.
    ASSERT_TRUE(fs.Fill());

    IniFile f(path);
    EXPECT_FALSE(f.WriteString("MISC", "WorkProjectFolder", std::string(200, 'p')));
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), before);
    // Nothing of the failed write is left beside it.
    int entries = 0;
    // The file named filler is left out of the count, so the one entry that remains is the INI
    // file; a leftover temporary file would make it two.
    for (const auto& e : std::filesystem::directory_iterator(fs.Dir())) entries += e.path().filename() != "filler";
    EXPECT_EQ(entries, 1);
}
