/*
 * Fills a table with a folder's files, shows the project log beside it and hands both choices and
 * settings to the console. ListFolder() starts each round: it fixes fileExt_, rebuilds the rows
 * and loads the log, and the logRead_ it leaves behind decides whether ApplyWorkProjects() may
 * write the log back. Apply stores the settings, brings the members up to date and only then sends
 * the dialog itself as a WorkProjectSource, whose getters the console reads. BuildControls() has
 * to run first, since the other methods use the widgets without null checks. A new listing or
 * removed rows turn the Apply picture back.
 */
#include "programmer/ui/CWorkProjectDlg.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include "common/MessageData.h"
#include "common/Messages.h"
#include "common/Types.h"
#include "programmer/ProjectLogText.h"
#include "programmer/ui/WorkProjectRules.h"
#include "settings/Keys.h"
#include "widgets/Accessible.h"
#include "widgets/MessageBox.h"

namespace programmer::ui {
namespace {

constexpr const char* kProjectLogName = "eprj.log";
constexpr const char* kEprj = "eprj";
constexpr int kExtTyped = 8;  // the extension box takes 8 letters; a listing uses 4
constexpr int kExtUsed = 4;

// One hook shared by every instance of the dialog, created on first use. It starts out empty, and
// OnOpen() takes an empty hook as the sign to use PlatformFolderBrowser().
CWorkProjectDlg::FolderBrowser& Browser() {
    static CWorkProjectDlg::FolderBrowser browser;
    return browser;
}

QString PlatformFolderBrowser(QWidget* owner, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
}

QString LogPath(const QString& folder) { return folder + u'/' + QLatin1String(kProjectLogName); }

// encodeName() gives the bytes Qt itself passes to the file system, so paths sent to the settings,
// the console and the log lines match the names on disk.
std::string Utf8(const QString& s) { return QFile::encodeName(s).toStdString(); }

// Cuts first, then lowers the case: "ABCDEF" typed in the box becomes "abcd". The lower case
// matters because the constructor compares the result with "eprj" case-sensitively.
QString UsedExtension(const QString& typed) { return typed.left(kExtUsed).toLower(); }

}  // namespace

CWorkProjectDlg::CWorkProjectDlg(platform::MessageTarget* console, const std::string& fileExt,
                                 int32_t tubeLength, QWidget* parent)
    : QDialog(parent), console_(console), tubeLength_(tubeLength), savedTubeLength_(tubeLength) {
    // The widget pointers are null until this returns, and all the lines below write to widgets.
    BuildControls();

    // The box shows the extension in the case it was given, while fileExt_ holds it in lower case:
    // "HEX" is displayed as HEX and listed as hex.
    const QString given = QString::fromUtf8(fileExt.c_str()).left(kExtUsed);
    fileExt_ = given.toLower();
    if (fileExt_ == QLatin1String(kEprj)) {
        // The typed extension to come back to is the one the INI file keeps.
        keptExt_ = UsedExtension(QString::fromUtf8(settings::keys::FileExt.Read().c_str()));
        // setChecked() does not emit clicked(), so OnEprjClicked() does not run here and cannot
        // overwrite the keptExt_ just read.
        eprj_->setChecked(true);
        extBox_->setText(QLatin1String(kEprj));
        extBox_->setEnabled(false);
    } else {
        keptExt_ = fileExt_;
        extBox_->setText(given);
    }
    tubeBox_->setText(QString::number(tubeLength));
    repeat_->setChecked(true);
    filter_->setChecked(false);
    SetApplyPicture(ButtonPicture::Apply);

    // The last applied folder is listed at once if it still exists. Otherwise the table stays
    // empty and logRead_ stays false until the operator opens a folder. This comes last because
    // ListFolder() takes the extension from the box filled above.
    const QString folder = QString::fromUtf8(settings::keys::WorkProjectFolder.Read().c_str());
    if (!folder.isEmpty() && QFileInfo::exists(folder)) ListFolder(folder);
}

CWorkProjectDlg::~CWorkProjectDlg() = default;

void CWorkProjectDlg::SetFolderBrowser(FolderBrowser browser) { Browser() = std::move(browser); }

void CWorkProjectDlg::BuildControls() {
    setWindowTitle(tr("Project dialog"));

    folder_ = new QLineEdit(this);
    folder_->setObjectName("folder");
    open_ = new QPushButton(tr("&Open..."), this);
    open_->setObjectName("open");
    open_->setAutoDefault(false);

    list_ = new QTableWidget(0, 3, this);
    list_->setObjectName("list");
    list_->setShowGrid(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(false);
    // QT_TR_NOOP only marks the titles for translation; tr() in the loop below does the
    // translating. The three entries must agree with the column count given to the table and with
    // the loop's bound.
    const struct {
        const char* title;
        Qt::Alignment align;
    } columns[] = {{QT_TR_NOOP("eProject"), Qt::AlignLeft | Qt::AlignVCenter},
                   {QT_TR_NOOP("Size"), Qt::AlignRight | Qt::AlignVCenter},
                   {QT_TR_NOOP("Date"), Qt::AlignCenter}};
    for (int c = 0; c < 3; ++c) {
        auto* head = new QTableWidgetItem(tr(columns[c].title));
        head->setTextAlignment(columns[c].align);
        list_->setHorizontalHeaderItem(c, head);
    }

    log_ = new QPlainTextEdit(this);
    log_->setObjectName("log");
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    repeat_ = new QCheckBox(tr("&Repeat"), this);
    repeat_->setObjectName("repeat");
    filter_ = new QCheckBox(tr("&Filter"), this);
    filter_->setObjectName("filter");
    tubeBox_ = new QLineEdit(this);
    tubeBox_->setObjectName("tubeLength");
    // The pattern also accepts an empty box, which TubeLengthBox() reads as 0.
    tubeBox_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), tubeBox_));
    // Ten digits are just enough for 2147483647, the largest int32_t. Larger ten-digit numbers can
    // still be typed, and TubeLengthBox() deals with them.
    tubeBox_->setMaxLength(10);
    eprj_ = new QCheckBox(kEprj, this);
    eprj_->setObjectName("eprj");
    extBox_ = new QLineEdit(this);
    extBox_->setObjectName("fileExt");
    // Letters only, so neither a dot nor a path separator can be typed. An empty box is allowed
    // and makes ListFolder() take the names without a dot.
    extBox_->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-Za-z]*"), extBox_));
    extBox_->setMaxLength(kExtTyped);

    // Picture buttons: the picture is the face; the text stays for the mnemonic and readers.
    auto pictureButton = [this](const char* name, const char* text, const char* shortcut) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        ::ui::NameAs(b, tr(text));
        b->setToolTip(::ui::PlainText(tr(text)));
        b->setShortcut(QKeySequence(shortcut));
        b->setIconSize(QSize(96, 30));
        b->setFixedSize(104, 38);
        return b;
    };
    apply_ = pictureButton("apply", QT_TR_NOOP("&Apply"), "Alt+A");
    apply_->setDefault(true);  // control 1: Enter applies, as the dialog's OK would
    delete_ = pictureButton("delete", QT_TR_NOOP("&Delete"), "Alt+D");
    delete_->setAutoDefault(false);
    delete_->setIcon(DrawButtonPicture(ButtonPicture::Delete));
    close_ = pictureButton("close", QT_TR_NOOP("&Close"), "Alt+C");
    close_->setAutoDefault(false);
    close_->setIcon(DrawButtonPicture(ButtonPicture::Close));

    auto* top = new QHBoxLayout;
    auto* folderLabel = new QLabel(tr("folder :"), this);
    ::ui::NameAfter(folder_, folderLabel);
    top->addWidget(folderLabel);
    top->addWidget(folder_, 1);
    top->addWidget(open_);

    auto* listBox = new QVBoxLayout;
    auto* listLabel = new QLabel(tr("list"), this);
    ::ui::NameAfter(list_, listLabel);
    listBox->addWidget(listLabel);
    listBox->addWidget(list_, 1);
    auto* logBox = new QVBoxLayout;
    auto* logLabel = new QLabel(tr("log"), this);
    ::ui::NameAfter(log_, logLabel);
    logBox->addWidget(logLabel);
    logBox->addWidget(log_, 1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(listBox, 3);
    middle->addLayout(logBox, 2);

    auto* operation = new QGroupBox(tr("Operation"), this);
    auto* opLayout = new QVBoxLayout(operation);
    opLayout->addWidget(repeat_);
    opLayout->addWidget(filter_);
    auto* tl = new QGroupBox(tr("T/L"), this);
    auto* tlLayout = new QVBoxLayout(tl);
    tlLayout->addWidget(tubeBox_);
    ::ui::NameAs(tubeBox_, tl->title());
    auto* format = new QGroupBox(tr("File format"), this);
    auto* fmtLayout = new QGridLayout(format);
    fmtLayout->addWidget(eprj_, 0, 0, 1, 2);
    auto* extLabel = new QLabel(tr("file ext."), this);
    ::ui::NameAfter(extBox_, extLabel);
    fmtLayout->addWidget(extLabel, 1, 0);
    fmtLayout->addWidget(extBox_, 1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(operation);
    bottom->addWidget(tl);
    bottom->addWidget(format);
    bottom->addStretch(1);
    bottom->addWidget(apply_, 0, Qt::AlignBottom);
    bottom->addWidget(delete_, 0, Qt::AlignBottom);
    bottom->addWidget(close_, 0, Qt::AlignBottom);

    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(middle, 1);
    all->addLayout(bottom);
    resize(820, 520);

    connect(open_, &QPushButton::clicked, this, [this] { OnOpen(); });
    // clicked() reports only the operator's own action, unlike toggled(), which would also fire
    // when the constructor sets the box.
    connect(eprj_, &QCheckBox::clicked, this, [this](bool checked) { OnEprjClicked(checked); });
    connect(apply_, &QPushButton::clicked, this, [this] { ApplyWorkProjects(); });
    connect(delete_, &QPushButton::clicked, this, [this] { DeleteChecked(); });
    connect(close_, &QPushButton::clicked, this, [this] { reject(); });
}

// The picture is remembered as well as drawn, because ApplyPicture() reports the state from
// applyPicture_ and not from the icon.
void CWorkProjectDlg::SetApplyPicture(ButtonPicture picture) {
    applyPicture_ = picture;
    apply_->setIcon(DrawButtonPicture(picture));
}

// The viewport has its real width only once the dialog is laid out, so the columns are first
// fitted here. columnsFitted_ keeps resizeEvent() from fitting them earlier, and later shows leave
// the widths alone.
void CWorkProjectDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!columnsFitted_) {
        columnsFitted_ = true;
        FitColumns();
    }
}

