/*
 * Edits the member table through a list and a column of boxes. A click on a row loads that member
 * from the database into current_ and the boxes and notes its ID in storedId_. Add and Modify copy
 * the boxes back into current_, have Validate check them, write the row and change the list only
 * after the write succeeded. Delete goes by the check marks in the list, not by the boxes or the
 * clicked row. The whole list is read once, in the constructor; later changes are made to it row
 * by row.
 */
#include "records/ui/MemberPage.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/Wipe.h"
#include "records/Password.h"
#include "records/Statements.h"
#include "records/ui/Artwork.h"
#include "widgets/Accessible.h"
#include "widgets/ColumnFit.h"
#include "widgets/MessageBox.h"
#include "widgets/SecretText.h"

namespace records::ui {

namespace {

const char* const kRequired = QT_TRANSLATE_NOOP("MessageBox", "Enter required item(s)!         \n\n");
const char* const kNoPassword = QT_TRANSLATE_NOOP("MessageBox", "The password is not input         \n\n");
const char* const kSameId = QT_TRANSLATE_NOOP("MessageBox", "The same ID is registered         \n\n");
const char* const kSameIdAlready =
    QT_TRANSLATE_NOOP("MessageBox", "The same ID is registered already. Please try again.         \n\n");
const char* const kModifyAsk = QT_TRANSLATE_NOOP("MessageBox", "Would you modify the selected member?         \n\n");
const char* const kDeleteAsk = QT_TRANSLATE_NOOP("MessageBox", "Selected member be deleted forever         \n\nContinue?\n\n");
const char* const kDeleteNone = QT_TRANSLATE_NOOP("MessageBox", "Please press the button after \n\nchecked the items to delete.         \n\n");

// Positions in the list; they must match the order of the header labels set in the constructor.
enum Column { kIdColumn, kNameColumn, kLevelColumn };

QLineEdit* MakeEdit(const char* objectName, std::size_t maxChars, bool hidden, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setMaxLength(static_cast<int>(maxChars));
    if (hidden) e->setEchoMode(QLineEdit::Password);
    return e;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

MemberPage::MemberPage(CQuery& query, QWidget* parent) : QWidget(parent), query_(query) {
    auto* listFrame = new QGroupBox(tr("List"), this);
    list_ = new QTableWidget(0, 3, listFrame);
    list_->setObjectName("memberList");
    list_->setHorizontalHeaderLabels({tr("ID"), tr("Name"), tr("Level")});
    list_->horizontalHeaderItem(kIdColumn)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->horizontalHeaderItem(kNameColumn)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->horizontalHeaderItem(kLevelColumn)->setTextAlignment(Qt::AlignCenter);
    list_->setShowGrid(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The selection only shows which row was clicked. Deleting several members works through the
    // check boxes in the ID column.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    // ID three ninths, Name four ninths, Level the rest, each at least its contents.
    new ::ui::ColumnFitter(list_, {3, 4, 2});
    ::ui::NameAs(list_, listFrame->title());
    auto* listLayout = new QVBoxLayout(listFrame);
    listLayout->addWidget(list_);

    id_ = MakeEdit("idEdit", kMemberIdChars, false, this);
    password_ = MakeEdit("passwordEdit", kPasswordChars, true, this);
    retype_ = MakeEdit("retypeEdit", kPasswordChars, true, this);
    name_ = MakeEdit("nameEdit", kNameChars, false, this);
    number_ = MakeEdit("numberEdit", kNumberChars, false, this);
    level_ = new QComboBox(this);
    level_->setObjectName("levelCombo");
    // Shown in the operator's language; the level is the entry's place.
    level_->addItems({tr("Worker"), tr("Admin.")});

    auto* boxes = new QGridLayout;
    int r = 0;
    // The first entry spells out its pair type, which the braced ones after it take over.
    // QT_TR_NOOP only marks the captions for translation; tr(label) in the loop translates them.
    // The order here is the order on the page.
    for (auto [label, widget] : {std::pair<const char*, QWidget*>{QT_TR_NOOP("ID :"), id_},
                                 {QT_TR_NOOP("Password :"), password_},
                                 {QT_TR_NOOP("Re-type :"), retype_},
                                 {QT_TR_NOOP("Name :"), name_},
                                 {QT_TR_NOOP("Number :"), number_},
                                 {QT_TR_NOOP("Level :"), level_}}) {
        auto* caption = new QLabel(tr(label), this);
        ::ui::NameAfter(widget, caption);
        boxes->addWidget(caption, r, 0);
        boxes->addWidget(widget, r, 1);
        ++r;
    }

    auto* add = new QPushButton(ButtonIcon(ButtonArt::Add), tr("&Add"), this);
    add->setObjectName("addButton");
    auto* modify = new QPushButton(ButtonIcon(ButtonArt::Modify), tr("&Modify"), this);
    modify->setObjectName("modifyButton");
    auto* del = new QPushButton(ButtonIcon(ButtonArt::Delete), tr("&Delete"), this);
    del->setObjectName("deleteButton");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(modify);
    buttons->addWidget(del);

    auto* right = new QVBoxLayout;
    right->addLayout(boxes);
    right->addStretch();
    right->addLayout(buttons);
    auto* page = new QHBoxLayout(this);
    page->addWidget(listFrame, 3);
    page->addLayout(right, 2);

    connect(add, &QPushButton::clicked, this, &MemberPage::OnAdd);
    connect(modify, &QPushButton::clicked, this, &MemberPage::OnModify);
    connect(del, &QPushButton::clicked, this, &MemberPage::OnDelete);
    connect(list_, &QTableWidget::cellClicked, this, [this](int row, int) { OnRowClicked(row); });

    FillList();
}

// The boxes are child widgets, deleted by the QWidget base destructor after this body has run, so
// they can still be reached here. This covers a page closed with a password typed but not used.
MemberPage::~MemberPage() {
    ::ui::WipeEdit(*password_);
    ::ui::WipeEdit(*retype_);
}

// The old rows go only after the read succeeded; a refused query leaves the list as it was.
void MemberPage::FillList() {
    std::vector<MemberRow> members;
    if (!ListMembers(query_, members)) return;
    list_->setRowCount(0);
    for (const MemberRow& m : members) {
        const int row = list_->rowCount();
        list_->insertRow(row);
        SetListRow(row, m);
    }
}

// Fills a fresh row and refreshes an existing one alike. setItem deletes the item it replaces, so
// the check mark is read first and carried over; otherwise modifying a member would untick its
// row. A fresh row has no item yet and starts unchecked.
void MemberPage::SetListRow(int row, const MemberRow& m) {
    const Qt::CheckState check =
        list_->item(row, kIdColumn) ? list_->item(row, kIdColumn)->checkState() : Qt::Unchecked;
    auto* id = new QTableWidgetItem(Q(m.id));
    // The flags leave out editing and allow ticking, which OnDelete depends on.
    id->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    id->setCheckState(check);
    auto* name = new QTableWidgetItem(Q(m.name));
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    auto* level = new QTableWidgetItem(tr(MemberLevelText(m.memberClass)));  // "Worker", "Admin."
    level->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    level->setTextAlignment(Qt::AlignCenter);
    list_->setItem(row, kIdColumn, id);
    list_->setItem(row, kNameColumn, name);
    list_->setItem(row, kLevelColumn, level);
}

void MemberPage::OnRowClicked(int row) {
    const QTableWidgetItem* item = list_->item(row, kIdColumn);
    if (!item) return;
    MemberRow m;
    // The list shows only ID, name and level, so the rest of the record has to come from the
    // database. If the member is gone or the query fails, the boxes and the current member stay as
    // they were.
    if (FindMember(query_, item->text().toStdString(), m, MemberLookup::Clicked) != Lookup::Found) return;
    current_ = m;
    // Kept apart from current_.id, which ReadBoxes overwrites with whatever is typed. OnModify
    // needs the ID under which the row is stored.
    storedId_ = m.id;
    id_->setText(Q(m.id));
    name_->setText(Q(m.name));
    // A member without a number shows an empty box.
    number_->setText(Q(m.number.value_or("")));
    // Any level but 0 is an administrator, as the list shows it.
    level_->setCurrentIndex(m.memberClass == 0 ? 0 : 1);
    ::ui::WipeEdit(*password_);
    ::ui::WipeEdit(*retype_);
}

// Leaves the passwords out: Validate fetches them, so that plain text does not enter current_. The
// level is saved as 0 or 1 only; a stored class of 2 shows as "Admin." and is written back as 1.
void MemberPage::ReadBoxes() {
    current_.id = id_->text().toStdString();
    current_.name = name_->text().toStdString();
    current_.number = number_->text().toStdString();
    current_.memberClass = level_->currentIndex() == 1 ? 1 : 0;
}

void MemberPage::Refuse(const char* text, const char* caption) {
    ::ui::ShowMessage(this, text, caption, ::ui::Icon::Exclamation);
}

// Checks current_, so ReadBoxes has to run first. The order is required items, passwords, then the
// ID against the database, so the query runs only for otherwise complete input. On true, an empty
// newPassword means that a Modify keeps the password; an Add does not get through without one.
bool MemberPage::Validate(Save save, const std::string& previousId, std::string& newPassword) {
    if (current_.id.empty() || current_.name.empty()) {
        Refuse(kRequired);
        return false;
    }
    // The boxes' own texts, shared, not copied: they stay in the boxes on a refusal.
    const QString pass = password_->text();
    const QString again = retype_->text();
    // Emptied before the checks, so that text left by the caller cannot pass for a newly typed
    // password.
    secret::Wipe(newPassword);
    if (pass.isEmpty() && again.isEmpty()) {
        if (save == Save::Add) {
            Refuse(kNoPassword);
            return false;
        }
    } else if (pass != again) {
        Refuse(kNoPassword);
        return false;
    } else {
        ::ui::SecretUtf8(pass, newPassword);
    }
    MemberRow existing;
    switch (FindMember(query_, current_.id, existing, MemberLookup::UniqueCheck)) {
        case Lookup::Failed:
            return false;  // the diagnostics are in the console log; nothing is written
        case Lookup::NotFound:
            return true;
        case Lookup::Found:
            break;
    }
    // For Add, a found ID is a conflict in every case.
    if (save == Save::Add) {
        Refuse(kSameId);
        return false;
    }
    // For Modify, the found row may be the member itself. Loaded as "op1" and saved as "op1" it
    // passes; renamed to "op2" while an "op2" exists, it is refused.
    if (current_.id != previousId) {
        Refuse(kSameIdAlready, "ZorvCons");
        return false;
    }
    return true;
}

void MemberPage::OnAdd() {
    ReadBoxes();
    std::string password;
    const secret::WipeOnExit wipePassword(password);
    // A refusal returns before ClearBoxes, so the operator can correct the input without typing it
    // all again.
    if (!Validate(Save::Add, {}, password)) return;
    current_.pass = HashPassword(password);
    // An empty hash means that hashing failed, and then nothing is inserted. The list gets its row
    // only once the database has accepted the member.
    if (!current_.pass->empty() && InsertMember(query_, current_)) {
        const int row = list_->rowCount();
        list_->insertRow(row);
        SetListRow(row, current_);
    }
    ClearBoxes();
}

void MemberPage::OnModify() {
    if (::ui::ShowMessage(this, kModifyAsk, QT_TRANSLATE_NOOP("MessageBox", "MODIFY"), ::ui::Icon::Question, ::ui::Buttons::OkCancel) !=
        ::ui::Answer::Ok)
        return;
    // The row to change is the one the current member was loaded from (or last saved as),
    // not the ID of a refused try.
    const std::string previousId = storedId_;
    ReadBoxes();
    std::string password;
    const secret::WipeOnExit wipePassword(password);
    if (!Validate(Save::Modify, previousId, password)) return;
    // With both password boxes empty, current_.pass is not touched and the update is given the
    // value that was loaded with the member.
    if (!password.empty()) {
        const std::string hash = HashPassword(password);
        // Stops before the update, so a failed hash cannot replace the stored password with an
        // empty one.
        if (hash.empty()) return;
        current_.pass = hash;
    }
    // After a refused update the list and storedId_ stay unchanged, so the next try still aims at
    // the same row.
    if (!UpdateMember(query_, previousId, current_)) return;
    // previousId is a copy, so the loop below can still look for the old ID, which the list shows
    // until SetListRow runs. With no member loaded, storedId_ stays empty.
    if (!previousId.empty()) storedId_ = current_.id;
    for (int row = 0; row < list_->rowCount(); ++row) {
        if (list_->item(row, kIdColumn)->text().toStdString() == previousId) {
            SetListRow(row, current_);
            break;
        }
    }
}

void MemberPage::OnDelete() {
    if (::ui::ShowMessage(this, kDeleteAsk, QT_TRANSLATE_NOOP("MessageBox", "DELETE"), ::ui::Icon::Question, ::ui::Buttons::OkCancel) !=
        ::ui::Answer::Ok)
        return;
    int deleted = 0;
    // The row number advances only when the row stays. With rows 1 and 2 ticked, removing row 1
    // moves the old row 2 into its place, and the next pass looks at row 1 again; a plain ++row
    // would skip it.
    for (int row = 0; row < list_->rowCount();) {
        const QTableWidgetItem* item = list_->item(row, kIdColumn);
        // The check mark is tested first, so an unticked member does not reach DeleteMember. A
        // member whose deletion was refused stays in the list, still ticked.
        if (item->checkState() == Qt::Checked && DeleteMember(query_, item->text().toStdString())) {
            list_->removeRow(row);
            ++deleted;
        } else {
            ++row;
        }
    }
    if (deleted == 0) {
        Refuse(kDeleteNone, "ZorvCons");
        return;
    }
    // The member in the boxes may be among the deleted, so nothing of it is kept for a later
    // Modify.
    ClearBoxes();
}

// Resets the loaded member along with the boxes. If storedId_ were left behind, a later Modify
// would write the newly typed values over the member loaded before.
void MemberPage::ClearBoxes() {
    current_ = MemberRow{};
    storedId_.clear();
    for (QLineEdit* e : {id_, name_, number_}) e->clear();
    ::ui::WipeEdit(*password_);
    ::ui::WipeEdit(*retype_);
    level_->setCurrentIndex(0);
}

// Runs modally and returns once the dialog is closed. The page belongs to the dialog, which lives
// on the stack, so it is destroyed on return and its destructor wipes the password boxes.
void ShowMemberDialog(CQuery& query, QWidget* parent) {
    QDialog dialog(parent);
    // A free function has no tr() of its own, so the page's translation context is named here.
    dialog.setWindowTitle(QCoreApplication::translate("MemberPage", "Member"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new MemberPage(query, &dialog));
    dialog.resize(620, 360);
    dialog.exec();
}

}  // namespace records::ui
