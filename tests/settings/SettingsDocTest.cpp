// The settings document (docs/settings.md) against the sources: every key that the code
// reads from the INI file is documented, and every documented key is still read. Also the
// man page and the example INI file made from it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "IniFixture.h"
#include "SettingsDoc.h"
#include "settings/Keys.h"
#include "settings/RunningSettings.h"

namespace fs = std::filesystem;
using namespace settingsdoc;

namespace {

std::string ReadText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The program's own sources: what the console, pgsim, the remote-control library and the
// command-line tools read (the tests' fixtures are not the program).
std::vector<SourceFile> ProgramSources() {
    std::vector<SourceFile> files;
    for (const char* top : {"src", "sim", "remotelib", "tools"}) {
        for (const auto& e : fs::recursive_directory_iterator(fs::path(ZORV_SOURCE) / top)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            files.push_back({fs::relative(e.path(), ZORV_SOURCE).string(), ReadText(e.path())});
        }
    }
    return files;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

Doc TheDoc() { return ParseDoc(ReadText(fs::path(ZORV_SOURCE) / "docs" / "settings.md")); }

}  // namespace

TEST(SettingsDoc, EveryKeyTheCodeReadsIsDocumentedAndNoOther) {
    const Doc doc = TheDoc();
    ASSERT_FALSE(doc.keys.empty()) << "docs/settings.md has no key table";
    const SourceReads reads = ScanSources(ProgramSources());
    // The scan itself must see the key table and the direct reads, or the check proves nothing.
    ASSERT_TRUE(reads.keys.count({"CONFIGURATION", "TUBE LENGTH"}));
    ASSERT_TRUE(reads.keys.count({"PGSIM", "OpTime"}));
    ASSERT_TRUE(reads.keys.count({"Administrator", "Password"}));
    const std::vector<std::string> differences = Differences(doc, reads);
    EXPECT_TRUE(differences.empty()) << "docs/settings.md and the sources differ:\n" << Joined(differences);
}

// The scanner on small sources, one case per kind of read and per fault it must report.
TEST(SettingsDoc, ScannerNamesEachKindOfReadAndReportsWhatItCannot) {
    const std::string keyTable =
        "inline constexpr IntKey Used{\"ONE\", \"Used\", 0};\n"
        "inline constexpr TextKey ByAlias{\"ONE\", \"ByAlias\", \"\", 10};\n"
        "inline constexpr IntKey Unused{\"ONE\", \"Unused\", 0};\n";
    struct Case {
        const char* what;
        std::string source;
        std::set<KeyName> keys;
        std::size_t unresolved;
    };
    const Case cases[] = {
        {"a descriptor through keys::", "int x = settings::keys::Used.Read();", {{"ONE", "Used"}}, 0},
        {"a descriptor through an alias",
         "namespace k = settings::keys;\n auto v = k::ByAlias.Read(ini);", {{"ONE", "ByAlias"}}, 0},
        {"a descriptor only declared counts as not read", "// IniFile\n", {}, 0},
        {"literals", "settings::IniFile ini(p); ini.GetInt(\"TWO\", \"Speed\", 3);", {{"TWO", "Speed"}}, 0},
        {"named constants and a variable section",
         "// IniFile\nconstexpr const char* kSec = \"THREE\";\nconst char* s = \"FOUR\";\n"
         "ini.GetString(kSec, \"Name\", \"\", 12); f.GetInt(s, \"Count\", 1);",
         {{"THREE", "Name"}, {"FOUR", "Count"}}, 0},
        {"a descriptor's section and key", "// IniFile\nini.HasKey(k::Used.section, k::Used.key);", {{"ONE", "Used"}}, 0},
        {"a key held in a variable is reported", "// IniFile\nini.GetString(\"FIVE\", keyName, \"\", 4);", {}, 1},
        {"reads outside the INI file's users are not INI reads", "q.GetString(column, maxChars);", {}, 0},
    };
    for (const Case& c : cases) {
        const SourceReads r = ScanSources({{"src/settings/Keys.h", keyTable}, {"src/x/User.cpp", c.source}});
        EXPECT_EQ(r.keys, c.keys) << c.what;
        EXPECT_EQ(r.unresolved.size(), c.unresolved) << c.what;
    }
}

TEST(SettingsDoc, ACheckReportsAKeyMissingFromTheDocAndOneNoLongerRead) {
    const Doc doc = ParseDoc(
        "# Settings\n\n## [ONE]\n\n| Key | Default | Limits | Meaning |\n|---|---|---|---|\n"
        "| `Kept` | 1 | 0 or 1 | kept |\n| `Gone` | 0 | none | no longer read |\n"
        "| `kept` | 1 | 0 or 1 | again, in another case |\n| Loose | 1 | x | a row without its key |\n");
    SourceReads reads;
    reads.keys = {{"ONE", "Kept"}, {"ONE", "New"}};
    const std::string d = Joined(Differences(doc, reads));
    EXPECT_NE(d.find("[ONE] New is read by the code but not documented"), std::string::npos) << d;
    EXPECT_NE(d.find("[ONE] Gone is documented but no longer read"), std::string::npos) << d;
    EXPECT_NE(d.find("[ONE] kept is listed twice"), std::string::npos) << d;
    EXPECT_NE(d.find("| Loose |"), std::string::npos) << d;
    EXPECT_EQ(d.find("Kept is"), std::string::npos) << d;
}

// The example file, with every key's ";" taken away, gives what a missing file gives: the
// defaults written in the document are the code's.
TEST(SettingsDoc, TheExampleFilesDefaultsAreTheCodesDefaults) {
    const Doc doc = TheDoc();
    std::string example = ExampleIni(doc);
    ASSERT_NE(example.find("\r\n[TIMES]\r\n"), std::string::npos);
    std::string active;
    std::istringstream lines(example);
    for (std::string line; std::getline(lines, line);) {
        const bool keyLine = line.size() > 1 && line[0] == ';' && line[1] != ' ' && line.find('=') != std::string::npos;
        active += (keyLine ? line.substr(1) : line) + "\n";
    }
    IniScratch scratch;
    scratch.Write(active);
    const settings::IniFile withExample(scratch.path);
    const settings::IniFile none((scratch.dir / "missing.ini").string());

    namespace k = settings::keys;
    for (const settings::TextKey* key : {&k::Handler, &k::RemotePort, &k::RemoteAddress, &k::RemoteLibrary, &k::ProgrammerApp,
                                         &k::FileExt, &k::WorkProjectFolder, &k::Language, &k::VoiceFolder, &k::AdminId,
                                         &k::AdminPassword, &k::DbConnection, &k::DbPath, &k::IoDriver, &k::SerialDevice,
                                         &k::JournalHandler, &k::MqttHost, &k::MqttCaFile, &k::MqttUser,
                                         &k::MqttPasswordFile, &k::MqttTopicPrefix})
        EXPECT_EQ(key->Read(withExample), key->Read(none)) << "[" << key->section << "] " << key->key;
    for (const settings::IntKey* key : {&k::Interface, &k::Port, &k::TubeLength, &k::Together, &k::SimInputDevices,
                                        &k::SocketLife, &k::TubeWarning, &k::InputTube, &k::TubeVoice, &k::Recorder,
                                        &k::ShiftHours, &k::JournalDays, &k::JournalMinFreeMB, &k::JournalDeviceTable,
                                        &k::MqttPort, &k::MqttTls})
        EXPECT_EQ(key->Read(withExample), key->Read(none)) << "[" << key->section << "] " << key->key;
    // The timing words through the console's own loading, which replaces some values.
    const settings::TimingSettings a = settings::LoadTimings(withExample), b = settings::LoadTimings(none);
    for (const settings::TimingWord& w : settings::TimingWords())
        EXPECT_EQ(a.*w.field, b.*w.field) << "[TIMES] " << w.key->key;
}

// The man page passes groff's checks (a line of the document that began with a dot or held a
// backslash would break it) and names every key.
TEST(SettingsDoc, TheManPageIsCleanRoffWithEveryKey) {
    const Doc doc = TheDoc();
    const std::string page = ManPage(doc, "1.2");
    for (const DocKey& key : doc.keys) {
        std::string name;
        for (char c : key.name.key) name += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(page.find("\n.B " + name + "\n"), std::string::npos) << key.name.key;
    }
    if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "no groff";
    IniScratch scratch;
    const fs::path file = scratch.dir / "zorvcons.ini.5";
    std::ofstream(file, std::ios::binary) << page;
    const std::string warnings = (scratch.dir / "warnings.txt").string();
    const std::string cmd = "groff -man -ww -z -Tutf8 '" + file.string() + "' 2>'" + warnings + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(ReadText(warnings), "");
}