void CWorkProjectDlg::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    if (columnsFitted_) FitColumns();
}

// Shares the width as 9/18 for the name and 4/18 for the size, and the date takes the remainder,
// including what the integer division drops. A viewport of 386 gives w = 370, w / 18 = 20, and so
// 180, 80 and 110. A viewport narrower than 16 makes w negative, and max() then keeps the last
// width at 0.
void CWorkProjectDlg::FitColumns() {
    const int w = list_->viewport()->width() - 16;
    const int name = (w / 18) * 9;
    const int size = (w / 18) * 4;
    list_->setColumnWidth(0, name);
    list_->setColumnWidth(1, size);
    list_->setColumnWidth(2, std::max(0, w - name - size));
}

// A cancelled browser returns an empty text, on which ListFolder() does nothing, so the current
// rows and log stay.
void CWorkProjectDlg::OnOpen() {
    const FolderBrowser& hook = Browser();
    const QString title = "Project folder select";
    const QString chosen = hook ? hook(this, title, folder_->text()) : PlatformFolderBrowser(this, title, folder_->text());
    ListFolder(chosen);
}

// Swaps the box between the typed extension and the fixed "eprj". Checking stores the typed text
// in its shortened form, so "ABCDEF" comes back as "abcd" on unchecking. The box is what the next
// ListFolder() reads, so it must hold the right text in both modes.
void CWorkProjectDlg::OnEprjClicked(bool checked) {
    if (checked) {
        keptExt_ = UsedExtension(extBox_->text());
        fileExt_ = keptExt_;
        extBox_->setText(QLatin1String(kEprj));
        extBox_->setEnabled(false);
    } else {
        extBox_->setText(keptExt_);
        extBox_->setEnabled(true);
    }
    // The rows were listed for the other extension. With none left, ApplyWorkProjects() stops at
    // its "No items!" message until a folder is listed again.
    list_->setRowCount(0);
}

