/*
 * Lets the user search the stored work reports, and sort, delete, print and export what was found.
 * The list widget is the working copy: a search fills it, and deleting, printing, saving and the
 * devices dialog read their values back from its cells by column number, so the column order is a
 * contract between them. The last valid search is kept, so that a click on a heading can run it
 * again in another order. Printing draws on a fixed logical page that is stretched to the paper,
 * while saving joins the cells with a separator chosen in a small dialog.
 */
#include "records/ui/WorkReportDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QFileDialog>
#include <QFont>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "programmer/ProjectLogText.h"
#include "records/ui/Artwork.h"
#include "records/ui/DevicesDialog.h"
#include "settings/SafeFile.h"
#include "widgets/Accessible.h"
#include "widgets/ColumnFit.h"
#include "widgets/MessageBox.h"

namespace records::ui {

namespace {

// QT_TRANSLATE_NOOP only marks a text for the translation tools; the constant itself keeps the
// source text, which must therefore match the catalogue entry exactly, trailing blanks included.
const char* const kInputItem = QT_TRANSLATE_NOOP("MessageBox", "input the item    ");
const char* const kNoCondition = QT_TRANSLATE_NOOP("MessageBox", "The search condition is not input         \r\n");
const char* const kNotFound = QT_TRANSLATE_NOOP("MessageBox", "Not found at work sheet.        \r\n");
const char* const kDeleteAsk = QT_TRANSLATE_NOOP("MessageBox", "Selected data be deleted forever         \n\nContinue?");
const char* const kDeleteNone = QT_TRANSLATE_NOOP("MessageBox", "Please press the button after checked the items to delete.       \n\n");
// A checked row whose delete touched no row of the table: it stays listed, and says so.
const char* const kDeleteMissed = QT_TRANSLATE_NOOP("MessageBox",
    "Checked rows not deleted: %1\n\nThe database holds no row with exactly their Device, File name and Date any more "
    "(deleted or changed elsewhere since the search). They stay checked in the list; search "
    "again to see the records as they are.");
const char* const kDocumentName = "Kolvar7100 control software";

// Limits the search boxes twice: as the maximum length of the edit, and again when OnSearch reads
// the text.
constexpr int kSearchChars = 259;
// The list, its headings, the rows built in RunSearch and the rows handed to print and export are
// all this wide.
constexpr int kColumns = 9;
constexpr int kWidthUnits = 26;

struct ListColumn {
    const char* heading;
    int width;  // twenty-sixths of the client width; 0: what is left
    Qt::Alignment align;
};
// The position in this table is the column number used throughout: OnDelete and OnDevices take
// Device, File name and Date from 0, 1 and 7, and OnHeaderClicked casts the position to a
// WorkReportColumn. Moving an entry means changing those places as well.
const ListColumn kListColumns[kColumns] = {
    {QT_TRANSLATE_NOOP("WorkReportDialog", "Device"), 5, Qt::AlignLeft}, {QT_TRANSLATE_NOOP("WorkReportDialog", "File name"), 5, Qt::AlignLeft}, {QT_TRANSLATE_NOOP("WorkReportDialog", "Checksum"), 3, Qt::AlignHCenter},
    {QT_TRANSLATE_NOOP("WorkReportDialog", "Total"), 2, Qt::AlignHCenter}, {QT_TRANSLATE_NOOP("WorkReportDialog", "Pass"), 2, Qt::AlignHCenter}, {QT_TRANSLATE_NOOP("WorkReportDialog", "Fail"), 2, Qt::AlignHCenter},
    {QT_TRANSLATE_NOOP("WorkReportDialog", "Man"), 3, Qt::AlignLeft},      {QT_TRANSLATE_NOOP("WorkReportDialog", "Date"), 3, Qt::AlignHCenter}, {QT_TRANSLATE_NOOP("WorkReportDialog", "Time"), 0, Qt::AlignHCenter},
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The columns' proportions: their twenty-sixths, the last one the rest.
std::vector<int> ColumnWeights() {
    std::vector<int> weights;
    int used = 0;
    for (const ListColumn& c : kListColumns) {
        weights.push_back(c.width);
        used += c.width;
    }
    // The first eight widths add up to 5+5+3+2+2+2+3+3 = 25, which leaves 1 of 26 for Time. They
    // must stay below 26 in total, or the last column gets no share.
    weights.back() = kWidthUnits - used;
    return weights;
}

std::string DateText(const QDate& d) { return ReportDate(d.year(), d.month(), d.day()); }

QLineEdit* MakeEdit(const char* objectName, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setMaxLength(kSearchChars);
    return e;
}

}  // namespace

// Turns a count of seconds into hours and minutes and drops the odd seconds: 3725 gives 3725 /
// 3600 = 1 and 125 / 60 = 2, so "01:02".
std::string ReportTimeText(int32_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 3600, seconds % 3600 / 60);
    return text;
}

// Writes the separator after every cell, the last one included, so the cells A and B with ';' give
// "A;B;" and a line end. Each line is encoded as a whole, separator and all; the CR LF is appended
// afterwards as plain bytes. No rows give an empty string.
std::string ExportText(const std::vector<QStringList>& rows, QChar separator) {
    std::string bytes;
    for (const QStringList& row : rows) {
        QString line;
        for (const QString& cell : row) line += cell + separator;
        bytes += programmer::EncodeProjectLog(line.toStdU32String());
        bytes += "\r\n";
    }
    return bytes;
}

bool WriteExportFile(QWidget* owner, const std::string& path, const std::string& bytes) {
    // Cleared first so that a value left by some earlier call is not reported as the reason for
    // this failure.
    errno = 0;
    if (settings::ReplaceFile(path, bytes, 0644)) return true;
    // Saved at once, because building the message or showing the box may change errno.
    const int error = errno;
    std::string text = "The work report could not be saved to\n" + path + "\n\n" +
                       (error ? std::strerror(error) : "The file could not be written.");
    ::ui::ShowMessage(owner, text, QT_TRANSLATE_NOOP("MessageBox", "Save file"), ::ui::Icon::Exclamation);
    return false;
}

// ---- printing -------------------------------------------------------------------------

void MapSheetFonts() {
    // The sheet asks for the faces on the left; Qt turns to the substitute where such a face is
    // not installed. Both the dialog and PrintProductSheets call this, which does no harm, as Qt
    // lists each substitute once.
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Times New Roman", "Liberation Serif");
    QFont::insertSubstitution("Courier New", "Liberation Mono");
}

namespace {

// Units of the 1000 by 750 logical page set in PrintProductSheets, not printer dots. A row's rule
// may lie no lower than kLastRule, which keeps the table clear of the page number drawn at 720.
constexpr int kLeft = 60;
constexpr int kTop = 50;
constexpr int kLastRule = 710;

struct SheetColumn {
    const char* heading;
    int from, to;
    Qt::Alignment align;
};
// Left and right edges are measured from kLeft, and each column starts where the one before it
// ends, up to kTableWidth. The entries must stay in step with the cells array in DrawTable, which
// is indexed by the same position.
const SheetColumn kSheetColumns[] = {
    {"No", 0, 70, Qt::AlignHCenter},          {"Device", 70, 240, Qt::AlignLeft},
    {"File name", 240, 460, Qt::AlignLeft},   {"Checksum", 460, 530, Qt::AlignHCenter},
    {"Total", 530, 590, Qt::AlignHCenter},    {"Pass", 590, 650, Qt::AlignHCenter},
    {"Fail", 650, 710, Qt::AlignHCenter},     {"Man", 710, 810, Qt::AlignLeft},
    {"Date - Time", 810, 970, Qt::AlignHCenter},
};
constexpr int kTableWidth = 970;

// Height and width are in logical page units, as the painter scales text along with everything
// else. A width of 0 leaves the face at its natural width.
QFont SheetFont(const char* face, int height, int width, int weight) {
    QFont f(face);
    f.setPixelSize(height);
    f.setWeight(static_cast<QFont::Weight>(weight));
    if (width > 0) {
        // The average character width asked for, as a stretch of the face's own.
        const qreal natural = QFontMetricsF(f).averageCharWidth();
        // Stretch is a percentage: a wanted width of 15 with a natural average of 30 gives 50. The
        // result is held within the 1 to 4000 that Qt accepts, and a face that reports no width is
        // left alone, which also avoids dividing by zero.
        if (natural > 0) f.setStretch(qBound(1, static_cast<int>(width * 100 / natural), 4000));
    }
    return f;
}

// Built once for a whole print run, so that the faces are not measured again for each page.
struct SheetFonts {
    QFont model = SheetFont("Arial", 60, 15, 700);
    QFont title = SheetFont("Times New Roman", 34, 0, 400);
    QFont small = SheetFont("Courier New", 12, 0, 400);
};

void DrawHeader(QPainter& p, const SheetFonts& fonts) {
    p.setPen(Qt::black);
    // The black block lies 5 units right of and below the white box drawn next, so only its edge
    // remains visible, as a shadow. The order of the two matters.
    p.fillRect(QRect(410, 55, 300, 45), Qt::black);
    const QRect white(405, 50, 300, 45);
    p.setBrush(Qt::white);
    p.drawRect(white);
    // The white brush is taken off again so that it does not fill shapes drawn later with the same
    // painter.
    p.setBrush(Qt::NoBrush);
    p.setFont(fonts.title);
    p.drawText(white, Qt::AlignCenter, "PRODUCT SHEET");

    p.setFont(fonts.model);
    p.drawText(QRect(60, 50, 150, 80), Qt::AlignCenter, "KV7100");
    p.drawLine(60, 50, 210, 50);

    // Read each time the header is drawn, so collated copies of a long job can carry different
    // minutes.
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = QString::asprintf("DATE : %d/%02d/%02d - %02d:%02d", now.date().year(), now.date().month(),
                                           now.date().day(), now.time().hour(), now.time().minute());
    p.setFont(fonts.small);
    p.drawText(QRect(220, 115, 790, 15), Qt::AlignRight | Qt::AlignVCenter, date);
    p.drawLine(60, 130, 1020, 130);
}

// One page's table from y0; next is the index of the next row to draw.
void DrawTable(QPainter& p, const SheetFonts& fonts, int y0, int page, const std::vector<QStringList>& rows,
               std::size_t& next) {
    QPen thick(Qt::black);
    thick.setWidth(2);
    p.setPen(thick);
    p.drawLine(kLeft, y0 + 35, kLeft + 960, y0 + 35);
    // A pen of width 0 is cosmetic in Qt: it stays one device pixel wide however far the logical
    // page is stretched.
    p.setPen(QPen(Qt::black, 0));
    p.setFont(fonts.small);
    p.drawText(QRect(510, 720, 200, 20), Qt::AlignLeft | Qt::AlignTop, QString::asprintf("- %02d -", page));
    for (const SheetColumn& c : kSheetColumns)
        p.drawText(QRect(kLeft + c.from, y0 + 10, c.to - c.from, 25), c.align | Qt::AlignVCenter, c.heading);
    // The first rule lies 60 below y0 and the others follow every 25. From y0 = 140 they run from
    // 200 to 700, which makes 21 rows; from y0 = 40 they run from 100 to 700, which makes 25.
    // SheetPages has to reckon with the same numbers, or the last rows would find no page.
    int y = y0 + 60;
    int last = y;
    for (; y <= kLastRule; y += 25) {
        p.drawLine(kLeft, y, kLeft + kTableWidth, y);
        last = y;
        // Goes on ruling empty lines after the last row, so a part-filled page still shows the
        // full grid.
        if (next >= rows.size()) continue;
        const QStringList& r = rows[next];
        // The number counts through all pages, so the second page of a long list starts at 22.
        // QStringList::value gives an empty string for an index past the end, so a short row
        // prints blanks. Date and time share the last cell.
        const QString cells[] = {QString::number(next + 1), r.value(0), r.value(1), r.value(2), r.value(3),
                                 r.value(4), r.value(5), r.value(6), r.value(7) + " - " + r.value(8)};
        for (std::size_t i = 0; i < std::size(kSheetColumns); ++i) {
            const SheetColumn& c = kSheetColumns[i];
            // The text stands in the 22 units above its rule, and TextSingleLine keeps line breaks
            // in a cell from pushing it into the next row.
            p.drawText(QRect(kLeft + c.from, y - 22, c.to - c.from, 22), c.align | Qt::AlignVCenter | Qt::TextSingleLine,
                       cells[i]);
        }
        ++next;
    }
    // A second line just under the last rule closes the table with a heavier edge.
    p.drawLine(kLeft, last + 1, kLeft + kTableWidth, last + 1);
}

}  // namespace

// Draws the sheets once per copy and returns false when the painter cannot start, a new page is
// refused or the job cannot be finished. The printer's own copy count must be 1 when copies is
// above 1, or the two multiply.
bool PrintProductSheets(QPrinter& printer, const std::vector<QStringList>& rows, int copies) {
    MapSheetFonts();
    printer.setDocName(kDocumentName);
    QPainter p;
    if (!p.begin(&printer)) return false;
    // The logical page, stretched over the whole printable area (each axis on its own).
    p.setWindow(0, 0, 1000, 750);
    p.setViewport(0, 0, printer.width(), printer.height());
    p.setBackgroundMode(Qt::TransparentMode);
    const SheetFonts fonts;
    const int pages = SheetPages(static_cast<int>(rows.size()));
    for (int copy = 0; copy < copies; ++copy) {
        std::size_t next = 0;
        for (int page = 1; page <= pages; ++page) {
            // The painter starts on an open page, so a new one is asked for before every page but
            // the very first: 2 copies of 3 pages take 5 calls.
            if ((copy > 0 || page > 1) && !printer.newPage()) {
                printer.abort();
                return false;
            }
            if (page == 1) DrawHeader(p, fonts);
            // The first page's table starts at 140, below the header; the others have no header
            // and start at 40.
            DrawTable(p, fonts, page == 1 ? 140 : kTop - 10, page, rows, next);
        }
    }
    return p.end();
}

// ---- the separator dialog -------------------------------------------------------------

SeparatorDialog::SeparatorDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Save file"));
    auto* frame = new QGroupBox(tr("Split"), this);
    box_ = new QLineEdit(";", frame);
    box_->setObjectName("separatorEdit");
    // Separator takes the first character only, so no more can be typed.
    box_->setMaxLength(1);
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(new QLabel(tr("Default sign(  ; )"), frame));
    inner->addWidget(box_);
    auto* ok = new QPushButton(tr("&OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

QChar SeparatorDialog::Separator() const {
    // The result is Accepted only after OK. Closing the dialog or emptying the box therefore falls
    // back to the semicolon.
    if (result() != QDialog::Accepted || box_->text().isEmpty()) return ';';
    return box_->text().at(0);
}

// ---- the dialog -----------------------------------------------------------------------

WorkReportDialog::WorkReportDialog(CQuery& query, bool mayDelete, QWidget* parent)
    : QDialog(parent), query_(query), mayDelete_(mayDelete) {
    setWindowTitle(tr("Work report"));
    // Done this early so that the faces are mapped before anything is printed from the dialog.
    MapSheetFonts();

    auto* listFrame = new QGroupBox(tr("Search result"), this);
    list_ = new QTableWidget(0, kColumns, listFrame);
    list_->setObjectName("reportList");
    for (int c = 0; c < kColumns; ++c) {
        auto* h = new QTableWidgetItem(tr(kListColumns[c].heading));
        h->setTextAlignment(kListColumns[c].align | Qt::AlignVCenter);
        list_->setHorizontalHeaderItem(c, h);
    }
    list_->setShowGrid(true);
    list_->setWordWrap(false);  // one line per row, as printed
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setSectionsClickable(true);
    // The fitter gets the list as its argument and no pointer to it is kept here.
    new ::ui::ColumnFitter(list_, ColumnWeights());
    ::ui::NameAs(list_, listFrame->title());
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { OnHeaderClicked(c); });
    auto* listLayout = new QVBoxLayout(listFrame);
    listLayout->addWidget(list_);

    auto* searchFrame = new QGroupBox(tr("Search item"), this);
    auto* grid = new QGridLayout(searchFrame);
    deviceCheck_ = new QCheckBox(tr("Device"), searchFrame);
    fileCheck_ = new QCheckBox(tr("File name"), searchFrame);
    memberCheck_ = new QCheckBox(tr("Member"), searchFrame);
    dateCheck_ = new QCheckBox(tr("Date"), searchFrame);
    deviceCheck_->setObjectName("deviceCheck");
    fileCheck_->setObjectName("fileCheck");
    memberCheck_->setObjectName("memberCheck");
    dateCheck_->setObjectName("dateCheck");
    device_ = MakeEdit("deviceEdit", searchFrame);
    file_ = MakeEdit("fileEdit", searchFrame);
    member_ = MakeEdit("memberEdit", searchFrame);
    grid->addWidget(deviceCheck_, 0, 0);
    grid->addWidget(device_, 0, 1, 1, 3);
    grid->addWidget(fileCheck_, 1, 0);
    grid->addWidget(file_, 1, 1, 1, 3);
    grid->addWidget(memberCheck_, 2, 0);
    grid->addWidget(member_, 2, 1, 1, 3);
    from_ = new QDateEdit(QDate::currentDate(), searchFrame);
    to_ = new QDateEdit(QDate::currentDate(), searchFrame);
    from_->setObjectName("fromDate");
    to_->setObjectName("toDate");
    for (QDateEdit* d : {from_, to_}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("yyyy/MM/dd");
    }
    // Each box is named after the check box beside it.
    ::ui::NameAs(device_, deviceCheck_->text());
    ::ui::NameAs(file_, fileCheck_->text());
    ::ui::NameAs(member_, memberCheck_->text());
    ::ui::NameAs(from_, QCoreApplication::translate("WorkReportDialog", "Date from"));
    ::ui::NameAs(to_, QCoreApplication::translate("WorkReportDialog", "Date to"));
    grid->addWidget(dateCheck_, 3, 0);
    grid->addWidget(from_, 3, 1);
    grid->addWidget(new QLabel(tr("~"), searchFrame), 3, 2, Qt::AlignCenter);
    grid->addWidget(to_, 3, 3);
    // Both dates start as today, so pressing Search in an untouched dialog asks for the range from
    // today to today.
    dateCheck_->setChecked(true);

    auto* search = new QPushButton(ButtonIcon(ButtonArt::Search), tr("&Search"), this);
    delete_ = new QPushButton(ButtonIcon(ButtonArt::Delete), tr("&Delete"), this);
    print_ = new QPushButton(ButtonIcon(ButtonArt::Print), tr("&Print"), this);
    auto* save = new QPushButton(ButtonIcon(ButtonArt::Save), tr("&Save"), this);
    // The devices of the selected row (or a search by serial number or device name).
    auto* devices = new QPushButton(tr("De&vices..."), this);
    devices->setObjectName("devicesButton");
    devices->setAccessibleName(tr("Devices"));
    devices->setAutoDefault(false);
    connect(devices, &QPushButton::clicked, this, [this] { OnDevices(); });
    search->setObjectName("searchButton");
    delete_->setObjectName("deleteButton");
    print_->setObjectName("printButton");
    save->setObjectName("saveButton");
    search->setAutoDefault(false);
    // Delete and Print stay off until a search has succeeded; RunSearch then sets them by the
    // right to delete and by the rows found.
    delete_->setEnabled(false);
    print_->setEnabled(false);
    connect(search, &QPushButton::clicked, this, [this] { OnSearch(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(print_, &QPushButton::clicked, this, [this] { OnPrint(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {search, delete_, print_, save, devices}) buttons->addWidget(b);
    buttons->addStretch();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(searchFrame, 1);
    bottom->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listFrame, 1);
    layout->addLayout(bottom);
    resize(820, 560);
}

void WorkReportDialog::OnSearch() {
    WorkReportSearch s;
    struct Item {
        QCheckBox* check;
        QLineEdit* edit;
        // A pointer to the member of WorkReportSearch that the box fills, so one loop can serve
        // all three text conditions.
        std::optional<std::string> WorkReportSearch::*field;
    };
    const Item items[] = {{deviceCheck_, device_, &WorkReportSearch::device},
                          {fileCheck_, file_, &WorkReportSearch::eprjFile},
                          {memberCheck_, member_, &WorkReportSearch::worker}};
    for (const Item& item : items) {
        if (!item.check->isChecked()) continue;
        const QString text = item.edit->text().left(kSearchChars);
        // A ticked condition with an empty box stops the whole search instead of being ignored,
        // which would find more than was asked for. The list and the kept search stay as they
        // were.
        if (text.isEmpty()) {
            ::ui::ShowMessage(this, kInputItem, QT_TRANSLATE_NOOP("MessageBox", "Search"), ::ui::Icon::Information);
            return;
        }
        s.*item.field = text.toStdString();
    }
    if (dateCheck_->isChecked()) s.dates = std::make_pair(DateText(from_->date()), DateText(to_->date()));
    if (!s.device && !s.eprjFile && !s.worker && !s.dates) {
        ::ui::ShowMessage(this, kNoCondition, QT_TRANSLATE_NOOP("MessageBox", "Search"), ::ui::Icon::Information);
        return;
    }
    // Kept only once all checks have passed, so a click on a heading repeats a valid search. A new
    // search starts in ascending order of Device.
    kept_ = s;
    RunSearch(WorkReportColumn::Device, true);
}

void WorkReportDialog::RunSearch(WorkReportColumn column, bool ascending) {
    WorkReportSearch s = kept_;
    s.orderBy = column;
    s.ascending = ascending;
    std::vector<WorkReportRow> rows;
    // The old rows are cleared only after the query has succeeded.
    if (!SearchWorkReports(query_, s, rows)) return;  // logged by the statement; the list stays
    list_->setRowCount(0);
    searched_ = true;
    for (const WorkReportRow& r : rows) {
        const int n = list_->rowCount();
        list_->insertRow(n);
        // Must follow the order of kListColumns. The cells are also the source of the keys for
        // OnDelete, so a change to how Device, File name or Date is shown here would make deletes
        // miss their rows.
        const std::string cells[kColumns] = {r.device,  r.eprjFile,           r.fileChksum,
                                             std::to_string(r.total), std::to_string(r.pass),
                                             std::to_string(r.fail),  r.worker, r.date1,
                                             ReportTimeText(r.times)};
        for (int c = 0; c < kColumns; ++c) {
            auto* item = new QTableWidgetItem(Q(cells[c]));
            item->setTextAlignment(kListColumns[c].align | Qt::AlignVCenter);
            // Only the first column carries the check box, and OnDelete looks for it there. The
            // rows are built anew, so ticks do not survive another search or a change of order.
            if (c == 0) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
            list_->setItem(n, c, item);
        }
    }
    if (rows.empty()) ::ui::ShowMessage(this, kNotFound, QT_TRANSLATE_NOOP("MessageBox", "Search"), ::ui::Icon::Information);
    print_->setEnabled(!rows.empty());
    delete_->setEnabled(mayDelete_);
}

void WorkReportDialog::OnHeaderClicked(int column) {
    if (column < 0 || column >= kColumns) return;
    // Each column has its own bit, and a set bit means ascending. For column 3 the mask is 1 << 3
    // = 8: bits of 0 become 8 and sort ascending, and the next click brings them back to 0 and
    // sorts descending. The other columns keep their directions.
    sortBits_ ^= 1u << column;
    if (searched_) RunSearch(static_cast<WorkReportColumn>(column), (sortBits_ >> column) & 1u);
}

void WorkReportDialog::OnDelete() {
    if (::ui::ShowMessage(this, kDeleteAsk, QT_TRANSLATE_NOOP("MessageBox", "DELETE"), ::ui::Icon::Exclamation, ::ui::Buttons::OkCancel) !=
        ::ui::Answer::Ok)
        return;
    int deleted = 0;
    int missed = 0;
    // The loop has no step of its own: a row that stays moves the index on, while a removed row
    // leaves it in place.
    for (int row = 0; row < list_->rowCount();) {
        QTableWidgetItem* first = list_->item(row, 0);
        if (!first || first->checkState() != Qt::Checked) {
            ++row;
            continue;
        }
        // The key is read from the displayed text, with each part cut to a fixed number of
        // characters: 49 for the device, 259 for the file name and 11 for the date.
        WorkReportKey key{first->text().left(49).toStdString(), list_->item(row, 1)->text().left(259).toStdString(),
                          list_->item(row, 7)->text().left(11).toStdString()};
        int64_t gone = -1;
        // The empty parts are tested first, so a row with an incomplete key never reaches the
        // database and simply stays in the list.
        if (key.device.empty() || key.eprjFile.empty() || key.date1.empty() || !DeleteWorkReport(query_, key, &gone)) {
            ++row;  // a refused delete was logged by the statement
            continue;
        }
        // Done, but no row had these values: the list must not show it as deleted. (A driver
        // that cannot count, -1, is taken at its word, as before.)
        if (gone == 0) {
            ++missed;
            ++row;
            continue;
        }
        list_->removeRow(row);  // the walk goes on with the row that moved up
        ++deleted;
    }
    // The missed rows take precedence: even if others were deleted, the box reports how many were
    // not. When all went well no box appears, as the rows are visibly gone.
    if (missed > 0) {
        ::ui::ShowMessageOf(this, kDeleteMissed, {std::to_string(missed)}, QT_TRANSLATE_NOOP("MessageBox", "DELETE"),
                          ::ui::Icon::Exclamation);
    } else if (deleted == 0) {
        ::ui::ShowMessage(this, kDeleteNone, QT_TRANSLATE_NOOP("MessageBox", "ZorvCons"), ::ui::Icon::Exclamation);
    }
}

// Reads all rows in the order shown, ticked or not, so paper and file follow the current sorting.
// A missing item becomes an empty string, which keeps each row at kColumns cells and the later
// ones in their places.
std::vector<QStringList> WorkReportDialog::ListedRows() const {
    std::vector<QStringList> rows;
    for (int r = 0; r < list_->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < kColumns; ++c) cells << (list_->item(r, c) ? list_->item(r, c)->text() : QString());
        rows.push_back(cells);
    }
    return rows;
}

void WorkReportDialog::OnPrint() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setCopyCount(1);
    printer.setCollateCopies(true);
    QPrintDialog dlg(&printer, this);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    if (dlg.exec() != QDialog::Accepted) return;
    // Collated copies are drawn here, each from row 1; otherwise the printer repeats pages.
    int copies = 1;
    if (printer.collateCopies()) {
        copies = printer.copyCount();
        // Set back to 1 because the copies are now drawn one by one; with 3 left here, 3 drawn
        // copies would come out as 9. Without collation the printer keeps its count and the sheets
        // are drawn once.
        printer.setCopyCount(1);
    }
    PrintProductSheets(printer, ListedRows(), copies);  // a failed job is abandoned, without a box
}

void WorkReportDialog::OnSave() {
    QFileDialog files(this, QString(), QString(), "Kolvar work report (*.kwr);;All files (*.*)");
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.setFileMode(QFileDialog::AnyFile);
    // Added by Qt when the typed name has no suffix.
    files.setDefaultSuffix("kwr");
    files.setOption(QFileDialog::ReadOnly, false);
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty()) return;
    const std::string path = files.selectedFiles().first().toStdString();
    SeparatorDialog sep(this);
    // The answer is not checked: closing this dialog does not cancel the save, it only means the
    // default separator.
    sep.exec();
    WriteExportFile(this, path, ExportText(ListedRows(), sep.Separator()));
}

void WorkReportDialog::OnDevices() {
    DevicesDialog d(query_, this);
    const int row = list_->currentRow();
    // Takes the current row, which need not be a ticked one. Without a current row the dialog
    // opens with no row handed to it.
    if (row >= 0 && row < list_->rowCount()) {
        const auto text = [&](int column) {
            const QTableWidgetItem* item = list_->item(row, column);
            return item ? item->text().toStdString() : std::string();
        };
        // Device, File name and Date identify the row, as they do in OnDelete. When ShowRow
        // returns false the dialog is not opened at all.
        if (!d.ShowRow({text(0), text(1), text(7)})) return;
    }
    d.exec();
}

}  // namespace records::ui
