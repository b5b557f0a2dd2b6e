// The devices behind the work report in the work report dialog, on the real ODBC drivers
// and real widgets (offscreen): the devices of a listed row, the search by serial number
// or device name, and the CSV export through the real save dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <fstream>

#include "TestDatabase.h"
#include "WidgetSupport.h"
#include "records/DeviceTable.h"
#include "records/Statements.h"
#include "records/ui/DevicesDialog.h"
#include "records/ui/WorkReportDialog.h"
#include "widgets/MessageBox.h"

namespace records::test {
namespace {

namespace fs = std::filesystem;
using records::ui::DevicesDialog;
using records::ui::WorkReportDialog;

journal::DeviceRecord Device(int n, const std::string& date) {
    journal::DeviceRecord r;
    r.seq = n;
    r.handler = "line07";
    char utc[40];
    std::snprintf(utc, sizeof utc, "2024-05-14T00:%02d:%02d.%03dZ", 30 + n / 30, n * 2 % 60, n * 37 % 1000);
    r.utc = utc;
    r.member = "kim";
    r.project = "A123";
    r.reportFile = "A123.eprj";
    r.reportDate = date;
    r.file = "A123-" + std::to_string(n) + ".hex";
    r.device = "KV24C16";
    r.checksum = "1FE0";
    r.operation = "program";
    const bool pass = n % 7 != 3;
    r.result = pass ? "pass" : "fail";
    r.resultText = pass ? "oprGood" : "oprFail";
    r.serial = pass ? "SN-" + std::to_string(40000 + n) : "";
    r.insertion = 48200 + n;
    r.tube = pass ? 0 : 1;
    const int failsSoFar = (n + 4) / 7;  // devices 3, 10, 17, ... fail
    r.tubePosition = pass ? n - failsSoFar : failsSoFar;
    r.stageMs[0] = 120;
    r.stageMs[1] = 410;
    r.stageMs[2] = 1480 + n % 5 * 10;
    r.cycleMs = r.stageMs[0] + r.stageMs[1] + r.stageMs[2];
    r.alarm = n == 10 ? "ZIF defected : 03" : "";
    return r;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DevicesDialogTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        App();
        ZORV_REQUIRE(db_);
        ASSERT_EQ(q_.Connect(db_.ConnectionString()), 1);
        const WorkReportKey today{"KV24C16", "A123.eprj", "2024/05/14"};
        ASSERT_TRUE(InsertWorkReport(q_, today, "1FE0", "Kim Minsu", 0));
        ASSERT_TRUE(UpdateWorkReportCounts(q_, today, 10, 9, 1, 1200));
        ASSERT_TRUE(InsertWorkReport(q_, {"KV24C16", "A123.eprj", "2024/05/15"}, "1FE0", "Kim Minsu", 0));
        ASSERT_TRUE(UpdateWorkReportCounts(q_, {"KV24C16", "A123.eprj", "2024/05/15"}, 2, 2, 0, 60));
        for (int n = 1; n <= 10; ++n) ASSERT_TRUE(InsertDeviceRecord(q_, Device(n, "2024/05/14")));
        for (int n = 11; n <= 12; ++n) ASSERT_TRUE(InsertDeviceRecord(q_, Device(n, "2024/05/15")));
        ::ui::SetAnswerHook([this](const std::string& text, const std::string& caption) {
            boxes_.push_back(caption + "|" + text);
            return ::ui::Answer::Ok;
        });
    }
    void TearDown() override { ::ui::SetAnswerHook(nullptr); }

    // The work report dialog lists both days; the row of the 14th is selected.
    void ListAndSelect(WorkReportDialog& d) {
        d.findChild<QCheckBox*>("dateCheck")->setChecked(true);
        d.findChild<QDateEdit*>("fromDate")->setDate(QDate(2024, 5, 14));
        d.findChild<QDateEdit*>("toDate")->setDate(QDate(2024, 5, 15));
        d.OnSearch();
        auto* list = d.findChild<QTableWidget*>("reportList");
        ASSERT_EQ(list->rowCount(), 2);
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->item(r, 7)->text() == "2024/05/14") list->setCurrentCell(r, 0);
    }