void CWorkProjectDlg::ListFolder(const QString& folder) {
    if (folder.isEmpty()) return;
    SetApplyPicture(ButtonPicture::Apply);
    list_->setRowCount(0);
    // The extension is fixed at the listing. Typing another one later changes neither the rows nor
    // what FileExtension() and FilterByLog() use until the next listing.
    fileExt_ = UsedExtension(extBox_->text());
    folder_->setText(folder);

    // Paths are built on the folder; the process's working directory (the workspace of the
    // INI file and the daily logs, used by other threads) is never changed.
    // Only regular files (also through a link): a folder or a pipe named like a data file
    // is nothing to program.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Collected first and added to the table after sorting, because the iterator promises no
    // order. Subfolders are not entered.
    std::vector<QFileInfo> files;
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (fi.isFile() && MatchesExtension(fi.fileName(), fileExt_)) files.push_back(fi);
    }
    // By the bytes of the name, so the order of programming is the same on every machine
    // whatever order the file system returns.
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        // Byte order puts capitals before small letters: "B.hex" comes before "a.hex".
        return QFile::encodeName(a.fileName()) < QFile::encodeName(b.fileName());
    });
    for (const QFileInfo& fi : files)
        AddRow(fi.fileName(), static_cast<uint64_t>(fi.size()),
               fi.lastModified().toLocalTime().toString("yyyy/MM/dd"));
    ReadProjectLog(folder);
}

