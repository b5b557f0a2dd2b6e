// The work report dialog on real widgets (offscreen) over both engines: search conditions,
// sorting by header clicks, delete of checked rows, the messages, the .kwr export bytes
// through the real save and separator dialogs, and product sheets printed into a PDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "../SmallTmpfs.h"
#include "LogCapture.h"
#include "ConnectedDatabase.h"
#include "TestDatabase.h"
#include "WidgetSupport.h"
#include "common/DailyLog.h"
#include "records/Statements.h"
#include "records/ui/WorkReportDialog.h"
#include "widgets/MessageBox.h"

namespace records::test {
namespace {

namespace fs = std::filesystem;
using records::ui::WorkReportDialog;

struct StoredRow {
    const char* device;
    const char* file;
    const char* worker;
    const char* date;
    int32_t total;
    int32_t times;
};
// Korean texts are UTF-8 here as in the database.
const StoredRow kStoredRows[] = {
    {"W27C512", "beta.eprj", "xabcx", "2005/03/07", 3, 60},
    {"AT29C010A", "alpha.eprj", "abc Kim", "2005/03/07", 5, 3725},
    {"ZERO", "zero.eprj", "abc", "2005/03/07", 0, 0},
    {"AM29F040", "gamma.eprj", "Lee", "2005/03/08", 2, 7200},
    {"It's 100%_x", "\xED\x95\x9C\xEA\xB8\x80.eprj", "\xEA\xB9\x80\xEB\xAF\xBC\xEC\x88\x98", "2005/03/08", 1, 59},
    {"SST39", "delta.eprj", "Park", "2005/03/09", 4, 0},
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class WorkReportDialogTest : public ConnectedDatabaseTest {
protected:
    void SetUp() override {
        App();
        ConnectedDatabaseTest::SetUp();
        if (!Ready()) return;
        for (const StoredRow& s : kStoredRows) {
            const WorkReportKey key{s.device, s.file, s.date};
            ASSERT_TRUE(InsertWorkReport(q_, key, "1A2B3C4D", s.worker, 100));
            ASSERT_TRUE(UpdateWorkReportCounts(q_, key, s.total, s.total - 1 < 0 ? 0 : s.total - 1,
                                               s.total > 0 ? 1 : 0, s.times));
        }
        ::ui::SetAnswerHook([this](const std::string& text, const std::string& caption) {
            boxes_.push_back(caption + "|" + text);
            return answer_;
        });
    }
    void TearDown() override {
        ::ui::SetAnswerHook(nullptr);
        ConnectedDatabaseTest::TearDown();
    }

    template <typename T>
    T* Child(WorkReportDialog& d, const char* name) {
        T* w = d.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Sets the search frame: a null text leaves that box unchecked; dates null: Date unchecked.
    void Conditions(WorkReportDialog& d, const char* device, const char* file, const char* member,
                    const char* from = nullptr, const char* to = nullptr) {
        const std::pair<const char*, const char*> boxes[] = {
            {"device", device}, {"file", file}, {"member", member}};
        for (auto [name, text] : boxes) {
            Child<QCheckBox>(d, (std::string(name) + "Check").c_str())->setChecked(text != nullptr);
            Child<QLineEdit>(d, (std::string(name) + "Edit").c_str())->setText(QString::fromUtf8(text ? text : ""));
        }
        Child<QCheckBox>(d, "dateCheck")->setChecked(from != nullptr);
        if (from) {
            Child<QDateEdit>(d, "fromDate")->setDate(QDate::fromString(from, "yyyy/MM/dd"));
            Child<QDateEdit>(d, "toDate")->setDate(QDate::fromString(to, "yyyy/MM/dd"));
        }
    }
    static std::vector<std::string> Devices(const WorkReportDialog& d) {
        std::vector<std::string> out;
        for (const QStringList& r : d.ListedRows()) out.push_back(r.value(0).toStdString());
        return out;
    }
    static void Check(WorkReportDialog& d, const std::string& device) {
        auto* list = d.findChild<QTableWidget*>("reportList");
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->item(r, 0)->text().toStdString() == device) list->item(r, 0)->setCheckState(Qt::Checked);
    }
    std::vector<std::string> Stored() {
        WorkReportSearch all;
        all.dates = std::make_pair(std::string("2000/01/01"), std::string("2099/12/31"));
        std::vector<WorkReportRow> rows;
        EXPECT_TRUE(SearchWorkReports(q_, all, rows));
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.device);
        return out;
    }

    std::vector<std::string> boxes_;
    ::ui::Answer answer_ = ::ui::Answer::Ok;
};

TEST_P(WorkReportDialogTest, OpensWithTodayAndOnlySearchAndSaveEnabled) {
    WorkReportDialog d(q_, true);
    EXPECT_EQ(d.windowTitle(), "Work report");
    EXPECT_TRUE(Child<QCheckBox>(d, "dateCheck")->isChecked());
    EXPECT_EQ(Child<QDateEdit>(d, "fromDate")->date(), QDate::currentDate());
    EXPECT_EQ(Child<QDateEdit>(d, "toDate")->date(), QDate::currentDate());
    EXPECT_FALSE(Child<QPushButton>(d, "deleteButton")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(d, "printButton")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(d, "searchButton")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(d, "saveButton")->isEnabled());
    auto* list = Child<QTableWidget>(d, "reportList");
    QStringList headings;
    for (int c = 0; c < list->columnCount(); ++c) headings << list->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headings, (QStringList{"Device", "File name", "Checksum", "Total", "Pass", "Fail", "Man", "Date", "Time"}));
}

struct SearchCase {
    const char* name;
    const char* device;
    const char* file;
    const char* member;
    const char* from;
    const char* to;
    std::vector<std::string> devices;  // listed, in order
};

// The case table runs on each engine in turn.
TEST_P(WorkReportDialogTest, SearchConditionsListTheMatchingRowsByDevice) {
    const SearchCase cases[] = {
        {"member abc, total 0 never listed", nullptr, nullptr, "abc", nullptr, nullptr, {"AT29C010A", "W27C512"}},
        {"file and member joined", nullptr, "beta", "abc", nullptr, nullptr, {"W27C512"}},
        {"one day", nullptr, nullptr, nullptr, "2005/03/08", "2005/03/08", {"AM29F040", "It's 100%_x"}},
        {"two days and a device", "AT", nullptr, nullptr, "2005/03/07", "2005/03/08", {"AT29C010A"}},
        {"quote, percent and underscore", "It's 100%_", nullptr, nullptr, nullptr, nullptr, {"It's 100%_x"}},
        {"Korean member", nullptr, nullptr, "\xEA\xB9\x80\xEB\xAF\xBC", nullptr, nullptr, {"It's 100%_x"}},
        {"Korean file name", nullptr, "\xED\x95\x9C\xEA\xB8\x80", nullptr, nullptr, nullptr, {"It's 100%_x"}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        WorkReportDialog d(q_, false);
        Conditions(d, c.device, c.file, c.member, c.from, c.to);
        d.OnSearch();
        EXPECT_EQ(Devices(d), c.devices);
        EXPECT_TRUE(boxes_.empty());
        EXPECT_TRUE(Child<QPushButton>(d, "printButton")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(d, "deleteButton")->isEnabled());  // no delete right
    }
}

TEST_P(WorkReportDialogTest, RowTextsAndTimeAsHoursAndMinutes) {
    WorkReportDialog d(q_, true);
    Conditions(d, "AT29C010A", nullptr, nullptr);
    d.OnSearch();
    ASSERT_EQ(d.ListedRows().size(), 1u);
    EXPECT_EQ(d.ListedRows()[0], (QStringList{"AT29C010A", "alpha.eprj", "1A2B3C4D", "5", "4", "1", "abc Kim",
                                             "2005/03/07", "01:02"}));
    EXPECT_TRUE(Child<QPushButton>(d, "deleteButton")->isEnabled());
    EXPECT_EQ(records::ui::ReportTimeText(59), "00:00");
    EXPECT_EQ(records::ui::ReportTimeText(7200), "02:00");
}

TEST_P(WorkReportDialogTest, MessagesLeaveTheListAsItWas) {
    WorkReportDialog d(q_, true);
    Conditions(d, nullptr, nullptr, "abc");
    d.OnSearch();
    ASSERT_EQ(Devices(d).size(), 2u);
    Conditions(d, nullptr, "", nullptr);
    d.OnSearch();
    Conditions(d, nullptr, nullptr, nullptr);
    d.OnSearch();
    EXPECT_EQ(Devices(d).size(), 2u);
    Conditions(d, "nothing like it", nullptr, nullptr);
    d.OnSearch();
    EXPECT_TRUE(Devices(d).empty());
    EXPECT_FALSE(Child<QPushButton>(d, "printButton")->isEnabled());
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Search|input the item    ",
                                                "Search|The search condition is not input         \r\n",
                                                "Search|Not found at work sheet.        \r\n"}));
}

