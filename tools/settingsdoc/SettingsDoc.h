#pragma once
// The settings document (docs/settings.md) as data: its key tables, the keys that the
// sources read from the INI file, and the man page and example INI file made from it.
// The settings check compares the first two, so the document cannot fall behind the code;
// the package installs the last two, so they cannot fall behind the document.
#include <compare>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace settingsdoc {

struct KeyName {
    std::string section;
    std::string key;
    auto operator<=>(const KeyName&) const = default;
};

// One row of a key table: the cells as written (Markdown).
struct DocKey {
    KeyName name;
    std::string def;
    std::string limits;
    std::string meaning;
};

struct Doc {
    std::string title;
    std::vector<std::string> intro;          // paragraphs before the first key table
    std::vector<std::string> sectionNotes;   // per section, in order: its paragraphs
    std::vector<std::string> sections;       // section names, in order
    std::vector<DocKey> keys;                // in order
    std::vector<std::string> problems;       // rows that could not be read, duplicates
};

// Key tables are those under a heading "## [SECTION]"; each row's first cell is the key in
// back quotes, then its default, its limits and its meaning.
Doc ParseDoc(std::string_view markdown);

struct SourceFile {
    std::string path;
    std::string text;
};

struct SourceReads {
    std::set<KeyName> keys;
    std::vector<std::string> unresolved;  // "path: call" of reads whose key is not plain
};

// Keys read from the INI file: the descriptors of the key table (settings/Keys.h) that some
// other file uses, and the direct reads (GetString, GetInt, HasKey) whose section and key
// are string literals or named string constants.
SourceReads ScanSources(const std::vector<SourceFile>& files);

// What the check reports: keys read but not documented, keys documented but not read,
// reads whose key it cannot name, and the document's own problems. Empty when they agree.
std::vector<std::string> Differences(const Doc& doc, const SourceReads& reads);

// Markdown cell text as plain text: back quotes, emphasis and link targets removed.
std::string PlainText(std::string_view markdown);

// The man page zorvcons.ini(5) and the example INI file (every key commented out with its
// default, CR LF line ends as the console writes a new file).
std::string ManPage(const Doc& doc, std::string_view version);
std::string ExampleIni(const Doc& doc);

}  // namespace settingsdoc
