// The statements on member and work_report, on both engines, and their data log.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "LogCapture.h"
#include "ConnectedDatabase.h"
#include "TestDatabase.h"
#include "common/DailyLog.h"
#include "records/Password.h"
#include "records/Statements.h"

namespace records::test {
namespace {

// Texts that must be stored, found and deleted exactly like any other.
const char* const kTrickyTexts[] = {
    "O'Brien",        "it''s",          "50%_off",  "%",     "_",       "a\\b%",
    "x'; DROP TABLE member; --",        "SELECT * FROM member;",  "\"class\"",
    "end",            "홍길동",           " padded ",
};

// The defaults let a test name only the part of the key it varies. Two calls with the same device
// alone give equal keys, which the delete test uses to store a key twice.
WorkReportKey Key(const std::string& device, const std::string& file = "P.eprj",
                  const std::string& date = "2005/03/07") {
    return {device, file, date};
}

// Each test here runs once per engine. The helpers go through the statements under test, so a
// broken insert or count update also shows up in the search and delete tests.
class StatementsTest : public ConnectedDatabaseTest {
protected:

    // The insert leaves the counts at the table's defaults, so a second statement fills them in.
    // The total is pass + fail, so 0 and 0 gives a row that the search leaves out. A failed ASSERT
    // ends only this helper; the calling test goes on.
    void AddReport(const WorkReportKey& key, int32_t pass, int32_t fail, const std::string& worker = "Kim") {
        ASSERT_TRUE(InsertWorkReport(q_, key, "1A2B3C4D", worker, 1234));
        ASSERT_TRUE(UpdateWorkReportCounts(q_, key, pass + fail, pass, fail, 60));
    }

    // Keeps the order in which the search returned the rows, so callers can check sorting. The
    // check is an EXPECT because ASSERT works only in functions that return void.
    std::vector<std::string> Devices(const WorkReportSearch& s) {
        std::vector<WorkReportRow> rows;
        EXPECT_TRUE(SearchWorkReports(q_, s, rows));
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.device);
        return out;
    }

};

// ---- member --------------------------------------------------------------------------

TEST_P(StatementsTest, MemberRoundTrip) {
    MemberRow m{"kim", std::string("$argon2id$fake"), "Kim Minsu", std::nullopt, 0};
    ASSERT_TRUE(InsertMember(q_, m));
    // The counterpart of the first row: here the password is null and the number is set. The
    // leading zeros of "0042" would be lost if m_no were handled as a number.
    ASSERT_TRUE(InsertMember(q_, MemberRow{"lee", std::nullopt, "Lee", std::string("0042"), 2}));

    MemberRow got;
    ASSERT_EQ(FindMember(q_, "kim", got, MemberLookup::Clicked), Lookup::Found);
    EXPECT_EQ(got.id, "kim");
    EXPECT_EQ(got.pass, std::optional<std::string>("$argon2id$fake"));
    EXPECT_EQ(got.name, "Kim Minsu");
    EXPECT_FALSE(got.number.has_value());  // a null m_no
    EXPECT_EQ(got.memberClass, 0);
    // Ids are compared with regard to case, so "KIM" counts as free although "kim" is stored.
    EXPECT_EQ(FindMember(q_, "KIM", got, MemberLookup::UniqueCheck), Lookup::NotFound);

    std::vector<MemberRow> all;
    ASSERT_TRUE(ListMembers(q_, all));
    ASSERT_EQ(all.size(), 2u);
    // The indexes rely on kim being listed before lee, which is both the order of insertion and
    // the order of the ids.
    EXPECT_EQ(all[1].number, std::optional<std::string>("0042"));
    EXPECT_FALSE(all[1].pass.has_value());
    EXPECT_STREQ(MemberLevelText(all[1].memberClass), "Admin.");  // class 2 written by another tool
    EXPECT_STREQ(MemberLevelText(all[0].memberClass), "Worker");

    // The new row carries a new id, so the old id is passed separately to pick the row. Afterwards
    // "kim" must be gone and "park" must hold the changed values.
    MemberRow changed{"park", std::string("h2"), "Park", std::string("7"), 1};
    ASSERT_TRUE(UpdateMember(q_, "kim", changed));
    EXPECT_EQ(FindMember(q_, "kim", got, MemberLookup::Clicked), Lookup::NotFound);
    ASSERT_EQ(FindMember(q_, "park", got, MemberLookup::Clicked), Lookup::Found);
    EXPECT_EQ(got.memberClass, 1);
    EXPECT_TRUE(UpdateMember(q_, "nobody", changed));  // no row: done

    ASSERT_TRUE(DeleteMember(q_, "park"));
    // The vector still holds the two rows of the first listing; a size of 1 shows that ListMembers
    // replaces the contents instead of appending to them.
    ASSERT_TRUE(ListMembers(q_, all));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, "lee");
    // Neither a look-up that finds nothing nor an update that matches no row may leave a
    // diagnostic behind.
    EXPECT_TRUE(log_.lines.empty()) << log_.All();
}

