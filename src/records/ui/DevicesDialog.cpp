/*
 * Shows device records in a table, fed by two queries that both end in Fill: ShowRow for one work
 * report row, OnFind for a typed text. Fill copies the records to rows_ and rebuilds the table,
 * the summary line and the state of the CSV button from them. OnSaveCsv writes rows_, so the file
 * holds what is listed without another query. A query that fails goes to Refused and leaves the
 * previous list and its summary standing.
 */
#include "records/ui/DevicesDialog.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

#include "records/DeviceTable.h"
#include "settings/SafeFile.h"
#include "widgets/MessageBox.h"

namespace records::ui {

namespace {

// The size is passed along, so a zero byte inside the text does not end it early.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The order is shared with Cells, which fills the columns by position, and with Fill, which
// colours column 4, "Result". Move a heading only together with both.
const char* const kHeadings[] = {"Time (UTC)", "Serial number", "Device", "File", "Result", "Programmer's text",
                                 "Tube", "Place", "Insertion", "Cycle (s)", "Alarm", "Member"};
constexpr int kColumns = static_cast<int>(std::size(kHeadings));

// Gives one text for each heading, in heading order. A negative tube leaves the place blank, and
// the cycle time goes from milliseconds to seconds with two decimals: 1500 shows as "1.50".
QStringList Cells(const journal::DeviceRecord& r) {
    // "2024-05-14T00:30:10.123Z" shows as "2024-05-14 00:30:10.123".
    QString time = Q(r.utc);
    time.replace('T', ' ');
    time.remove('Z');
    return {time,
            Q(r.serial),
            Q(r.device),
            Q(r.file),
            Q(r.result),
            Q(r.resultText),
            Q(TubeName(r.tube)),
            r.tube < 0 ? QString() : QString::number(r.tubePosition),
            QString::number(r.insertion),
            QString::number(r.cycleMs / 1000.0, 'f', 2),
            Q(r.alarm),
            Q(r.member)};
}

QPushButton* Button(const char* text, const char* name, const char* accessible, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAccessibleName(accessible);
    // Push buttons in a QDialog are auto-default, so Enter in the search box could also press one
    // of them. Enter already runs OnFind through returnPressed.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

DevicesDialog::DevicesDialog(CQuery& query, QWidget* parent) : QDialog(parent), query_(query) {
    setWindowTitle(tr("Devices"));
    setObjectName("devicesDialog");
    what_ = new QLabel(this);
    what_->setObjectName("devicesWhat");
    list_ = new QTableWidget(0, kColumns, this);
    list_->setObjectName("deviceList");
    list_->setAccessibleName(tr("Devices"));
    for (int c = 0; c < kColumns; ++c) list_->setHorizontalHeaderItem(c, new QTableWidgetItem(kHeadings[c]));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);

    auto* searchLabel = new QLabel(tr("Serial &number or device name:"), this);
    search_ = new QLineEdit(this);
    search_->setObjectName("deviceSearchEdit");
    search_->setAccessibleName("Serial number or device name");
    search_->setMaxLength(64);
    searchLabel->setBuddy(search_);
    find_ = Button("&Find", "findButton", "Find", this);
    csv_ = Button("Save &CSV...", "csvButton", "Save CSV", this);
    auto* close = Button("&Close", "closeButton", "Close", this);
    // Nothing is listed yet; Fill switches the button on once there are rows.
    csv_->setEnabled(false);
    connect(find_, &QPushButton::clicked, this, [this] { OnFind(); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { OnFind(); });
    connect(csv_, &QPushButton::clicked, this, [this] { OnSaveCsv(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(searchLabel);
    bottom->addWidget(search_, 1);
    bottom->addWidget(find_);
    bottom->addSpacing(16);
    bottom->addWidget(csv_);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what_);
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);
    resize(1080, 520);
}

void DevicesDialog::Refused() {
    ::ui::ShowMessage(this,
                      QT_TRANSLATE_NOOP("MessageBox", "The devices cannot be read from the records database.\n\n"
                      "A database made before the device table gets it with zorv-provision."),
                      QT_TRANSLATE_NOOP("MessageBox", "Devices"), ::ui::Icon::Exclamation);
}

// On false the operator has already seen the message, so the caller need not show another. A row
// without devices is a success and gives an empty list.
bool DevicesDialog::ShowRow(const WorkReportKey& key) {
    std::vector<journal::DeviceRecord> rows;
    if (!DevicesOfRow(query_, key, rows)) {
        Refused();
        return false;
    }
    Fill(rows, Q(key.device) + "  \u00B7  " + Q(key.eprjFile) + "  \u00B7  " + Q(key.date1));
    return true;
}

void DevicesDialog::OnFind() {
    // Trimmed first, so a box with only blanks counts as empty and blanks around a pasted serial
    // number do not spoil the search.
    const std::string text = search_->text().trimmed().toStdString();
    if (text.empty()) {
        ::ui::ShowMessage(this, QT_TRANSLATE_NOOP("MessageBox", "Type a serial number or a device name, or a part of one."), QT_TRANSLATE_NOOP("MessageBox", "Find"),
                          ::ui::Icon::Information);
        return;
    }
    std::vector<journal::DeviceRecord> rows;
    if (!FindDevices(query_, text, kFindLimit, rows)) {
        Refused();
        return;
    }
    Fill(rows, "Serial number or device name containing \u201C" + Q(text) + "\u201D");
}

void DevicesDialog::Fill(const std::vector<journal::DeviceRecord>& rows, const QString& what) {
    rows_ = rows;
    // Going through zero rows deletes the old items, so no cell of the previous list survives into
    // the new one.
    list_->setRowCount(0);
    list_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const QStringList cells = Cells(rows[static_cast<size_t>(r)]);
        for (int c = 0; c < kColumns; ++c) {
            // value() gives an empty string for an index past the end, where operator[] would be
            // out of bounds.
            auto* item = new QTableWidgetItem(cells.value(c));
            if (c == 4 && rows[static_cast<size_t>(r)].result == "fail") item->setForeground(QColor(200, 30, 30));
            list_->setItem(r, c, item);
        }
    }
    list_->resizeColumnsToContents();
    // A result other than "pass" or "fail" counts only in the total: one row of each kind and one
    // with another result read "3 devices, 1 passed, 1 failed".
    int pass = 0, fail = 0;
    for (const journal::DeviceRecord& r : rows) {
        if (r.result == "pass") ++pass;
        else if (r.result == "fail") ++fail;
    }
    // The arg calls bind to the translated part alone, before the joining. A "%1" in a file name
    // or a search text within what is therefore shown as it is and not taken for a placeholder.
    what_->setText(what + tr("  \u2014  %1 devices, %2 passed, %3 failed").arg(rows.size()).arg(pass).arg(fail));
    csv_->setEnabled(!rows.empty());
}

void DevicesDialog::OnSaveCsv() {
    QFileDialog files(this, tr("Save CSV"), QString(), tr("CSV, UTF-8 (*.csv);;All files (*.*)"));
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets ".csv".
    files.setDefaultSuffix("csv");
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty()) return;
    const std::string path = files.selectedFiles().front().toStdString();
    // Cleared so that an error left by some earlier call is not reported as the reason for this
    // failure. After a failed write the value is copied at once, before the message box code can
    // change it; zero selects the message without a system reason.
    errno = 0;
    if (settings::ReplaceFile(path, DevicesCsv(rows_), 0644)) return;
    const int error = errno;
    if (error)
        ::ui::ShowMessageOf(this, QT_TRANSLATE_NOOP("MessageBox", "The devices could not be saved to\n%1\n\n%2"),
                            {path, std::strerror(error)}, QT_TRANSLATE_NOOP("MessageBox", "Save CSV"),
                            ::ui::Icon::Exclamation);
    else
        ::ui::ShowMessageOf(this,
                            QT_TRANSLATE_NOOP("MessageBox", "The devices could not be saved to\n%1\n\nThe file could not be written."),
                            {path}, QT_TRANSLATE_NOOP("MessageBox", "Save CSV"), ::ui::Icon::Exclamation);
}

}  // namespace records::ui
