#pragma once
// The devices behind the work report: the device table's records of one listed row (its
// device, project file and day), or those whose serial number or device name contains a
// typed text, with each device's time, serial number, result and the programmer's text,
// tube and place, the socket's insertion count, cycle time and alarm. "Save CSV..."
// writes the listed devices as UTF-8 CSV with a header row (RFC 4180).
#include <QCoreApplication>
#include <QDialog>

#include <vector>

#include "journal/DeviceRecord.h"
#include "records/Statements.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace records {
class CQuery;
}

namespace records::ui {

class DevicesDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(DevicesDialog)

public:
    static constexpr int kFindLimit = 1000;

    explicit DevicesDialog(CQuery& query, QWidget* parent = nullptr);

    // Lists the devices of a work report row; false when the table could not be read.
    bool ShowRow(const WorkReportKey& key);
    // Lists the devices whose serial number or device name contains the search box's text.
    void OnFind();
    // The save dialog, then the CSV file of the listed devices.
    void OnSaveCsv();

    const std::vector<journal::DeviceRecord>& Listed() const { return rows_; }

private:
    void Fill(const std::vector<journal::DeviceRecord>& rows, const QString& what);
    void Refused();

    CQuery& query_;
    std::vector<journal::DeviceRecord> rows_;
    QLabel* what_;
    QTableWidget* list_;
    QLineEdit* search_;
    QPushButton* find_;
    QPushButton* csv_;
};

}  // namespace records::ui
