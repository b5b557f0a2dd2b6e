/*
 * Turns the Markdown settings document into key rows, finds INI reads in C++ source text by
 * regular expressions, and renders a man page and an example INI file from the parsed rows.
 * ParseDoc and ScanSources work independently of each other; Differences then joins their results,
 * comparing names without regard to case. ManPage and ExampleIni need only the parsed Doc and do
 * not look at its problems, so a caller learns of bad rows through Differences or the list itself.
 * Everything works on strings in memory, and no state but constant patterns outlives a call.
 */
#include "SettingsDoc.h"

#include <cctype>
#include <cstdio>
#include <regex>
#include <sstream>

namespace settingsdoc {
namespace {

// The casts matter: std::isspace is undefined for negative char values, which UTF-8 bytes can be.
// Text of spaces alone gives an empty string.
std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// Works byte by byte, so in the default "C" locale only A to Z change and UTF-8 sequences stay
// whole.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Dropping CR makes CR LF and LF documents parse alike. Blank lines are kept as empty strings,
// because ParseDoc ends paragraphs on them: "a\n\nb" gives "a", "" and "b".
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    // Keeps a last line that has no newline; a text ending in a newline gets no extra empty line.
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Cells of a table row; "\|" stays inside its cell.
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    std::string cur;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            cur += '|';
            ++i;
        } else if (row[i] == '|') {
            cells.push_back(Trim(cur));
            cur.clear();
        } else {
            cur += row[i];
        }
    }
    cells.push_back(Trim(cur));
    // The row's own leading and trailing bars give empty cells at both ends.
    if (!cells.empty() && cells.front().empty()) cells.erase(cells.begin());
    // At most one empty cell goes from each end, so a row with an empty meaning, closed by its
    // bar, still has four cells.
    if (!cells.empty() && cells.back().empty()) cells.pop_back();
    return cells;
}

// Accepts cells like "---" or ":-:". Empty cells pass too, so a blank table row is skipped as a
// separator; a row without cells is not one.
bool IsSeparatorRow(const std::vector<std::string>& cells) {
    for (const std::string& c : cells)
        if (c.find_first_not_of("-: ") != std::string::npos) return false;
    return !cells.empty();
}

}  // namespace

// A single pass over the lines, steered by the current section and the paragraph being gathered.
// Headings, table rows and blank lines each close the open paragraph; other lines extend it.
Doc ParseDoc(std::string_view markdown) {
    static const std::regex sectionHeading(R"(^##\s+`?\[([^\]]+)\]`?\s*$)");
    static const std::regex keyCell(R"(^`([^`]+)`$)");
    Doc doc;
    std::string section;       // the key table's section; empty outside
    bool beforeSections = true;
    std::string paragraph;
    std::set<std::pair<std::string, std::string>> seen;
    // Files the gathered text by position: intro before the first section heading, then the
    // current section's notes, and nowhere under another chapter after that. A non-empty section
    // guarantees that sectionNotes has a last entry.
    auto endParagraph = [&] {
        if (paragraph.empty()) return;
        if (beforeSections) doc.intro.push_back(paragraph);
        else if (!section.empty()) doc.sectionNotes.back() += (doc.sectionNotes.back().empty() ? "" : "\n\n") + paragraph;
        paragraph.clear();
    };
    for (const std::string& line : Lines(markdown)) {
        std::smatch m;
        if (line.rfind("# ", 0) == 0 && doc.title.empty()) {
            doc.title = Trim(line.substr(2));
            continue;
        }
        // Deeper headings such as "### Notes" end the paragraph but leave the section in force, so
        // a table below them still belongs to it.
        if (line.rfind("#", 0) == 0) {
            endParagraph();
            if (std::regex_match(line, m, sectionHeading)) {
                section = Trim(m[1].str());
                beforeSections = false;
                // sections and sectionNotes must grow together, since ManPage reads both with one
                // index.
                doc.sections.push_back(section);
                doc.sectionNotes.emplace_back();
            } else if (line.rfind("## ", 0) == 0) {
                // Another chapter: no key table until the next section heading.
                section.clear();
                if (!beforeSections) beforeSections = false;
            }
            continue;
        }
        if (line.rfind("|", 0) == 0) {
            endParagraph();
            // Tables in the intro or in other chapters are no key tables and are passed over
            // without a problem entry.
            if (section.empty()) continue;
            const std::vector<std::string> cells = Cells(line);
            if (IsSeparatorRow(cells) || (!cells.empty() && cells[0] == "Key")) continue;
            std::smatch k;
            // An unescaped bar inside a cell makes five cells and lands here. The row is reported
            // rather than dropped silently, and parsing goes on.
            if (cells.size() != 4 || !std::regex_match(cells[0], k, keyCell)) {
                doc.problems.push_back("[" + section + "]: a row that is not \"| `Key` | default | limits | meaning |\": " + line);
                continue;
            }
            DocKey key{{section, k[1].str()}, cells[1], cells[2], cells[3]};
            // The pair is folded, so "Path" and "path" in one section count as duplicates. The
            // second row is reported but still kept in keys.
            if (!seen.insert({Lower(section), Lower(key.name.key)}).second)
                doc.problems.push_back("[" + section + "] " + key.name.key + " is listed twice");
            doc.keys.push_back(std::move(key));
            continue;
        }
        if (Trim(line).empty()) {
            endParagraph();
            continue;
        }
        paragraph += (paragraph.empty() ? "" : "\n") + line;
    }
    // Closes a paragraph that runs to the end of the document without a blank line after it.
    endParagraph();
    return doc;
}