TEST_P(WorkReportDialogTest, ARefusedSearchIsLoggedAndKeepsTheList) {
    WorkReportDialog d(q_, true);
    Conditions(d, nullptr, nullptr, "abc");
    d.OnSearch();
    ASSERT_EQ(Devices(d).size(), 2u);
    db_.Exec("DROP TABLE work_report");
    Conditions(d, "AM29", nullptr, nullptr);
    d.OnSearch();
    EXPECT_EQ(Devices(d), (std::vector<std::string>{"AT29C010A", "W27C512"}));
    EXPECT_TRUE(boxes_.empty());
    std::string dataLog;
    for (const auto& e : fs::directory_iterator(db_.Folder() + "/data"))
        if (e.path().filename().string().rfind("eDATAPAGE", 0) == 0) dataLog += ReadAll(e.path().string());
    EXPECT_NE(dataLog.find("AM29"), std::string::npos) << dataLog;
}

TEST_P(WorkReportDialogTest, HeaderClicksFlipTheDirectionAndSortTheKeptSearch) {
    WorkReportDialog d(q_, false);
    d.OnHeaderClicked(0);  // before any search: only the stored direction
    d.OnHeaderClicked(3);
    EXPECT_EQ(d.SortBits(), 0b1000u);
    EXPECT_TRUE(Devices(d).empty());
    EXPECT_TRUE(boxes_.empty());

    Conditions(d, nullptr, nullptr, nullptr, "2005/03/07", "2005/03/09");
    d.OnSearch();
    EXPECT_EQ(Devices(d), (std::vector<std::string>{"AM29F040", "AT29C010A", "It's 100%_x", "SST39", "W27C512"}));
    d.OnHeaderClicked(3);  // Total: bit now clear, descending
    EXPECT_EQ(Devices(d), (std::vector<std::string>{"AT29C010A", "SST39", "W27C512", "AM29F040", "It's 100%_x"}));
    d.OnHeaderClicked(8);  // Time: first click ascending
    EXPECT_EQ(Devices(d), (std::vector<std::string>{"SST39", "It's 100%_x", "W27C512", "AT29C010A", "AM29F040"}));
    d.OnHeaderClicked(0);  // Device: bit set again, ascending
    EXPECT_EQ(Devices(d).front(), "AM29F040");
}

