// The alarm help in the program's resources against the sources: every alarm text the
// console can raise has its cause and remedy, and no help is left for an alarm that no
// longer exists. The alarm texts are read from the sources themselves: the literals given
// to the sequences' alarm line (Alm) and to their sub-steps (Push, PushScan, PushDelay),
// and every literal that begins with the alarm tag "ALM > ".
#include <gtest/gtest.h>

#include <QString>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/AlarmHelp.h"

namespace fs = std::filesystem;
using app::AlarmEntry;
using app::AlarmHelp;

namespace {

constexpr const char* kTag = "ALM > ";

struct Token {
    enum Kind { Ident, Punct, String } kind;
    std::string text;  // a string's contents with its escapes resolved
};

// Enough of C++'s lexing for the sources: comments, character literals, string and raw
// string literals with their escapes, identifiers and single punctuation characters.
std::vector<Token> Lex(const std::string& src) {
    std::vector<Token> out;
    size_t i = 0;
    const size_t n = src.size();
    while (i < n) {
        const char c = src[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (src.compare(i, 2, "//") == 0) {
            while (i < n && src[i] != '\n') ++i;
        } else if (src.compare(i, 2, "/*") == 0) {
            const size_t end = src.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < n && (std::isalnum(static_cast<unsigned char>(src[j])) || src[j] == '_')) ++j;
            std::string ident = src.substr(i, j - i);
            if (j < n && src[j] == '"' && !ident.empty() && ident.back() == 'R') {
                // R"delim( ... )delim"
                const size_t open = src.find('(', j);
                const std::string delim = ")" + src.substr(j + 1, open - j - 1) + "\"";
                const size_t close = src.find(delim, open);
                out.push_back({Token::String, src.substr(open + 1, close - open - 1)});
                i = close + delim.size();
                continue;
            }
            if (j < n && src[j] == '"' && (ident == "u8" || ident == "u" || ident == "U" || ident == "L")) {
                i = j;  // an encoding prefix: the string follows
                continue;
            }
            out.push_back({Token::Ident, ident});
            i = j;
        } else if (c == '"' || c == '\'') {
            std::string text;
            size_t j = i + 1;
            for (; j < n && src[j] != c; ++j) {
                if (src[j] != '\\' || j + 1 >= n) {
                    text += src[j];
                    continue;
                }
                const char e = src[++j];
                switch (e) {
                    case 'r': text += '\r'; break;
                    case 'n': text += '\n'; break;
                    case 't': text += '\t'; break;
                    case '0': text += '\0'; break;
                    default: text += e; break;  // \\ \" \'
                }
            }
            if (c == '"') out.push_back({Token::String, text});
            i = j + 1;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < n && (std::isalnum(static_cast<unsigned char>(src[i])) || src[i] == '.' || src[i] == '\'')) ++i;
        } else {
            out.push_back({Token::Punct, std::string(1, c)});
            ++i;
        }
    }
    return out;
}

bool IsAlarmCall(const std::string& ident) {
    return ident == "Alm" || ident == "Push" || ident == "PushScan" || ident == "PushDelay";
}

// The alarm lines of one source's text, each with its tag and line ends as logged.
std::vector<std::string> AlarmTexts(const std::string& src) {
    const std::vector<Token> t = Lex(src);
    std::vector<std::string> found;
    auto literalAt = [&](size_t& k) {  // adjacent literals are one
        std::string s;
        while (k < t.size() && t[k].kind == Token::String) s += t[k++].text;
        return s;
    };
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k].kind == Token::Ident && IsAlarmCall(t[k].text) && k + 1 < t.size() && t[k + 1].text == "(") {
            int depth = 0;
            size_t m = k + 1;
            for (; m < t.size(); ++m) {
                if (t[m].kind == Token::Punct && t[m].text == "(") ++depth;
                else if (t[m].kind == Token::Punct && t[m].text == ")") {
                    if (--depth == 0) break;
                } else if (t[m].kind == Token::String) {
                    const std::string s = literalAt(m);
                    --m;
                    found.push_back(s.rfind(kTag, 0) == 0 ? s : kTag + s);
                }
            }
            k = m;
        } else if (t[k].kind == Token::String) {
            const std::string s = literalAt(k);
            --k;
            if (s.rfind(kTag, 0) == 0 && s.size() > std::string(kTag).size()) found.push_back(s);
        }
    }
    return found;
}

// Every alarm line in the sources, as the help holds it.
std::set<std::string> SourceAlarms() {
    std::set<std::string> keys;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(ZORV_SOURCE) / "src")) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        for (const std::string& s : AlarmTexts(text.str()))
            keys.insert(AlarmHelp::LogKey(QString::fromStdString(s)).toStdString());
    }
    return keys;
}

std::vector<std::string> Keys(const std::vector<std::string>& texts) {
    std::vector<std::string> keys;
    for (const std::string& s : texts) keys.push_back(AlarmHelp::LogKey(QString::fromStdString(s)).toStdString());
    return keys;
}

}  // namespace