TEST_P(StatementsTest, TrickyMemberIdsAreStoredFoundAndDeletedExactly) {
    // The texts are all stored before the first is deleted, so a delete that reached too far is
    // noticed. If "%" acted as a pattern, its delete would also take "_", and the next pass would
    // fail to find that row.
    for (const char* id : kTrickyTexts) ASSERT_TRUE(InsertMember(q_, MemberRow{id, std::string("p"), "N", std::nullopt, 0})) << id;
    for (const char* id : kTrickyTexts) {
        SCOPED_TRACE(id);
        MemberRow got;
        ASSERT_EQ(FindMember(q_, id, got, MemberLookup::Clicked), Lookup::Found);
        EXPECT_EQ(got.id, id);
        ASSERT_TRUE(DeleteMember(q_, id));
        EXPECT_EQ(FindMember(q_, id, got, MemberLookup::Clicked), Lookup::NotFound);
    }
    std::vector<MemberRow> all;
    ASSERT_TRUE(ListMembers(q_, all));
    EXPECT_TRUE(all.empty());
}

TEST_P(StatementsTest, LongStoredHashIsReadWhole) {
    const std::string hash = HashPassword("pw");
    // Guards the test itself: with a short hash, the comparison below would pass even if long
    // values were cut on reading.
    ASSERT_GT(hash.size(), 90u);
    ASSERT_TRUE(InsertMember(q_, MemberRow{"h", hash, "H", std::nullopt, 0}));
    MemberRow got;
    ASSERT_EQ(FindMemberForLogin(q_, "h", got), Lookup::Found);
    EXPECT_EQ(got.pass, std::optional<std::string>(hash));
}

// ---- work_report ---------------------------------------------------------------------

TEST_P(StatementsTest, WorkReportRecording) {
    const WorkReportKey key = Key("AT29C010A");
    WorkReportRow row;
    EXPECT_EQ(FindWorkReport(q_, key, row), Lookup::NotFound);
    ASSERT_TRUE(InsertWorkReport(q_, key, "00FF12AB", "Kim Minsu", 98765));
    ASSERT_EQ(FindWorkReport(q_, key, row), Lookup::Found);
    EXPECT_EQ(row.total, 0);  // the table's defaults
    EXPECT_EQ(row.pass, 0);
    EXPECT_EQ(row.fail, 0);
    EXPECT_EQ(row.times, 0);
    EXPECT_EQ(row.worker, "Kim Minsu");
    EXPECT_EQ(row.fileChksum, "00FF12AB");
    EXPECT_EQ(row.date1, "2005/03/07");

    // The arguments are total, pass, fail and times. The four values differ, so two swapped
    // columns would be noticed.
    ASSERT_TRUE(UpdateWorkReportCounts(q_, key, 12, 10, 2, 3725));
    ASSERT_EQ(FindWorkReport(q_, key, row), Lookup::Found);
    EXPECT_EQ(row.total, 12);
    EXPECT_EQ(row.pass, 10);
    EXPECT_EQ(row.fail, 2);
    EXPECT_EQ(row.times, 3725);

    // Another day is another row.
    EXPECT_EQ(FindWorkReport(q_, Key("AT29C010A", "P.eprj", "2005/03/08"), row), Lookup::NotFound);
    EXPECT_TRUE(UpdateWorkReportCounts(q_, Key("AT29C010A", "P.eprj", "2005/03/08"), 1, 1, 0, 1));  // no row: done
    EXPECT_TRUE(log_.lines.empty()) << log_.All();
}