TEST_P(WorkReportDialogTest, DeleteRemovesExactlyTheCheckedRowsAndLogsARefusal) {
    if (GetParam() == Engine::SQLite)
        db_.Exec("CREATE TRIGGER keep_w27 BEFORE DELETE ON work_report WHEN old.device = 'W27C512' "
                 "BEGIN SELECT RAISE(ABORT, 'kept'); END");
    else
        db_.Exec("CREATE FUNCTION keep_w27() RETURNS trigger AS $$ BEGIN IF OLD.device = 'W27C512' THEN "
                 "RAISE EXCEPTION 'kept'; END IF; RETURN OLD; END $$ LANGUAGE plpgsql; "
                 "CREATE TRIGGER keep_w27 BEFORE DELETE ON work_report FOR EACH ROW EXECUTE FUNCTION keep_w27()");
    WorkReportDialog d(q_, true);
    Conditions(d, nullptr, nullptr, nullptr, "2005/03/07", "2005/03/09");
    d.OnSearch();

    d.OnDelete();  // nothing checked
    Check(d, "It's 100%_x");
    answer_ = ::ui::Answer::Cancel;
    d.OnDelete();  // cancelled: nothing deleted
    EXPECT_EQ(Devices(d).size(), 5u);
    answer_ = ::ui::Answer::Ok;
    Check(d, "AM29F040");
    Check(d, "W27C512");
    d.OnDelete();
    EXPECT_EQ(Devices(d), (std::vector<std::string>{"AT29C010A", "SST39", "W27C512"}));
    EXPECT_EQ(Stored(), (std::vector<std::string>{"AT29C010A", "SST39", "W27C512"}));
    const std::string ask = "DELETE|Selected data be deleted forever         \n\nContinue?";
    EXPECT_EQ(boxes_, (std::vector<std::string>{
                          ask, "ZorvCons|Please press the button after checked the items to delete.       \n\n", ask,
                          ask}));
    std::string dataLog;
    for (const auto& e : fs::directory_iterator(db_.Folder() + "/data"))
        if (e.path().filename().string().rfind("eDATAPAGE", 0) == 0) dataLog += ReadAll(e.path().string());
    EXPECT_NE(dataLog.find("DELETE FROM work_report"), std::string::npos) << dataLog;
    EXPECT_NE(dataLog.find("W27C512"), std::string::npos) << dataLog;
}