namespace {

// The size test comes first because the subtraction is unsigned and would wrap for a shorter
// string.
bool EndsWith(const std::string& s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The arguments of the call whose "(" is at open, split at the commas outside brackets and
// string literals; empty when the call is not closed.
std::vector<std::string> CallArguments(const std::string& text, std::size_t open, std::size_t& close) {
    std::vector<std::string> args;
    std::string cur;
    // Counts only brackets opened inside the call. For (a, f(b, c)) the inner comma is seen at
    // depth 1, so the arguments are "a" and "f(b, c)".
    int depth = 0;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        // A literal is copied whole with its quotes, so commas and brackets in it do not count,
        // and the caller can tell it from an identifier.
        if (c == '"') {
            const std::size_t end = text.find('"', i + 1);
            if (end == std::string::npos) break;
            cur += text.substr(i, end - i + 1);
            i = end;
            continue;
        }
        if (c == '(' || c == '{' || c == '[') ++depth;
        // The decrement happens for every closing bracket; the one met at depth 0 closes the call
        // itself. Empty brackets give one empty argument.
        if ((c == ')' || c == '}' || c == ']') && depth-- == 0) {
            args.push_back(Trim(cur));
            close = i;
            return args;
        }
        if (c == ',' && depth == 0) {
            args.push_back(Trim(cur));
            cur.clear();
            continue;
        }
        cur += c;
    }
    return {};
}

}  // namespace