void CWorkProjectDlg::AddRow(const QString& name, uint64_t size, const QString& date) {
    const int row = list_->rowCount();
    list_->insertRow(row);
    auto* nameItem = new QTableWidgetItem(name);
    // Only the name cell carries a check box; FilterByLog(), DeleteChecked() and Items() all look
    // for the tick in column 0.
    nameItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    nameItem->setCheckState(Qt::Unchecked);
    nameItem->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* sizeItem = new QTableWidgetItem(QString::fromStdString(FormatFileSize(size)));
    sizeItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    sizeItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* dateItem = new QTableWidgetItem(date);
    dateItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    dateItem->setTextAlignment(Qt::AlignCenter);
    list_->setItem(row, 0, nameItem);
    list_->setItem(row, 1, sizeItem);
    list_->setItem(row, 2, dateItem);
}

void CWorkProjectDlg::ReadProjectLog(const QString& folder) {
    // The box always shows this folder's log: an empty or unreadable one leaves it empty,
    // so that Apply never writes another folder's log here.
    log_->clear();
    // Stays false on each failing path below, which is how ApplyWorkProjects() knows to leave the
    // file alone.
    logRead_ = false;
    QFile f(LogPath(folder));
    // Reading only: a folder without a log keeps having none until Apply writes one.
    if (!f.exists() && !QFileInfo(f.fileName()).isSymLink()) {
        // A folder without a log counts as read, so Apply may create one. A link whose target is
        // gone does not get here: it goes on to open(), fails there and leaves logRead_ false.
        logRead_ = true;
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        LogError("ERR > Project log " + Utf8(f.fileName()) + " cannot be read.\r\n");
        return;
    }
    const QByteArray bytes = f.readAll();
    // readAll() returns whatever it got before an error, so the error state has to be asked
    // separately. Without this, half a log would be shown and later written back over the whole
    // one.
    if (f.error() != QFileDevice::NoError) {
        LogError("ERR > Project log " + Utf8(f.fileName()) + " cannot be read.\r\n");
        return;
    }
    logRead_ = true;
    if (bytes.isEmpty()) return;
    const std::u32string text = DecodeProjectLog(std::string_view(bytes.constData(), bytes.size()));
    log_->setPlainText(QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())));
}