// File names up to the widest the table keeps (259 characters, also in Korean) are listed
// whole, and their Delete removes the table row as well as the list row.
TEST_P(WorkReportDialogTest, DeleteOfTheWidestFileNamesRemovesTheirRows) {
    std::string korean;
    for (int i = 0; i < 254; ++i) korean += "\xED\x95\x9C";
    const std::pair<std::string, std::string> wide[] = {
        {"WIDE254", std::string(249, 'a') + ".eprj"},  // the longest that fitted before
        {"WIDE255", std::string(250, 'b') + ".eprj"},
        {"WIDE259", std::string(254, 'c') + ".eprj"},
        {"KOREAN259", korean + ".eprj"},
        {"KOREAN105", korean.substr(0, 3 * 100) + ".eprj"},
    };
    for (const auto& [device, file] : wide) {
        const WorkReportKey key{device, file, "2005/03/10"};
        ASSERT_TRUE(InsertWorkReport(q_, key, "1A2B3C4D", "Kim", 100));
        ASSERT_TRUE(UpdateWorkReportCounts(q_, key, 1, 1, 0, 60));
    }
    WorkReportDialog d(q_, true);
    Conditions(d, nullptr, nullptr, nullptr, "2005/03/10", "2005/03/10");
    d.OnSearch();
    const std::vector<QStringList> listed = d.ListedRows();
    ASSERT_EQ(listed.size(), std::size(wide));
    for (const QStringList& row : listed) {
        const auto it = std::find_if(std::begin(wide), std::end(wide),
                                     [&](const auto& w) { return w.first == row.value(0).toStdString(); });
        ASSERT_NE(it, std::end(wide)) << row.value(0).toStdString();
        EXPECT_EQ(row.value(1).toStdString(), it->second) << it->first;
        Check(d, it->first);
    }
    d.OnDelete();
    EXPECT_TRUE(d.ListedRows().empty());
    EXPECT_EQ(Stored(), (std::vector<std::string>{"AM29F040", "AT29C010A", "It's 100%_x", "SST39", "W27C512"}));
    EXPECT_EQ(boxes_, (std::vector<std::string>{"DELETE|Selected data be deleted forever         \n\nContinue?"}));
}

// A checked row that is no longer in the table (deleted by another handler or session after
// the search) is not shown as deleted: it stays listed and checked, and a box says so.
TEST_P(WorkReportDialogTest, ARowGoneSinceTheSearchStaysListedAndTheBoxSaysSo) {
    WorkReportDialog d(q_, true);
    Conditions(d, nullptr, nullptr, nullptr, "2005/03/07", "2005/03/09");
    d.OnSearch();
    db_.Exec("DELETE FROM work_report WHERE device = 'SST39'");
    Check(d, "SST39");
    Check(d, "AM29F040");
    d.OnDelete();
    EXPECT_EQ(Devices(d), (std::vector<std::string>{"AT29C010A", "It's 100%_x", "SST39", "W27C512"}));
    EXPECT_EQ(Stored(), (std::vector<std::string>{"AT29C010A", "It's 100%_x", "W27C512"}));
    auto* list = d.findChild<QTableWidget*>("reportList");
    EXPECT_EQ(list->item(2, 0)->checkState(), Qt::Checked);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].rfind("DELETE|Checked rows not deleted: 1\n\nThe database holds no row with exactly", 0), 0u)
        << boxes_[1];

    // Only rows that are gone: the same box, not the one that asks for checked rows.
    boxes_.clear();
    db_.Exec("DELETE FROM work_report WHERE device = 'SST39'");
    d.OnDelete();
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].rfind("DELETE|Checked rows not deleted: 1\n\n", 0), 0u) << boxes_[1];
}

