// The INI file as Windows reads and writes it: the cases of Wine's conformance tests of the
// private-profile functions (kernel32's profile tests, which pass on Windows), as far as the
// INI layer offers the call: GetPrivateProfileString, GetPrivateProfileInt and
// WritePrivateProfileString with a section and a key. Listings (a null section or key),
// GetPrivateProfileSection, deletion by a null value, the registry mapping and the search
// of the Windows folder for a bare file name have no counterpart here.
//
// Settings files move between line PCs of both systems, so each read case runs on the file
// with CR LF, with CR alone and with LF alone as its line ends: Windows takes all three.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "IniFixture.h"
#include "settings/IniFile.h"

using settings::IniFile;

namespace {

enum class Call { String, Int };

// Where the file is: the test's scratch file with the given bytes, no file at all, or an
// empty file name.
enum class Where { Scratch, Missing, EmptyName };

struct WindowsRead {
    std::string name;
    Where where;
    std::string file;  // the bytes, line ends written as "\n" (see WithEachLineEnd)
    std::string section;
    std::string key;
    Call call;
    std::string def;       // GetString's default
    int32_t intDef;        // GetInt's default
    std::size_t size;      // GetString's buffer size
    std::string text;      // GetString's text
    uint32_t ret;          // the Windows return: the text's length, or GetInt's UINT
};

// The name alone in a failure report (the file's bytes are in the case list).
void PrintTo(const WindowsRead& c, std::ostream* os) { *os << c.name; }

WindowsRead Str(std::string name, std::string file, std::string section, std::string key, std::string def,
                std::size_t size, std::string text) {
    const uint32_t ret = static_cast<uint32_t>(text.size());
    return {std::move(name), Where::Scratch, std::move(file), std::move(section), std::move(key), Call::String,
            std::move(def), 0, size, std::move(text), ret};
}

WindowsRead Int(std::string name, std::string file, std::string section, std::string key, int32_t def,
                uint32_t ret) {
    return {std::move(name), Where::Scratch, std::move(file), std::move(section), std::move(key), Call::Int, "", def,
            0, "", ret};
}

WindowsRead At(Where where, WindowsRead c) {
    c.where = where;
    return c;
}

constexpr std::size_t kMaxPath = 260;

// The file of Wine's GetPrivateProfileString series.
const std::string kSeries =
    "[section1]\n"
    "name1=val1\n"
    "name2=\"val2\"\n"
    "name3\n"
    "name4=a\n"
    "[section2]\n";

// Its test of key listing: a line without '=' is no key; the file was written with its
// terminating zero.
const std::string kKeys = std::string("[s]\nname1=val1\nname2=\nname3\nname4=val4\n") + '\0';
// Keys before any section, an empty section name, an empty key name.
const std::string kEmptyNames =
    std::string("\nkey=val_no_section\n[]\nkey=val_e_section\n[s]\n=val_no_key\n[t]\n") + '\0';
// Its test of sections: an empty section, a section holding only a key without a name.
const std::string kSections =
    std::string("[section1]\nname1=val1\nname2=\nname3\nname4=val4\n[section2]\n[section3]\n=val5\n") + '\0';

std::string IntFile(const std::string& value) { return "[Test]\nProfileInt=" + value + "\n"; }

std::vector<WindowsRead> Cases() {
    std::vector<WindowsRead> c = {
        // GetPrivateProfileString.
        Str("empty_section", kSeries, "", "name1", "default", kMaxPath, "default"),
        Str("missing_section", kSeries, "notasection", "name1", "default", kMaxPath, "default"),
        Str("empty_section_no_default", kSeries, "", "name1", "", kMaxPath, ""),
        Str("default_with_trailing_blanks", kSeries, "", "name1", "default  ", kMaxPath, "default"),
        Str("default_with_inner_and_trailing_blanks", kSeries, "", "name1", "one two  ", kMaxPath, "one two"),
        Str("default_with_an_inner_blank", kSeries, "", "name1", "one two", kMaxPath, "one two"),
        Str("empty_key", kSeries, "section1", "", "default", kMaxPath, "default"),
        Str("missing_key", kSeries, "section1", "notakey", "default", kMaxPath, "default"),
        Str("empty_key_no_default", kSeries, "section1", "", "", kMaxPath, ""),
        Str("empty_key_default_with_trailing_blanks", kSeries, "section1", "", "default  ", kMaxPath, "default"),
        At(Where::EmptyName, Str("empty_file_name", kSeries, "section1", "name1", "default", kMaxPath, "default")),
        At(Where::Missing, Str("missing_file", "", "section1", "name1", "default", kMaxPath, "default")),
        Str("size_0", kSeries, "section1", "name1", "default", 0, ""),
        Str("size_cuts_the_value", kSeries, "section1", "name1", "default", 4, "val"),
        Str("size_just_enough", kSeries, "section1", "name1", "default", 5, "val1"),
        Str("one_character", kSeries, "section1", "name4", "default", kMaxPath, "a"),
        Str("one_character_size_1", kSeries, "section1", "name4", "default", 1, ""),
        Str("quotes_are_stripped", kSeries, "section1", "name2", "default", kMaxPath, "val2"),
        Str("key_case_does_not_matter", kSeries, "section1", "NaMe1", "default", kMaxPath, "val1"),
        Str("plain_read", kSeries, "section1", "name1", "default", kMaxPath, "val1"),
        Str("section_without_keys", kSeries, "section2", "DoesntExist", "", kMaxPath, ""),
        // The key listing's file, one key at a time.
        Str("listed_key", kKeys, "s", "name1", "default", 100, "val1"),
        Str("key_with_empty_value", kKeys, "s", "name2", "default", 100, ""),
        Str("line_without_equals_is_no_key", kKeys, "s", "name3", "default", 100, "default"),
        Str("key_before_the_end_zero", kKeys, "s", "name4", "default", 100, "val4"),
        Str("empty_section_name", kEmptyNames, "", "key", "", 100, "val_e_section"),
        Str("empty_key_name", kEmptyNames, "s", "", "", 100, "val_no_key"),
        Str("section_of_no_keys", kSections, "section2", "name1", "default", 100, "default"),
        Str("key_without_a_name", kSections, "section3", "", "default", 100, "val5"),
        Str("no_key_in_an_unnamed_line", kSections, "section1", "name3", "default", 100, "default"),
        Str("section_name_in_blanks", "[ section1 ]\n[section2]\nname=v\n[ section3 ]\nk=w\n", "section3", "k",
            "default", 100, "w"),
        // The files of its tests of files opened by other programs, read as they are.
        Str("another_programs_file", "[Test]\nProfileInt=123\n", "Test", "ProfileInt", "", kMaxPath, "123"),
        // GetPrivateProfileInt: a missing key gives the default; a value, its decimal
        // prefix with the sign, wrapped to 32 bits.
        At(Where::Missing, Int("int_missing_file_default_minus_1", "", "Test", "ProfileInt", -1, 4294967295u)),
        At(Where::Missing, Int("int_missing_file_default_1", "", "Test", "ProfileInt", 1, 1)),
        Int("int_minus_1", IntFile("-1"), "Test", "ProfileInt", -1, 4294967295u),
        Int("int_minus_1_default_1", IntFile("-1"), "Test", "ProfileInt", 1, 4294967295u),
        Int("int_1", IntFile("1"), "Test", "ProfileInt", -1, 1),
        Int("int_1_default_1", IntFile("1"), "Test", "ProfileInt", 1, 1),
        Int("int_plus_1", IntFile("+1"), "Test", "ProfileInt", -1, 1),
        Int("int_plus_1_default_1", IntFile("+1"), "Test", "ProfileInt", 1, 1),
        Int("int_2_to_the_32", IntFile("4294967296"), "Test", "ProfileInt", -1, 0),
        Int("int_2_to_the_32_default_1", IntFile("4294967296"), "Test", "ProfileInt", 1, 0),
        Int("int_2_to_the_32_plus_1", IntFile("4294967297"), "Test", "ProfileInt", -1, 1),
        Int("int_2_to_the_32_plus_1_default_1", IntFile("4294967297"), "Test", "ProfileInt", 1, 1),
        Int("int_minus_2_to_the_32_minus_1", IntFile("-4294967297"), "Test", "ProfileInt", -1, 4294967295u),
        Int("int_minus_2_to_the_32_minus_1_default_1", IntFile("-4294967297"), "Test", "ProfileInt", 1,
            4294967295u),
        Int("int_letter_inside", IntFile("42A94967297"), "Test", "ProfileInt", -1, 42),
        Int("int_letter_inside_default_1", IntFile("42A94967297"), "Test", "ProfileInt", 1, 42),
        Int("int_letter_first", IntFile("B4294967297"), "Test", "ProfileInt", -1, 0),
        Int("int_letter_first_default_1", IntFile("B4294967297"), "Test", "ProfileInt", 1, 0),
        Int("int_of_another_programs_file", "[Test]\nProfileInt=123\n", "Test", "ProfileInt", 0, 123),
    };
    return c;
}

std::string Replaced(const std::string& s, const std::string& lineEnd) {
    std::string out;
    for (char ch : s) {
        if (ch == '\n') out += lineEnd;
        else out += ch;
    }
    return out;
}

// Every case with a file on CR LF, CR and LF line ends.
std::vector<WindowsRead> WithEachLineEnd(const std::vector<WindowsRead>& cases) {
    std::vector<WindowsRead> out;
    for (const WindowsRead& c : cases) {
        if (c.where == Where::Missing) {
            out.push_back(c);
            continue;
        }
        for (const auto& [tag, end] : {std::pair<const char*, const char*>{"crlf", "\r\n"}, {"cr", "\r"}, {"lf", "\n"}}) {
            WindowsRead v = c;
            v.name += std::string("_") + tag;
            v.file = Replaced(c.file, end);
            out.push_back(v);
        }
    }
    return out;
}

class IniAsWindowsReads : public ::testing::TestWithParam<WindowsRead> {};

TEST_P(IniAsWindowsReads, AgreesWithWindows) {
    const WindowsRead& c = GetParam();
    IniScratch s;
    std::string path = s.path;
    if (c.where == Where::Scratch) s.Write(c.file);
    if (c.where == Where::Missing) path = (s.dir / "not_here.ini").string();
    if (c.where == Where::EmptyName) {
        s.Write(c.file);
        path.clear();
    }
    const IniFile f(path);
    if (c.call == Call::String) {
        const std::string got = f.GetString(c.section, c.key, c.def, c.size);
        EXPECT_EQ(got, c.text);
        EXPECT_EQ(got.size(), c.ret);
    } else {
        EXPECT_EQ(static_cast<uint32_t>(f.GetInt(c.section, c.key, c.intDef)), c.ret);
    }
}

INSTANTIATE_TEST_SUITE_P(WineProfileSuite, IniAsWindowsReads, ::testing::ValuesIn(WithEachLineEnd(Cases())),
                         [](const auto& info) { return info.param.name; });

// WritePrivateProfileString, then reads of what was written: the file's bytes where Windows
// gives them (its new files end their lines in CR LF), the values in any case.
struct Write {
    std::string section, key, value;
};
struct Read {
    std::string section, key, text;  // read with the default "default"
};
struct WindowsWrite {
    const char* name;
    std::optional<std::string> before;  // none: no file
    std::vector<Write> writes;
    std::optional<std::string> after;   // none: Windows leaves the bytes open
    std::vector<Read> reads;
};

void PrintTo(const WindowsWrite& c, std::ostream* os) { *os << c.name; }

class IniAsWindowsWrites : public ::testing::TestWithParam<WindowsWrite> {};

TEST_P(IniAsWindowsWrites, AgreesWithWindows) {
    const WindowsWrite& c = GetParam();
    IniScratch s;
    if (c.before) s.Write(*c.before);
    IniFile f(s.path);
    for (const Write& w : c.writes) EXPECT_TRUE(f.WriteString(w.section, w.key, w.value)) << w.key;
    if (c.after) {
        EXPECT_EQ(s.Read(), *c.after);
    }
    for (const Read& r : c.reads) EXPECT_EQ(f.GetString(r.section, r.key, "default", 70000), r.text) << r.key;
}

const std::string kBeforeFirstSection("Data \0 before \0 first \0 section", 31);

INSTANTIATE_TEST_SUITE_P(
    WineProfileSuite, IniAsWindowsWrites,
    ::testing::Values(
        WindowsWrite{"empty_value", std::nullopt, {{"App", "key", ""}}, "[App]\r\nkey=\r\n", {{"App", "key", ""}}},
        WindowsWrite{"a_file_built_up",
                     std::nullopt,
                     {{"App1", "key1", "string1"},
                      {"App1", "key2", "string2"},
                      {"App1", "key3", "string3"},
                      {"App2", "key4", "string4"},
                      {"App3", "key5", "string5"}},
                     "[App1]\r\nkey1=string1\r\nkey2=string2\r\nkey3=string3\r\n[App2]\r\nkey4=string4\r\n"
                     "[App3]\r\nkey5=string5\r\n",
                     {{"App1", "key2", "string2"}, {"app3", "KEY5", "string5"}}},
        WindowsWrite{"zero_bytes_before_the_first_section_are_kept",
                     kBeforeFirstSection,
                     {{"section1", "key1", "string1"}},
                     kBeforeFirstSection + "\r\n[section1]\r\nkey1=string1\r\n",
                     {{"section1", "key1", "string1"}}},
        WindowsWrite{"the_file_stays_usable",
                     Replaced(kKeys, "\r\n"),
                     {{"s", "name5", "val5"}},
                     std::nullopt,
                     {{"s", "name1", "val1"},
                      {"s", "name2", ""},
                      {"s", "name3", "default"},
                      {"s", "name4", "val4"},
                      {"s", "name5", "val5"}}},
        WindowsWrite{"a_cr_file_stays_usable",
                     Replaced(kSeries, "\r"),
                     {{"section1", "name5", "val5"}, {"section2", "k", "v"}, {"section1", "name1", "new"}},
                     std::nullopt,
                     {{"section1", "name1", "new"},
                      {"section1", "name2", "val2"},
                      {"section1", "name3", "default"},
                      {"section1", "name4", "a"},
                      {"section1", "name5", "val5"},
                      {"section2", "k", "v"}}},
        WindowsWrite{"a_value_of_65000_characters",
                     std::nullopt,
                     {{"App", "key", std::string(65000, 'a')}},
                     "[App]\r\nkey=" + std::string(65000, 'a') + "\r\n",
                     {{"App", "key", std::string(65000, 'a')}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each read sees the file as it is now: a changed file, then none (Windows' cache of
// profile files must not show an old value).
TEST(IniAsWindows, EachReadSeesTheFileAsItIsNow) {
    IniScratch s;
    const IniFile f(s.path);
    s.Write("[Test]\nProfileInt=123\n");
    EXPECT_EQ(f.GetInt("Test", "ProfileInt", 0), 123);
    s.Write("[Test]\nProfileInt=124\n");
    EXPECT_EQ(f.GetInt("Test", "ProfileInt", 0), 124);
    std::filesystem::remove(s.path);
    EXPECT_EQ(f.GetInt("Test", "ProfileInt", 421), 421);
}

}  // namespace