QString CWorkProjectDlg::LogText() const {
    // The blocks' own text: toPlainText() would turn line separators and no-break spaces
    // into other characters.
    QString text;
    // Each line of the box is one block. The line feed goes before each block but the first, so
    // "a" and "b" give "a\nb" with none added at the end, and an empty box gives an empty text.
    const QTextDocument* doc = log_->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin()) text += u'\n';
        text += b.text();
    }
    return text;
}

std::string CWorkProjectDlg::LogBytes() const { return EncodeProjectLog(LogText().toStdU32String()); }

int CWorkProjectDlg::WriteProjectLog(const QString& folder) {
    const std::string bytes = LogBytes();
    // Written beside the old file and put in its place only when whole, so a failed
    // write leaves the previous log as it was.
    // Unbuffered, so a short write shows in write()'s count (a failing flush inside
    // commit() would go unnoticed and put a cut file in place).
    QSaveFile f(LogPath(folder));
    // In a folder that refuses new files, an existing log that may be written is opened and
    // written directly.
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        LogError("ERR > Project log " + Utf8(f.fileName()) + " cannot be written.\r\n");
        return 0;
    }
    const qint64 n = f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // On a short count commit() is not called, and the temporary file is dropped when f goes out
    // of scope.
    if (n != static_cast<qint64>(bytes.size()) || !f.commit()) {
        LogError("ERR > Project log " + Utf8(f.fileName()) + " cannot be written.\r\n");
        return -1;
    }
    return 1;
}

// The order matters: the console reads this object through the WorkProjectSource getters while it
// handles the message, so tubeLength_, projectMode_ and the ticks must be final before Send().
// Without a console the settings and the log are still saved.
void CWorkProjectDlg::ApplyWorkProjects() {
    if (list_->rowCount() == 0) {
        ::ui::ShowMessage(this, QT_TRANSLATE_NOOP("MessageBox", "No items!       \r\n"), "");
        return;
    }
    if (::ui::ShowMessage(this, QT_TRANSLATE_NOOP("MessageBox", "Do you want process....?"), QT_TRANSLATE_NOOP("MessageBox", "Work project"), ::ui::Icon::Question,
                          ::ui::Buttons::OkCancel) != ::ui::Answer::Ok)
        return;
    const QString folder = folder_->text();
    if (folder.isEmpty()) return;
    // Written before the log, so the folder is remembered even when a failing log write ends the
    // method below.
    settings::keys::WorkProjectFolder.Write(Utf8(folder));

    // A log that could not be read at the listing is kept, not replaced by an empty box.
    if (logRead_ && WriteProjectLog(folder) < 0) return;

    tubeLength_ = TubeLengthBox();
    // ProjectMode() reports this copy and not the check box, so it changes only with an Apply that
    // gets this far.
    projectMode_ = eprj_->isChecked();
    // FileExt keeps the extension of data files; eprj mode is the console's own to remember.
    settings::keys::FileExt.Write(Utf8(projectMode_ ? keptExt_ : fileExt_));
    // The setting is written only on a change. Opened with 1000 and applied with 1200, it is
    // written once; a second Apply with 1200 writes nothing.
    if (tubeLength_ != savedTubeLength_) {
        settings::keys::TubeLength.Write(tubeLength_);
        savedTubeLength_ = tubeLength_;
    }

    // This only adds ticks. Those the operator set by hand stay, and none is taken away.
    if (filter_->isChecked()) FilterByLog();

    platform::UiQueue* q = platform::UiQueue::Current();
    if (!console_ || !q) return;
    const intptr_t answer = q->Send(console_, msg::WorkProject(*this));
    // An answer of 0 shows the Apply picture again, even if an earlier Apply of the same rows had
    // been accepted.
    SetApplyPicture(answer != 0 ? ButtonPicture::Applied : ButtonPicture::Apply);
}