    TestDatabase db_{GetParam()};
    CQuery q_;
    std::vector<std::string> boxes_;
};

TEST_P(DevicesDialogTest, ListsTheDevicesOfTheSelectedRowFindsBySerialNumberAndSavesCsv) {
    WorkReportDialog d(q_, false);
    ListAndSelect(d);
    auto* button = d.findChild<QPushButton*>("devicesButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), "Devices");
    EXPECT_TRUE(button->isEnabled());
    const std::string csvPath = db_.Folder() + "/devices of the 14th.csv";
    std::vector<journal::DeviceRecord> ofRow, found;
    std::string what;
    ModalDriver<DevicesDialog> devices([&](DevicesDialog* dd) {
        ofRow = dd->Listed();
        what = dd->findChild<QLabel*>("devicesWhat")->text().toStdString();
        auto* list = dd->findChild<QTableWidget*>("deviceList");
        EXPECT_EQ(list->rowCount(), 10);
        EXPECT_EQ(list->item(0, 1)->text(), "SN-40001");
        EXPECT_EQ(list->item(2, 4)->text(), "fail");
        // CSV of what is listed, through the real save dialog (the name typed).
        ModalDriver<QFileDialog> files([&](QFileDialog* f) {
            auto* name = f->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(csvPath));
            QMetaObject::invokeMethod(f, "accept", Qt::QueuedConnection);
        });
        QTest::mouseClick(dd->findChild<QPushButton*>("csvButton"), Qt::LeftButton);
        EXPECT_TRUE(files.Ran());
        // Then a search by a part of a serial number, letters in another case.
        dd->findChild<QLineEdit*>("deviceSearchEdit")->setText("sn-4001");
        QTest::mouseClick(dd->findChild<QPushButton*>("findButton"), Qt::LeftButton);
        found = dd->Listed();
        dd->accept();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(devices.Ran());
    ASSERT_EQ(ofRow.size(), 10u);
    for (size_t i = 0; i < ofRow.size(); ++i) EXPECT_EQ(ofRow[i].seq, static_cast<int64_t>(i + 1));
    EXPECT_NE(what.find("KV24C16"), std::string::npos);
    EXPECT_NE(what.find("10 devices, 8 passed, 2 failed"), std::string::npos) << what;
    // The CSV holds the listed devices under a header row, as the device table holds them.
    const std::string csv = ReadAll(csvPath);
    EXPECT_EQ(csv, DevicesCsv(ofRow));
    EXPECT_EQ(csv.rfind("uid,utc,date,handler,", 0), 0u);
    EXPECT_NE(csv.find("\r\nline07:10,"), std::string::npos);
    EXPECT_NE(csv.find(",ZIF defected : 03\r\n"), std::string::npos);
    // SN-40011 and SN-40012 contain "sn-4001"; SN-40001 does not, and the failed device
    // 10 has no serial number.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].seq, 12);  // newest first
    EXPECT_TRUE(boxes_.empty());
}

// A picture of the devices of one work report row, for the docs (only when asked for).
TEST_P(DevicesDialogTest, Screenshot) {
    const char* dir = std::getenv("ZORV_SCREENSHOT_DIR");
    if (!dir || GetParam() != Engine::SQLite) GTEST_SKIP() << "ZORV_SCREENSHOT_DIR not set";
    DevicesDialog dd(q_);
    ASSERT_TRUE(dd.ShowRow({"KV24C16", "A123.eprj", "2024/05/14"}));
    dd.show();
    QApplication::processEvents();
    EXPECT_TRUE(dd.grab().save(QString::fromUtf8(dir) + "/work-report-devices.png"));
}

INSTANTIATE_TEST_SUITE_P(Engines, DevicesDialogTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

}  // namespace
}  // namespace records::test
