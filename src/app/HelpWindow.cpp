/*
 * Builds a dialog with two read-only tables, alarms and keys, filled once in the constructor from
 * AlarmHelp and ConsoleKeys. Showing, resizing, a changed column width and a change of tab all
 * start the same timer, which then fits the row heights. ShowFor finds the standing alarm's row
 * from its position in the catalogue, so the alarm table must keep the catalogue's order and must
 * not be sorted.
 */
#include "app/HelpWindow.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AlarmHelp.h"
#include "app/ConsoleKeys.h"

namespace app {

namespace {
// Starts with no rows; the Fill methods set the count. The object name also chooses the accessible
// name, and a name other than "alarmTable" is announced as the keys table.
QTableWidget* Table(const QStringList& headers, const QString& name, QWidget* parent) {
    auto* t = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    t->setObjectName(name);
    t->setAccessibleName(name == QLatin1String("alarmTable") ? HelpWindow::tr("Alarms") : HelpWindow::tr("Keys"));
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setWordWrap(true);
    t->verticalHeader()->hide();
    t->setAlternatingRowColors(true);
    return t;
}

// The row must exist already, as setItem adds none. The table takes ownership of the item, and the
// tooltip repeats the text for cells that cut it short.
void Put(QTableWidget* t, int row, int col, const QString& text, bool bold = false) {
    auto* item = new QTableWidgetItem(text);
    item->setToolTip(text);
    if (bold) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
    }
    t->setItem(row, col, item);
}
}  // namespace

HelpWindow::HelpWindow(QWidget* owner) : QDialog(owner) {
    setObjectName("HelpWindow");
    setWindowTitle(tr("ZorvCons Help"));
    setAccessibleName(windowTitle());
    setModal(false);
    auto* lay = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("helpTabs");
    tabs_->setAccessibleName(tr("Help topics"));
    alarms_ = Table({tr("Where"), tr("Alarm (as in the log)"), tr("Cause"), tr("What to do")},
                    QStringLiteral("alarmTable"), tabs_);
    keys_ = Table({tr("Key"), tr("Button or entry"), tr("What it does")}, QStringLiteral("keyTable"), tabs_);
    tabs_->addTab(alarms_, tr("&Alarms"));
    tabs_->addTab(keys_, tr("&Keys"));
    lay->addWidget(tabs_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName("closeButton");
    close->setAccessibleName(tr("Close"));
    // Close has the reject role, so it arrives here as rejected. reject() hides the dialog, and
    // ShowFor can show it again.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
    FillAlarms();
    FillKeys();
    fitRows_.setSingleShot(true);
    // An interval of 0 fires once the waiting events are handled, when the layout has given the
    // columns their widths.
    fitRows_.setInterval(0);
    connect(&fitRows_, &QTimer::timeout, this, [this] {
        alarms_->resizeRowsToContents();
        keys_->resizeRowsToContents();
    });
    // A new column width wraps the texts differently, so the row heights have to follow. These
    // connections come after the filling, whose own width changes need no fitting.
    for (QTableWidget* t : {alarms_, keys_})
        connect(t->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { FitRowsLater(); });
    // The table on a hidden tab may not have its final size until its tab is opened.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { FitRowsLater(); });

    // Most of the console's screen, whatever its scaling.
    QSize size(900, 600);
    // A screen area of 800 x 600 limits the window to 720 x 540; on 1024 x 740 the 900 x 600 still
    // fits.
    if (QScreen* s = owner ? owner->screen() : screen()) size = size.boundedTo(s->availableGeometry().size() * 0.9);
    resize(size);
}

void HelpWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FitRowsLater();
}

void HelpWindow::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    FitRowsLater();
}

// Starting a running timer restarts it, so a burst of resize events ends in one fitting.
void HelpWindow::FitRowsLater() { fitRows_.start(); }

void HelpWindow::FillAlarms() {
    const std::vector<AlarmEntry>& entries = AlarmHelp::Catalogue().Entries();
    alarms_->setRowCount(static_cast<int>(entries.size()));
    // Row i holds entry i, which ShowFor counts on.
    for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
        const AlarmEntry& e = entries[static_cast<size_t>(row)];
        Put(alarms_, row, 0, AlarmHelp::Translated(e.where));
        Put(alarms_, row, 1, AlarmHelp::Display(e.log), true);
        Put(alarms_, row, 2, AlarmHelp::Translated(e.cause));
        Put(alarms_, row, 3, AlarmHelp::Translated(e.remedy));
    }
    QHeaderView* h = alarms_->horizontalHeader();
    h->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The alarm column keeps 260 pixels until the operator drags it; cause and remedy share the
    // width left over.
    h->setSectionResizeMode(1, QHeaderView::Interactive);
    alarms_->setColumnWidth(1, 260);
    h->setSectionResizeMode(2, QHeaderView::Stretch);
    h->setSectionResizeMode(3, QHeaderView::Stretch);
}

void HelpWindow::FillKeys() {
    const auto& buttons = ConsoleKeys::Buttons();
    const auto& others = ConsoleKeys::Others();
    keys_->setRowCount(static_cast<int>(buttons.size() + others.size()));
    // Runs on through both loops, so the other keys follow directly after the buttons: with 15
    // buttons they begin at row 15.
    int row = 0;
    for (const ButtonKey& k : buttons) {
        Put(keys_, row, 0, ConsoleKeys::KeyText(k.key), true);
        Put(keys_, row, 1, ConsoleKeys::Translated(k.name));
        Put(keys_, row, 2, ConsoleKeys::Translated(k.what));
        ++row;
    }
    for (const OtherKey& k : others) {
        Put(keys_, row, 0, ConsoleKeys::KeyText(k.key), true);
        Put(keys_, row, 1, ConsoleKeys::Translated(k.name));
        Put(keys_, row, 2, ConsoleKeys::Translated(k.what));
        ++row;
    }
    QHeaderView* h = keys_->horizontalHeader();
    h->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    h->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    h->setSectionResizeMode(2, QHeaderView::Stretch);
}

// With no matching entry the old selection is still cleared, and the tab stays the one last used.
void HelpWindow::ShowFor(const std::string& standingAlarm) {
    alarms_->clearSelection();
    if (const AlarmEntry* e = AlarmHelp::Catalogue().Find(QString::fromStdString(standingAlarm))) {
        const auto& entries = AlarmHelp::Catalogue().Entries();
        // Pointer arithmetic, valid only while Find returns a pointer into the same vector that
        // Entries gives; the fourth entry becomes row 3.
        const int row = static_cast<int>(e - entries.data());
        alarms_->selectRow(row);
        alarms_->scrollToItem(alarms_->item(row, 1));
        tabs_->setCurrentWidget(alarms_);
    }
    show();
    // show() does nothing for a window already open, so raising and activating bring it out from
    // behind the console.
    raise();
    activateWindow();
}

}  // namespace app