// ---- the list's columns --------------------------------------------------------------

// A day of an operator with a long name and hours of work, as the list shows it.
void StoreLongDay(CQuery& q, int devices) {
    for (int i = 0; i < devices; ++i) {
        const WorkReportKey key{"AT89C51-" + std::to_string(i), "demo-" + std::to_string(i) + ".hex", "2005/03/10"};
        ASSERT_TRUE(InsertWorkReport(q, key, "1A2B3C4D", "Demo Operator", 100));
        ASSERT_TRUE(UpdateWorkReportCounts(q, key, 1200, 1190, 10, 3725 + 3600 * i));
    }
}

void Settle() {
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

// Every heading and cell shows whole at the dialog's size, with the columns filling the
// list; with room to spare they keep their twenty-sixths.
TEST_P(WorkReportDialogTest, ColumnsShowTheirTextsWholeAndKeepTheirProportionsWithRoomToSpare) {
    StoreLongDay(q_, 2);
    WorkReportDialog d(q_, true);
    d.show();
    Conditions(d, nullptr, nullptr, nullptr, "2005/03/07", "2005/03/10");
    d.OnSearch();
    Settle();
    auto* list = Child<QTableWidget>(d, "reportList");
    EXPECT_EQ(CutCells(list).join("; ").toStdString(), "");
    EXPECT_EQ(ColumnsWidth(list), list->viewport()->width());

    d.resize(1800, 560);
    Settle();
    const int client = list->viewport()->width();
    const int twentySixths[] = {5, 5, 3, 2, 2, 2, 3, 3};
    int used = 0;
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(list->columnWidth(c), client * twentySixths[c] / 26) << c;
        used += list->columnWidth(c);
    }
    EXPECT_EQ(list->columnWidth(8), client - used);
}

// Enough rows for a vertical scroll bar: the list narrows and the columns fit again.
TEST_P(WorkReportDialogTest, ColumnsFitAgainWhenTheScrollBarAppears) {
    StoreLongDay(q_, 40);
    WorkReportDialog d(q_, true);
    d.show();
    Conditions(d, nullptr, nullptr, nullptr, "2005/03/10", "2005/03/10");
    d.OnSearch();
    Settle();
    auto* list = Child<QTableWidget>(d, "reportList");
    ASSERT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_EQ(CutCells(list).join("; ").toStdString(), "");
    EXPECT_EQ(ColumnsWidth(list), list->viewport()->width());
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
}

// A picture of the dialog after a search, for the docs (only when asked for).
TEST_P(WorkReportDialogTest, Screenshot) {
    const char* dir = std::getenv("ZORV_SCREENSHOT_DIR");
    if (!dir || GetParam() != Engine::SQLite) GTEST_SKIP() << "ZORV_SCREENSHOT_DIR not set";
    WorkReportDialog d(q_, true);
    Conditions(d, nullptr, nullptr, nullptr, "2005/03/07", "2005/03/09");
    d.OnSearch();
    Check(d, "SST39");
    d.show();
    QApplication::processEvents();
    EXPECT_TRUE(d.grab().save(QString::fromUtf8(dir) + "/work-report.png"));
}

// ---- export ---------------------------------------------------------------------------