// The reader on a fixture of the ways the sources write alarm texts, and of what is not one.
TEST(AlarmHelpSources, TheReaderFindsEveryWayAnAlarmIsWritten) {
    const std::string src = R"src(
        // Alm("a commented alarm.\r\n"); "ALM > in a comment"
        /* PushDelay(1, 2, 3, 4, "in a block comment\r\n"); */
        void CX::Step() {
            Alm("Plain alarm.\r\n");
            Alm(full ? "Left full!.\r\n" : "Right full!.\r\n");
            PushScan(DI_X, 1, wait_.load(), 4, kAlarm, 1, "Not found device at x-sensor.\r\n");
            PushDelay(work_.load() / 2, 10, kAlarmTimer, 9);
            Push(steps_.DELAYSTART, next, failStep, failResume, alarm);
            Alm("two lines.\r\n"
                "second line.\r\n");
            log("ALM > Console alarm : %02d\r\n\r\n", n);
            const char* c = "ALM > Constant alarm!\r\n";
            Output("ALM > " + text, LOG_ALARM);
            Log("LOG > not an alarm.\r\n");
            char q = '"'; Alm("after a quote char.\r\n");
        }
    )src";
    EXPECT_EQ(Keys(AlarmTexts(src)),
              (std::vector<std::string>{"ALM > Plain alarm.", "ALM > Left full!.", "ALM > Right full!.",
                                        "ALM > Not found device at x-sensor.", "ALM > two lines.\nsecond line.",
                                        "ALM > Console alarm : %02d", "ALM > Constant alarm!",
                                        "ALM > after a quote char."}));
}

TEST(AlarmHelpSources, EveryAlarmTheConsoleCanRaiseHasItsHelp) {
    const std::set<std::string> alarms = SourceAlarms();
    // The reader still finds the alarms of each part (a reader that finds nothing would pass).
    for (const char* known : {"ALM > Not found device at queue-sensor.", "ALM > Device jam egress!",
                              "ALM > Tube overflow.", "ALM > Serial port rx interval timeout!",
                              "ALM > Remote communication failure!", "ALM > ZIF defected : %02d"})
        EXPECT_EQ(alarms.count(known), 1u) << "the sources' reader missed " << known;

    const AlarmHelp& help = AlarmHelp::Catalogue();
    std::set<std::string> helped;
    for (const AlarmEntry& e : help.Entries()) {
        EXPECT_TRUE(helped.insert(e.log.toStdString()).second) << "help given twice for " << e.log.toStdString();
        EXPECT_FALSE(e.where.isEmpty()) << e.log.toStdString();
    }
    for (const std::string& a : alarms) EXPECT_EQ(helped.count(a), 1u) << "no help for the alarm \"" << a << "\"";
    for (const std::string& h : helped) EXPECT_EQ(alarms.count(h), 1u) << "help for an alarm that is never raised: " << h;
}

// The help is found by the line as the console logs it: tag, numbers and line ends.
struct FindCase {
    const char* logged;
    const char* entry;  // null: no help
};

class AlarmHelpFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(AlarmHelpFind, ByTheLineAsLogged) {
    const FindCase& c = GetParam();
    const AlarmEntry* e = AlarmHelp::Catalogue().Find(QString::fromUtf8(c.logged));
    if (!c.entry) {
        EXPECT_EQ(e, nullptr) << c.logged;
        return;
    }
    ASSERT_NE(e, nullptr) << c.logged;
    EXPECT_EQ(e->log.toStdString(), c.entry);
    EXPECT_FALSE(e->cause.isEmpty());
    EXPECT_FALSE(e->remedy.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AlarmHelpFind,
    ::testing::Values(
        FindCase{"ALM > Not found device at queue-sensor.\r\n", "ALM > Not found device at queue-sensor."},
        FindCase{"ALM > ZIF defected : 03\r\n\r\n", "ALM > ZIF defected : %02d"},
        FindCase{"ALM > Programmer defected : 12\r\n\r\n", "ALM > Programmer defected : %02d"},
        FindCase{"ALM > Program timeout : 20.03(sec).\r\n\r\n", "ALM > Program timeout : %.2f(sec)."},
        FindCase{"ALM > user Emergency switch.\r\nrelease emergency switch and press run switch.\r\n",
                 "ALM > user Emergency switch.\nrelease emergency switch and press run switch."},
        FindCase{"ALM > ZIF defected : xx\r\n\r\n", nullptr},        // not a number
        FindCase{"ALM > ZIF defected : 03 more\r\n", nullptr},       // the whole line must match
        FindCase{"Not found device at queue-sensor.\r\n", nullptr},  // without its tag
        FindCase{"LOG > Check queue sensor.\r\n", nullptr}, FindCase{"", nullptr}));

TEST(AlarmHelpFile, AFaultyFileSaysWhatIsWrong) {
    QString error;
    const AlarmHelp broken(QByteArray("{\"alarms\": ["), &error);
    EXPECT_TRUE(broken.Entries().empty());
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    const AlarmHelp partial(QByteArray(R"({"alarms": [{"log": "ALM > A.", "where": "X", "cause": "c"},
                                                     {"log": "ALM > B.\r\n", "where": "X", "cause": "c", "remedy": "r"}]})"),
                            &error);
    ASSERT_EQ(partial.Entries().size(), 1u);
    EXPECT_EQ(partial.Entries()[0].log, QString("ALM > B."));
    EXPECT_TRUE(error.contains("ALM > A.")) << error.toStdString();
    QString none;
    const AlarmHelp good(QByteArray(R"({"alarms": []})"), &none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(AlarmHelpFile, NumbersShowAsPlaces) {
    EXPECT_EQ(AlarmHelp::Display("ALM > ZIF defected : %02d"), QString("ALM > ZIF defected : nn"));
    EXPECT_EQ(AlarmHelp::Display("ALM > Program timeout : %.2f(sec)."), QString("ALM > Program timeout : nn(sec)."));
}