TEST(ReportDate, FixedWidthForm) {
    // Month and day are padded with zeros so that comparing the texts gives the order of the
    // dates. Without padding, "2005/3/10" would sort before "2005/3/7".
    EXPECT_EQ(ReportDate(2005, 3, 7), "2005/03/07");
    EXPECT_EQ(ReportDate(2024, 12, 31), "2024/12/31");
}

// The delete says how many rows it removed: none for a key that matches no row.
TEST_P(StatementsTest, DeleteCountsTheRowsItRemoved) {
    const WorkReportKey wide = Key("D", std::string(254, 'f') + ".eprj");
    AddReport(wide, 1, 0);
    AddReport(Key("twice"), 1, 0);
    AddReport(Key("twice"), 2, 0);  // the database does not keep the key unique
    struct Case {
        WorkReportKey key;
        int64_t rows;
    };
    // The order matters, because the cases work on the same rows. The cut name comes first, while
    // the wide row still exists, and the next case then finds that row untouched. The third
    // repeats the key just deleted and must count 0.
    const Case cases[] = {
        {Key("D", std::string(254, 'f')), 0},  // the file name cut: another key
        {wide, 1},
        {wide, 0},  // gone already
        {Key("twice"), 2},
    };
    for (const Case& c : cases) {
        // Shows the length of the file name instead of its text, which is enough to tell the cases
        // apart: 254 for the cut name, 259 for the whole one.
        SCOPED_TRACE(c.key.device + " " + std::to_string(c.key.eprjFile.size()));
        // A delete cannot report -7, so a count that was left unwritten fails the comparison
        // instead of passing for 0.
        int64_t rows = -7;
        ASSERT_TRUE(DeleteWorkReport(q_, c.key, &rows));
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_P(StatementsTest, TrickyDeviceNamesAreStoredFoundAndDeletedExactly) {
    for (const char* d : kTrickyTexts) AddReport(Key(d), 1, 0);
    for (const char* d : kTrickyTexts) {
        SCOPED_TRACE(d);
        WorkReportRow row;
        ASSERT_EQ(FindWorkReport(q_, Key(d), row), Lookup::Found);
        EXPECT_EQ(row.device, d);
        WorkReportSearch s;
        s.device = d;
        const auto found = Devices(s);
        // Only the presence of the device is checked, because the search treats the text as a
        // pattern: "%" also finds the other rows. The exact match is checked through
        // FindWorkReport above.
        EXPECT_NE(std::find(found.begin(), found.end(), d), found.end());
    }
    const std::size_t before = std::size(kTrickyTexts);
    for (std::size_t i = 0; i < before; ++i) {
        const char* d = kTrickyTexts[i];
        SCOPED_TRACE(d);
        ASSERT_TRUE(DeleteWorkReport(q_, Key(d)));
        WorkReportRow row;
        EXPECT_EQ(FindWorkReport(q_, Key(d), row), Lookup::NotFound);
        WorkReportSearch all;
        // The rows share the date 2005/03/07 and have a total of 1, so this range alone lists
        // whatever is left. With 12 texts, 11 rows remain after the first delete and 0 after the
        // last.
        all.dates = {{"2000/01/01", "2099/12/31"}};
        EXPECT_EQ(Devices(all).size(), before - i - 1);  // exactly one row went
    }
}

// One search and its result. An optional without a value sets no condition on that column.
struct SearchCase {
    const char* name;
    std::optional<std::string> device, file, worker;
    std::optional<std::pair<std::string, std::string>> dates;
    WorkReportColumn order;
    bool ascending;
    std::vector<std::string> expected;  // devices in order
};

TEST_P(StatementsTest, SearchConditions) {
    // device, file, date, pass, fail, worker
    AddReport(Key("abc", "alpha.eprj", "2005/03/07"), 5, 0, "Kim abc");
    AddReport(Key("a_c", "beta.eprj", "2005/03/08"), 3, 1, "Lee");
    AddReport(Key("ABD", "alpha.eprj", "2005/03/09"), 1, 0, "Park");
    AddReport(Key("a%c", "gamma.eprj", "2005/03/10"), 0, 2, "Kim");
    AddReport(Key("zero", "alpha.eprj", "2005/03/07"), 0, 0, "Kim abc");  // total 0: never listed
    AddReport(Key("x\\y", "delta.eprj", "2005/04/01"), 7, 0, "Choi");

    // Expected results follow from the six rows above. For "a_c" the underscore matches one
    // character of whatever kind, so "a%c", "a_c" and "abc" fit. For file "alpha" with worker
    // "Kim", the file leaves abc, ABD and zero, the worker drops ABD, and the total of 0 drops
    // zero, so abc remains.
    const SearchCase cases[] = {
        {"member only", {}, {}, "abc", {}, WorkReportColumn::Device, true, {"abc"}},
        {"underscore keeps its meaning", "a_c", {}, {}, {}, WorkReportColumn::Device, true, {"a%c", "a_c", "abc"}},
        {"percent keeps its meaning", "a%c", {}, {}, {}, WorkReportColumn::Device, true, {"a%c", "a_c", "abc"}},
        {"letters without regard to case", "ab", {}, {}, {}, WorkReportColumn::Device, true, {"ABD", "abc"}},
        {"backslash stands for itself", "x\\y", {}, {}, {}, WorkReportColumn::Device, true, {"x\\y"}},
        {"file and member joined by and", {}, "alpha", "Kim", {}, WorkReportColumn::Device, true, {"abc"}},
        {"one day, both ends included", {}, {}, {}, std::pair<std::string, std::string>{"2005/03/07", "2005/03/07"},
         WorkReportColumn::Device, true, {"abc"}},
        {"date range", {}, {}, {}, std::pair<std::string, std::string>{"2005/03/08", "2005/03/10"},
         WorkReportColumn::Date1, false, {"a%c", "ABD", "a_c"}},
        {"order by pass descending", "", {}, {}, {}, WorkReportColumn::Pass, false, {"x\\y", "abc", "a_c", "ABD", "a%c"}},
        {"order by times, the zero row left out", {}, "eprj", {}, {}, WorkReportColumn::Times, true, {}},
        {"nothing found", "nothing", {}, {}, {}, WorkReportColumn::Device, true, {}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        WorkReportSearch s;
        s.device = c.device;
        s.eprjFile = c.file;
        s.worker = c.worker;
        s.dates = c.dates;
        s.orderBy = c.order;
        s.ascending = c.ascending;
        std::vector<std::string> got = Devices(s);
        if (c.order == WorkReportColumn::Times) {
            // All rows share times 60: only the set is fixed; the zero row is never there.
            EXPECT_EQ(got.size(), 5u);
            EXPECT_EQ(std::find(got.begin(), got.end(), "zero"), got.end());
            // The expected list of this case is empty as a placeholder, so it must not reach the
            // comparisons below.
            continue;
        }
        if (c.order == WorkReportColumn::Device) {
            // Byte order of devices differs between collations only in case: compare as sets
            // where letters of both cases are present.
            std::sort(got.begin(), got.end());
            std::vector<std::string> want = c.expected;
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want);
        } else {
            // The dates and pass counts in these cases are all different, so the order is fully
            // determined and the lists are compared as they are.
            EXPECT_EQ(got, c.expected);
        }
    }
}

TEST_P(StatementsTest, SearchOrderAscendingAndDescending) {
    // Inserted out of order, so rows returned in the order of insertion would fail both checks.
    // Lower-case letters alone keep the result independent of the collation.
    AddReport(Key("b"), 1, 0);
    AddReport(Key("c"), 1, 0);
    AddReport(Key("a"), 1, 0);
    WorkReportSearch s;
    s.eprjFile = "P";
    // Neither orderBy nor ascending has been set yet, so this also checks the defaults: by device,
    // ascending.
    EXPECT_EQ(Devices(s), (std::vector<std::string>{"a", "b", "c"}));
    s.ascending = false;
    EXPECT_EQ(Devices(s), (std::vector<std::string>{"c", "b", "a"}));
}

// ---- refused statements and the data log ---------------------------------------------

class RefusedStatementsTest : public ConnectedDatabaseTest {
protected:
    // Without the tables, the connection works but the statements on member and work_report are
    // refused, which is the failure these tests need on both engines.
    RefusedStatementsTest() : ConnectedDatabaseTest(/*withTables=*/false) {}
    void SetUp() override {
        ConnectedDatabaseTest::SetUp();
        // A skip inside the base SetUp returns only from that function, so readiness is asked
        // again before going on.
        if (!Ready()) return;
        // Fixes the day that DataLog expects in the file name. tm_year counts from 1900 and tm_mon
        // from 0, so 105, 2 and 14 mean 2005-03-14.
        std::tm day{};
        day.tm_year = 2005 - 1900;
        day.tm_mon = 2;
        day.tm_mday = 14;
        dailylog::SetDateOverride(&day);
    }
    void TearDown() override {
        // The override is not part of the fixture object, so it would carry over into later tests
        // if it were not taken back here.
        dailylog::SetDateOverride(nullptr);
        ConnectedDatabaseTest::TearDown();
    }
    // Returns an empty string when the file does not exist, so it can be called before the first
    // line is logged. Binary mode keeps the \r\n line ends for the exact comparison.
    std::string DataLog(const std::string& tag) const {
        std::ifstream in(db_.Folder() + "/data/" + tag + "-2005-03-14.txt", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

};

TEST_P(RefusedStatementsTest, LoggedUnderTheirTableTag) {
    // The apostrophe in the id must appear doubled in the logged statement, and the password must
    // appear only as asterisks.
    const MemberRow m{"ki'm", std::string("TopSecret1"), "Kim", std::string("7"), 1};
    MemberRow got;
    WorkReportRow row;
    std::vector<MemberRow> members;
    std::vector<WorkReportRow> rows;
    WorkReportSearch search;
    search.worker = "o'k";

    struct Case {
        const char* name;
        // Gives false when the statement was refused. The look-ups compare with Lookup::Failed, so
        // a refusal reported as NotFound would give true and fail the test.
        std::function<bool()> run;
        const char* tag;       // null: not logged
        const char* logged;    // the expected data log line
    };
    // Whether a look-up is logged depends on its purpose as well as its statement: FindMember with
    // UniqueCheck leaves no line, while the same id with Clicked does. The other member and
    // work_report cases each expect one complete line, with the values written in as literals.
    const Case cases[] = {
        {"1 login", [&] { return FindMemberForLogin(q_, "ki'm", got) != Lookup::Failed; }, nullptr, nullptr},
        {"2 list", [&] { return ListMembers(q_, members); }, nullptr, nullptr},
        {"3 unique", [&] { return FindMember(q_, "ki'm", got, MemberLookup::UniqueCheck) != Lookup::Failed; }, nullptr, nullptr},
        {"3 clicked", [&] { return FindMember(q_, "ki'm", got, MemberLookup::Clicked) != Lookup::Failed; }, "eMEMBER",
         "SELECT * FROM member WHERE id = 'ki''m'\r\n"},
        {"4 insert", [&] { return InsertMember(q_, m); }, "eMEMBER",
         "INSERT INTO member (id, \"pass\", name, m_no, \"class\") VALUES ('ki''m', '********', 'Kim', '7', 1)\r\n"},
        {"5 update", [&] { return UpdateMember(q_, "old", m); }, "eMEMBER",
         "UPDATE member SET id = 'ki''m', \"pass\" = '********', name = 'Kim', m_no = '7', \"class\" = 1 WHERE id = 'old'\r\n"},
        {"6 delete", [&] { return DeleteMember(q_, "ki'm"); }, "eMEMBER", "DELETE FROM member WHERE id = 'ki''m'\r\n"},
        {"password rewrite", [&] { return RewriteMemberPassword(q_, "ki'm", "$argon2id$TopSecret1"); }, "eMEMBER",
         "UPDATE member SET \"pass\" = '********' WHERE id = 'ki''m'\r\n"},
        {"7 look-up", [&] { return FindWorkReport(q_, Key("D'1"), row) != Lookup::Failed; }, "eDATAPAGE",
         "SELECT * FROM work_report WHERE device = 'D''1' AND eprj_file = 'P.eprj' AND date1 = '2005/03/07'\r\n"},
        {"8 insert", [&] { return InsertWorkReport(q_, Key("D'1"), "FF", "Kim", 77); }, "eDATAPAGE",
         "INSERT INTO work_report (device, eprj_file, file_chksum, worker, date1, \"begin\") VALUES ('D''1', 'P.eprj', "
         "'FF', 'Kim', '2005/03/07', 77)\r\n"},
        {"9 update", [&] { return UpdateWorkReportCounts(q_, Key("D'1"), 3, 2, 1, 9); }, "eDATAPAGE",
         "UPDATE work_report SET total = 3, \"pass\" = 2, fail = 1, times = 9 WHERE device = 'D''1' AND eprj_file = "
         "'P.eprj' AND date1 = '2005/03/07'\r\n"},
        {"10 search", [&] { return SearchWorkReports(q_, search, rows); }, "eDATAPAGE",
         "SELECT * FROM work_report WHERE LOWER(worker) LIKE LOWER('%o''k%') ESCAPE '\\' AND total > 0 ORDER BY "
         "device ASC\r\n"},
        {"11 delete", [&] { return DeleteWorkReport(q_, Key("D'1")); }, "eDATAPAGE",
         "DELETE FROM work_report WHERE device = 'D''1' AND eprj_file = 'P.eprj' AND date1 = '2005/03/07'\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases write to the same two files, which grow from case to case. Remembering the
        // text so far lets the part after its length be taken as what this case added.
        const std::string memberBefore = DataLog("eMEMBER");
        const std::string pageBefore = DataLog("eDATAPAGE");
        // Emptied for each case, so that the diagnostics found below come from this statement and
        // not from an earlier one.
        log_.lines.clear();
        EXPECT_FALSE(c.run());
        EXPECT_FALSE(log_.lines.empty());  // the driver's diagnostics reached the console log
        const std::string memberAdded = DataLog("eMEMBER").substr(memberBefore.size());
        const std::string pageAdded = DataLog("eDATAPAGE").substr(pageBefore.size());
        if (!c.tag) {
            EXPECT_EQ(memberAdded + pageAdded, "");
        } else if (std::string(c.tag) == "eMEMBER") {
            // Comparing the whole addition also rules out a second line, and the other table's
            // file must not have grown.
            EXPECT_EQ(memberAdded, c.logged);
            EXPECT_EQ(pageAdded, "");
        } else {
            EXPECT_EQ(pageAdded, c.logged);
            EXPECT_EQ(memberAdded, "");
        }
    }
    // By now the file holds the lines of the insert, the update and the password rewrite, each of
    // which was given a value containing this text.
    EXPECT_EQ(DataLog("eMEMBER").find("TopSecret1"), std::string::npos);
    EXPECT_EQ(log_.All().find("TopSecret1"), std::string::npos);
}

// A TEST_P suite gets its engines only here, so a new fixture needs a line of its own. EngineName
// supplies the last part of the test name, as in MemberRoundTrip/SQLite.
INSTANTIATE_TEST_SUITE_P(Engines, StatementsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, RefusedStatementsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         EngineName);

}  // namespace
}  // namespace records::test