// Runs Save through the real save dialog (path typed) and the separator dialog (box set).
void SaveThroughDialogs(WorkReportDialog& d, const std::string& path, const QString* separatorBox) {
    ModalDriver<QFileDialog> files([&](QFileDialog* f) {
        // Typed, as the user would: selectFile() is lost when it comes while the dialog is
        // still reading its folder.
        auto* name = f->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(path));
        QMetaObject::invokeMethod(f, "accept", Qt::QueuedConnection);
    });
    ModalDriver<records::ui::SeparatorDialog> sep([&](records::ui::SeparatorDialog* s) {
        EXPECT_EQ(s->windowTitle(), "Save file");
        EXPECT_EQ(s->Box()->text(), ";");
        if (separatorBox) {
            s->Box()->setText(*separatorBox);
            s->accept();
        } else {
            s->reject();  // Escape
        }
    });
    d.OnSave();
    EXPECT_TRUE(files.Ran());
    EXPECT_TRUE(sep.Ran());
}

TEST_P(WorkReportDialogTest, ExportWritesTheListedRowsInTheProjectLogCodePage) {
    const std::string byDay =
        "AM29F040;gamma.eprj;1A2B3C4D;2;1;1;Lee;2005/03/08;02:00;\r\n"
        "It's 100%_x;\xC7\xD1\xB1\xDB.eprj;1A2B3C4D;1;0;1;\xB1\xE8\xB9\xCE\xBC\xF6;2005/03/08;00:00;\r\n";
    std::string commas = byDay;
    for (char& ch : commas)
        if (ch == ';') ch = ',';
    struct Case {
        const char* name;
        bool empty;
        std::optional<QString> box;  // nullopt: Escape
        std::string bytes;
    } cases[] = {
        {"default semicolon", false, QString(";"), byDay},
        {"emptied box", false, QString(""), byDay},
        {"left with Escape", false, std::nullopt, byDay},
        {"comma", false, QString(","), commas},
        {"empty list", true, QString(";"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkReportDialog d(q_, false);
        if (!c.empty) {
            Conditions(d, nullptr, nullptr, nullptr, "2005/03/08", "2005/03/08");
            d.OnSearch();
        }
        const std::string path = db_.Folder() + "/report";
        fs::remove(path + ".kwr");
        SaveThroughDialogs(d, path, c.box ? &*c.box : nullptr);
        ASSERT_TRUE(fs::exists(path + ".kwr"));  // the default extension added
        EXPECT_EQ(ReadAll(path + ".kwr"), c.bytes);
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST(WorkReportExport, AFullDiskTellsTheOperatorAndKeepsTheEarlierFile) {
    App();
    SmallTmpfs disk;
    SKIP_UNLESS_MOUNTED(disk);
    const std::string path = disk.Dir() + "/day.kwr";
    const std::string earlier = "W27C512;beta.eprj;1A2B3C4D;3;2;1;xabcx;2005/03/07;00:01;\r\n";
    std::ofstream(path, std::ios::binary) << earlier;
    ASSERT_TRUE(disk.Fill());
    std::vector<std::string> boxes;
    ::ui::SetAnswerHook([&](const std::string& text, const std::string& caption) {
        boxes.push_back(caption + "|" + text);
        return ::ui::Answer::Ok;
    });
    std::vector<QStringList> rows(400, QStringList{"AT29C010A", "alpha.eprj", "1A2B3C4D", "5", "4", "1", "Kim",
                                                   "2005/03/07", "01:02"});
    EXPECT_FALSE(records::ui::WriteExportFile(nullptr, path, records::ui::ExportText(rows, ';')));
    ::ui::SetAnswerHook(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(path), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("No space left on device"), std::string::npos) << boxes[0];
    EXPECT_EQ(ReadAll(path), earlier);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(disk.Dir())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"day.kwr", "filler"}));
}


// ---- printing -------------------------------------------------------------------------

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

class ProductSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        if (Output("command -v pdftotext pdfinfo").empty()) GTEST_SKIP() << "poppler-utils missing";
        folder_ = fs::temp_directory_path() / ("sheet-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    static std::vector<QStringList> Rows(int n) {
        std::vector<QStringList> rows;
        for (int i = 1; i <= n; ++i)
            rows.push_back({QString::asprintf("DEV%03d", i), "alpha.eprj", "1A2B3C4D", "5", "4", "1", "Kim",
                            "2005/03/07", "01:02"});
        return rows;
    }
    std::string Print(int n, int copies, const char* name = "sheet.pdf") {
        const std::string pdf = (folder_ / name).string();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        EXPECT_TRUE(records::ui::PrintProductSheets(printer, Rows(n), copies));
        return pdf;
    }
    static int Pages(const std::string& pdf) {
        const std::string info = Output("pdfinfo '" + pdf + "'");
        const auto at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }
    static std::string PageText(const std::string& pdf, int page) {
        const std::string n = std::to_string(page);
        return Output("pdftotext -layout -f " + n + " -l " + n + " '" + pdf + "' -");
    }

    fs::path folder_;
};

