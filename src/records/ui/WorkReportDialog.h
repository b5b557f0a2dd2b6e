#pragma once
// The work report dialog: finds the production rows the console recorded, sorts them,
// deletes checked rows (when the console gave the right), prints the listed rows as
// product sheets and saves them to a character-separated file. Print and Save work on the
// list as shown (its order and texts), not on the database.
#include <QCoreApplication>
#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

#include "records/Statements.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTableWidget;

namespace records {
class CQuery;
}

namespace records::ui {

// "%02d:%02d": whole hours and the remaining whole minutes of a count of seconds.
std::string ReportTimeText(int32_t seconds);

// The export file's bytes: per list row its nine texts each followed by the separator,
// then CR LF; in the code page of the project log (eprj.log).
std::string ExportText(const std::vector<QStringList>& rows, QChar separator);

// Writes the export through a temporary file and a rename; on failure tells the operator
// (the path and the system's reason) and leaves an earlier file whole.
bool WriteExportFile(QWidget* owner, const std::string& path, const std::string& bytes);

// Draws the rows as product sheets on a printer that has been set up; copies each start
// at row 1 with the header. False when a page could not be started or ended (the job is
// then abandoned).
bool PrintProductSheets(QPrinter& printer, const std::vector<QStringList>& rows, int copies);

// Pages of a sheet of n rows: 21 on the first page, 25 on each further one, at least one.
inline int SheetPages(int n) { return (n + 3) / 25 + 1; }

// Maps the faces the sheet asks for to metric-compatible free faces (Liberation).
void MapSheetFonts();

// The separator dialog of the export, "Save file": a one-character box that starts with ';'.
class SeparatorDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(SeparatorDialog)

public:
    explicit SeparatorDialog(QWidget* parent = nullptr);
    QLineEdit* Box() const { return box_; }
    // The typed character after OK; ';' when the box was emptied or the dialog left.
    QChar Separator() const;

private:
    QLineEdit* box_;
};

class WorkReportDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(WorkReportDialog)

public:
    WorkReportDialog(CQuery& query, bool mayDelete, QWidget* parent = nullptr);

    void OnSearch();
    void OnDelete();
    void OnPrint();
    void OnSave();
    // The devices of the selected row in the device table, with their search and CSV
    // export (DevicesDialog); with no row selected, the search alone.
    void OnDevices();
    void OnHeaderClicked(int column);

    // The list as shown: one entry per row, nine texts.
    std::vector<QStringList> ListedRows() const;
    // The sort bits, bit n for list column n (set: ascending).
    uint32_t SortBits() const { return sortBits_; }

private:
    void RunSearch(WorkReportColumn column, bool ascending);

    CQuery& query_;
    bool mayDelete_;
    bool searched_ = false;
    uint32_t sortBits_ = 1;
    WorkReportSearch kept_;
    QTableWidget* list_;
    QCheckBox* deviceCheck_;
    QCheckBox* fileCheck_;
    QCheckBox* memberCheck_;
    QCheckBox* dateCheck_;
    QLineEdit* device_;
    QLineEdit* file_;
    QLineEdit* member_;
    QDateEdit* from_;
    QDateEdit* to_;
    QPushButton* delete_;
    QPushButton* print_;
};

}  // namespace records::ui