void CWorkProjectDlg::FilterByLog() {
    // The names come back in lower case, hence the comparison without case. Each name ticks the
    // first row that matches: with "A.hex" and "a.hex" both listed, one log line ticks "A.hex"
    // alone. A name without a row is passed over.
    for (const QString& name : LogFileNames(LogText(), fileExt_)) {
        for (int row = 0; row < list_->rowCount(); ++row) {
            QTableWidgetItem* item = list_->item(row, 0);
            if (item && item->text().compare(name, Qt::CaseInsensitive) == 0) {
                item->setCheckState(Qt::Checked);
                break;
            }
        }
    }
}

// Takes the ticked rows out of the table. No file on disk is touched, so listing the folder again
// brings them back.
void CWorkProjectDlg::DeleteChecked() {
    if (list_->rowCount() == 0) return;
    if (::ui::ShowMessage(this, QT_TRANSLATE_NOOP("MessageBox", "Selected data be deleted forever          \n\nContinue ?\n\n"), QT_TRANSLATE_NOOP("MessageBox", "Delete"),
                          ::ui::Icon::Question, ::ui::Buttons::OkCancel) != ::ui::Answer::Ok)
        return;
    bool removed = false;
    // Goes from the bottom up, because removeRow() moves the later rows up by one; going down
    // would skip the row after each removed one.
    for (int row = list_->rowCount() - 1; row >= 0; --row) {
        QTableWidgetItem* item = list_->item(row, 0);
        if (item && item->checkState() == Qt::Checked && !item->text().isEmpty()) {
            list_->removeRow(row);
            removed = true;
        }
    }
    // The console's copy no longer matches the table, so the button asks for a new Apply.
    if (removed) SetApplyPicture(ButtonPicture::Apply);
}

int32_t CWorkProjectDlg::TubeLengthBox() const {
    bool ok = false;
    const qlonglong v = tubeBox_->text().toLongLong(&ok);
    // An empty box fails the conversion and gives 0. 2147483647 is kept, while 2147483648 would
    // not fit the cast below and also gives 0.
    if (!ok || v > INT32_MAX) return 0;  // as a number box reads text it cannot translate
    return static_cast<int32_t>(v);
}

// accept(), reject() and the Close button all end here, so after exec() TubeLength() returns what
// the box held even without an Apply. The setting itself is not written.
void CWorkProjectDlg::done(int result) {
    tubeLength_ = TubeLengthBox();
    QDialog::done(result);
}

// Without a console or a queue on this thread the line is dropped, so callers need no check of
// their own.
void CWorkProjectDlg::LogError(const std::string& text) {
    platform::UiQueue* q = platform::UiQueue::Current();
    if (console_ && q) q->Send(console_, msg::LogLine(LOG_ERROR, text.c_str()));
}

std::string CWorkProjectDlg::GetFolder() const { return Utf8(folder_->text()); }

std::string CWorkProjectDlg::FileExtension() const { return Utf8(fileExt_); }

bool CWorkProjectDlg::Repeat() const { return repeat_->isChecked(); }

int CWorkProjectDlg::ItemCount() const { return list_->rowCount(); }

// One entry per row in table order, which is the byte order of the listing less the removed rows.
// A row without a name cell still gives an entry, empty and unticked, so the size equals
// ItemCount().
std::vector<WorkProjectItem> CWorkProjectDlg::Items() const {
    std::vector<WorkProjectItem> items;
    items.reserve(static_cast<std::size_t>(list_->rowCount()));
    for (int row = 0; row < list_->rowCount(); ++row) {
        const QTableWidgetItem* item = list_->item(row, 0);
        items.push_back({item ? Utf8(item->text()) : std::string(), item && item->checkState() == Qt::Checked});
    }
    return items;
}

}  // namespace programmer::ui