TEST_F(ProductSheetTest, PagesHoldTwentyOneRowsFirstThenTwentyFive) {
    struct Case {
        int rows, copies, pages;
    } cases[] = {{21, 1, 1}, {22, 1, 2}, {0, 1, 1}, {46, 1, 2}, {47, 1, 3}, {3, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.copies) + " copies");
        EXPECT_EQ(records::ui::SheetPages(c.rows) * c.copies, c.pages);
        const std::string pdf = Print(c.rows, c.copies);
        EXPECT_EQ(Pages(pdf), c.pages);
    }
}

TEST_F(ProductSheetTest, HeaderTableAndRowsLandOnTheirPages) {
    std::string pdf = Print(22, 1);
    const std::string one = PageText(pdf, 1), two = PageText(pdf, 2);
    for (const char* t : {"PRODUCT SHEET", "KV7100", "DATE : ", "No", "Device", "File name", "Checksum", "Date - Time",
                          "DEV001", "DEV021", "2005/03/07 - 01:02", "- 01 -"})
        EXPECT_NE(one.find(t), std::string::npos) << t << "\n" << one;
    EXPECT_EQ(one.find("DEV022"), std::string::npos);
    EXPECT_NE(two.find("DEV022"), std::string::npos) << two;
    EXPECT_NE(two.find("- 02 -"), std::string::npos) << two;
    EXPECT_NE(two.find("Checksum"), std::string::npos) << two;
    EXPECT_EQ(two.find("PRODUCT SHEET"), std::string::npos) << two;
    EXPECT_EQ(two.find("DEV021"), std::string::npos) << two;
    EXPECT_NE(Output("pdfinfo '" + pdf + "'").find("Kolvar7100 control software"), std::string::npos);
    const std::string fonts = Output("pdffonts '" + pdf + "'");
    for (const char* f : {"LiberationSans-Bold", "LiberationSerif", "LiberationMono"})
        EXPECT_NE(fonts.find(f), std::string::npos) << fonts;

    pdf = Print(0, 1, "empty.pdf");  // an empty list: the header and the headings, no row
    const std::string empty = PageText(pdf, 1);
    EXPECT_NE(empty.find("PRODUCT SHEET"), std::string::npos);
    EXPECT_NE(empty.find("Date - Time"), std::string::npos);
    EXPECT_EQ(empty.find("DEV"), std::string::npos);
}

TEST_F(ProductSheetTest, CollatedCopiesEachStartAtRowOneWithTheHeader) {
    const std::string pdf = Print(3, 2);
    for (int page : {1, 2}) {
        const std::string text = PageText(pdf, page);
        EXPECT_NE(text.find("PRODUCT SHEET"), std::string::npos) << page;
        EXPECT_NE(text.find("DEV001"), std::string::npos) << page;
        EXPECT_NE(text.find("DEV003"), std::string::npos) << page;
        EXPECT_NE(text.find("- 01 -"), std::string::npos) << page;
    }
}

// Print offers collation and no selection; a cancelled dialog prints nothing.
TEST_F(ProductSheetTest, PrintDialogOffersCollationWithoutSelection) {
    records::CQuery q;
    WorkReportDialog d(q, false);
    bool selection = true, collate = false;
    ModalDriver<QPrintDialog> driver([&](QPrintDialog* p) {
        selection = p->testOption(QAbstractPrintDialog::PrintSelection);
        collate = p->testOption(QAbstractPrintDialog::PrintCollateCopies);
        p->reject();
    });
    d.OnPrint();
    EXPECT_TRUE(driver.Ran());
    EXPECT_FALSE(selection);
    EXPECT_TRUE(collate);
}

INSTANTIATE_TEST_SUITE_P(Engines, WorkReportDialogTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         EngineName);

}  // namespace
}  // namespace records::test