// Two passes: the first gathers descriptors, namespace aliases and constants from all files, the
// second resolves reads against them. The order of the files therefore does not affect which names
// are known.
SourceReads ScanSources(const std::vector<SourceFile>& files) {
    // A declaration such as TextKey DbPath{"DATABASE", "Path" yields the identifier, the section
    // and the key. The re delimiter is needed because the pattern itself contains )" which would
    // end a plain raw string.
    static const std::regex descriptor(R"re(\b(?:IntKey|TextKey)\s+(\w+)\s*\{\s*"([^"]*)"\s*,\s*"([^"]*)")re");
    static const std::regex alias(R"(\bnamespace\s+(\w+)\s*=\s*(?:::)?settings::keys\s*;)");
    static const std::regex constant(R"re(\b(?:constexpr|const)\s+(?:const\s+)?char\s*\*\s*(?:const\s+)?(\w+)\s*=\s*"([^"]*)")re");
    // The match must end at the opening bracket, because its position is worked out below from the
    // match length.
    static const std::regex readCall(R"(\.\s*(GetString|GetInt|HasKey)\s*\()");
    static const std::regex literal(R"re(^"([^"]*)"$)re");
    static const std::regex member(R"(^(?:(?:\w+::)*)(\w+)\.(section|key)$)");

    auto isKeyTable = [](const SourceFile& f) { return EndsWith(f.path, "settings/Keys.h"); };
    auto isIniFile = [](const SourceFile& f) {
        return EndsWith(f.path, "settings/IniFile.h") || EndsWith(f.path, "settings/IniFile.cpp");
    };

    std::map<std::string, KeyName> descriptors;
    // Starting with "keys" covers settings::keys::Name without an alias and keeps the alternation
    // built below from being empty.
    std::set<std::string> qualifiers{"keys"};
    std::map<std::string, std::string> constants;
    std::set<std::string> ambiguous;
    for (const SourceFile& f : files) {
        if (isKeyTable(f))
            for (std::sregex_iterator i(f.text.begin(), f.text.end(), descriptor), e; i != e; ++i)
                descriptors[(*i)[1].str()] = KeyName{(*i)[2].str(), (*i)[3].str()};
        for (std::sregex_iterator i(f.text.begin(), f.text.end(), alias), e; i != e; ++i) qualifiers.insert((*i)[1].str());
        for (std::sregex_iterator i(f.text.begin(), f.text.end(), constant), e; i != e; ++i) {
            const auto [it, added] = constants.emplace((*i)[1].str(), (*i)[2].str());
            // Equal repeats are harmless. A name with two different values cannot be attributed to
            // one file here, so resolve refuses it and the call is reported.
            if (!added && it->second != (*i)[2].str()) ambiguous.insert(it->first);
        }
    }

    // keys::Name and alias::Name, also inside settings::keys::Name.
    std::string qualifierList;
    for (const std::string& q : qualifiers) qualifierList += (qualifierList.empty() ? "" : "|") + q;
    const std::regex qualified("\\b(?:" + qualifierList + ")\\s*::\\s*(\\w+)\\b");

    SourceReads out;
    for (const SourceFile& f : files) {
        // These files define the descriptors and the reading functions, so counting them would
        // make every descriptor look used.
        if (isKeyTable(f) || isIniFile(f)) continue;
        // A descriptor counts as read where another file names it.
        for (std::sregex_iterator i(f.text.begin(), f.text.end(), qualified), e; i != e; ++i) {
            const auto d = descriptors.find((*i)[1].str());
            // Other names from the namespace, which are not descriptors, are ignored.
            if (d != descriptors.end()) out.keys.insert(d->second);
        }
        // Direct reads, in the files that reach the INI file.
        if (f.text.find("IniFile") == std::string::npos && f.text.find("settings/Keys.h") == std::string::npos) continue;
        for (std::sregex_iterator i(f.text.begin(), f.text.end(), readCall), e; i != e; ++i) {
            const std::size_t open = static_cast<std::size_t>(i->position(0) + i->length(0) - 1);
            // Stays at the opening bracket when the call is never closed, so the report still has
            // a valid range to cut out.
            std::size_t close = open;
            const std::vector<std::string> args = CallArguments(f.text, open, close);
            // Tries a literal, then a descriptor's member, then a named constant. wantSection
            // rejects a descriptor's .key in the section's place and the reverse.
            auto resolve = [&](const std::string& arg, bool wantSection, std::string& value) {
                std::smatch m;
                if (std::regex_match(arg, m, literal)) {
                    value = m[1].str();
                    return true;
                }
                if (std::regex_match(arg, m, member)) {
                    const auto d = descriptors.find(m[1].str());
                    if (d == descriptors.end() || (m[2].str() == "section") != wantSection) return false;
                    value = wantSection ? d->second.section : d->second.key;
                    return true;
                }
                const auto c = constants.find(arg);
                if (c == constants.end() || ambiguous.count(arg)) return false;
                value = c->second;
                return true;
            };
            KeyName name;
            // Arguments after the second, such as a default value, are not looked at. A name
            // resolved only in part is not recorded; the call goes to unresolved.
            if (args.size() >= 2 && resolve(args[0], true, name.section) && resolve(args[1], false, name.key)) {
                out.keys.insert(name);
            } else {
                std::string call = f.text.substr(static_cast<std::size_t>(i->position(0)), close + 1 - static_cast<std::size_t>(i->position(0)));
                out.unresolved.push_back(f.path + ": " + call);
            }
        }
    }
    return out;
}

std::vector<std::string> Differences(const Doc& doc, const SourceReads& reads) {
    std::vector<std::string> out = doc.problems;
    // Names as the INI file matches them: without regard to case.
    auto folded = [](const KeyName& k) { return KeyName{Lower(k.section), Lower(k.key)}; };
    // Folded copies serve only for the lookups; the messages show the names as written.
    // "[database] path" in the code thus matches "[DATABASE] Path" in the document.
    std::set<KeyName> documented;
    for (const DocKey& k : doc.keys) documented.insert(folded(k.name));
    std::set<KeyName> read;
    for (const KeyName& k : reads.keys) read.insert(folded(k));
    for (const KeyName& k : reads.keys)
        if (!documented.count(folded(k))) out.push_back("[" + k.section + "] " + k.key + " is read by the code but not documented");
    for (const DocKey& k : doc.keys)
        if (!read.count(folded(k.name))) out.push_back("[" + k.name.section + "] " + k.name.key + " is documented but no longer read");
    for (const std::string& u : reads.unresolved)
        out.push_back("a read whose section and key are not string literals, named string constants or key descriptors: " + u);
    return out;
}

std::string PlainText(std::string_view markdown) {
    std::string s(markdown);
    // Keeps a link's text and drops its target. A bracketed word without a following "(", such as
    // [DATABASE], stays as it is.
    s = std::regex_replace(s, std::regex(R"(\[([^\]]*)\]\([^)]*\))"), "$1");
    s = std::regex_replace(s, std::regex(R"(\*\*([^*]*)\*\*)"), "$1");
    std::string out;
    for (char c : s)
        if (c != '`') out += c;
    return out;
}

namespace {

// Text for roff: backslashes escaped, minus signs as such, no line beginning with a control
// character.
std::string Roff(std::string_view text) {
    std::string out;
    bool lineStart = true;
    const std::string plain = PlainText(text);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(plain[i]);
        // The zero-width \& keeps roff from taking a line that starts with a dot or an apostrophe
        // as a request.
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        lineStart = c == '\n';
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (c >= 0xC0) {
            // A UTF-8 sequence as its code point, which groff takes without a preprocessor.
            const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
            // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
            // following bytes. For C3 A9, 3 shifted by 6 and joined with 0x29 gives 0xE9, written
            // as \[u00E9].
            unsigned cp = c & (0x3Fu >> extra);
            // Moves i past the following bytes so the outer loop does not emit them again; the
            // bound stops at a sequence cut off by the end of the text.
            for (int n = 0; n < extra && i + 1 < plain.size(); ++n) cp = (cp << 6) | (static_cast<unsigned char>(plain[++i]) & 0x3Fu);
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\[u%04X]", cp);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The value an example line gives a key: the default's literal (in back quotes, or a bare
// number), else nothing (an empty value, or a default that is worked out).
std::string LiteralDefault(const std::string& def) {
    static const std::regex quoted(R"(^`([^`]*)`)");
    static const std::regex number(R"(^(-?[0-9]+)\b)");
    std::smatch m;
    // Both patterns are anchored at the start: "30 seconds" gives 30, while "10ms" gives nothing
    // because no word boundary follows the digits.
    if (std::regex_search(def, m, quoted) || std::regex_search(def, m, number)) return m[1].str();
    return "";
}

// Wraps plain text into comment lines of at most width characters.
void CommentLines(std::ostringstream& out, const std::string& text, std::size_t width) {
    std::istringstream words(text);
    std::string word, line = ";";
    // Reading by words also swallows newlines, so no part of the text can land on a line without
    // its leading semicolon.
    while (words >> word) {
        // The first test lets a word longer than width stand on a line of its own instead of
        // leaving a bare semicolon. At width 90, a line of 85 takes a word of 4 but not one of 5.
        if (line.size() > 1 && line.size() + 1 + word.size() > width) {
            out << line << "\r\n";
            line = ";";
        }
        line += " " + word;
    }
    if (line.size() > 1) out << line << "\r\n";
}

}  // namespace

std::string ManPage(const Doc& doc, std::string_view version) {
    std::ostringstream out;
    // Fixed text here is already in roff form, with hyphens escaped by hand; text from the
    // document has to go through Roff.
    out << ".TH ZORVCONS.INI 5 \"December 2026\" \"zorvcons " << version << "\" \"Kolvar7100 handler\"\n"
        << ".SH NAME\nzorvcons.ini \\- the settings file ZorvCons.ini of the Kolvar7100 handler console\n"
        << ".SH SYNOPSIS\n.I workspace\\fB/ZorvCons.ini\\fR\n"
        << ".SH DESCRIPTION\n";
    for (std::size_t i = 0; i < doc.intro.size(); ++i) out << (i ? ".PP\n" : "") << Roff(doc.intro[i]) << "\n";
    out << ".SH SECTIONS AND KEYS\n";
    for (std::size_t s = 0; s < doc.sections.size(); ++s) {
        out << ".SS [" << Roff(doc.sections[s]) << "]\n";
        if (!doc.sectionNotes[s].empty()) out << Roff(doc.sectionNotes[s]) << "\n";
        for (const DocKey& k : doc.keys) {
            // Compares the exact spelling, which holds because ParseDoc copies the heading's name
            // into each of its keys.
            if (k.name.section != doc.sections[s]) continue;
            // .TP takes the key line as the hanging tag; the .br requests keep default and limits
            // on lines of their own, which roff would otherwise fill together.
            out << ".TP\n.B " << Roff(k.name.key) << "\n"
                << "Default: " << Roff(k.def) << ".\n.br\n"
                << "Limits: " << Roff(k.limits) << ".\n.br\n"
                << Roff(k.meaning) << "\n";
        }
    }
    out << ".SH FILES\n.TP\n.I ZorvCons.ini\nin the console's workspace (its working directory, or \\fB\\-\\-workspace\\fR).\n"
        << ".TP\n.I /usr/share/doc/zorvcons/examples/ZorvCons.ini\nevery key commented out with its default.\n"
        << ".SH SEE ALSO\n.BR zorvcons (1),\n.BR zorv\\-provision (1),\n.BR pgsim (1)\n";
    return out.str();
}

std::string ExampleIni(const Doc& doc) {
    std::ostringstream out;
    CommentLines(out,
                 "An example ZorvCons.ini: every key with its default, commented out. A key that is missing "
                 "gives its default; remove the ; before a key to set it. See zorvcons.ini(5).",
                 90);
    for (const std::string& section : doc.sections) {
        out << "\r\n[" << section << "]\r\n";
        for (const DocKey& k : doc.keys) {
            if (k.name.section != section) continue;
            std::string meaning = PlainText(k.meaning);
            // Adds the full stop so that "Default:" starts a new sentence; an empty meaning gets
            // none.
            if (!meaning.empty() && meaning.back() != '.') meaning += '.';
            CommentLines(out, meaning + " Default: " + PlainText(k.def) + ". Limits: " + PlainText(k.limits) + ".", 90);
            // Written directly, not through CommentLines, so a long value is never wrapped. A
            // default of 0 gives ;Name=0 and one described in words gives ;Name= with nothing
            // after it.
            out << ";" << k.name.key << "=" << LiteralDefault(k.def) << "\r\n";
        }
    }
    return out.str();
}

}  // namespace settingsdoc
