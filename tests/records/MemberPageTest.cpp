// The member page on real widgets (offscreen) over both engines: the list, the boxes and
// their limits, the validation messages, Add, Modify and Delete.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyleOptionViewItem>
#include <QTableWidget>

#include "LogCapture.h"
#include "SecretPassword.h"
#include "TestDatabase.h"
#include "WidgetSupport.h"
#include "common/DailyLog.h"
#include "records/Password.h"
#include "records/Statements.h"
#include "records/ui/MemberPage.h"

namespace records::test {
namespace {

using records::ui::MemberPage;
using Btn = QMessageBox::StandardButton;

// Drives the member page with simulated mouse and key events, then checks both the widgets and the
// rows stored in the database. Each test starts with three members that differ in password form,
// number and class, and the page is built after they are inserted, so its list opens with them.
// Fill and the click helpers act as a user would, while Stored and Exists read the table through
// the same q_ the page was given. Buttons may open message boxes, so a BoxAnswerer has to exist
// before the click; it also records the boxes for the checks.
class MemberPageTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // Qt needs its application object before any widget is built, so this comes before the
        // page.
        App();
        ZORV_REQUIRE(db_);
        // The log folder is a setting shared by the whole process. Pointing it at the database
        // folder keeps each test's logs apart, and TearDown puts it back to the working folder.
        dailylog::SetBaseFolder(db_.Folder());
        q_.SetNotifyWindow(&log_);
        ASSERT_EQ(q_.Connect(db_.ConnectionString()), 1);
        kimHash_ = HashPassword("Kim-Pw1");
        ASSERT_TRUE(InsertMember(q_, MemberRow{"kim", kimHash_, "Kim Minsu", std::string("007"), 0}));
        ASSERT_TRUE(InsertMember(q_, MemberRow{"lee", std::string("plain"), "Lee", std::nullopt, 2}));
        ASSERT_TRUE(InsertMember(q_, MemberRow{"park", std::string("p"), "Park", std::string(""), 1}));
        page_ = std::make_unique<MemberPage>(q_);
        page_->resize(640, 360);
        // The click helpers take their positions from the laid-out list, so the page has to have a
        // size and be shown.
        page_->show();
    }
    void TearDown() override {
        // The page goes first, while the query it was built on and the log folder are still in
        // place.
        page_.reset();
        dailylog::SetBaseFolder(".");
    }

    // The widgets are found by object name, so the names used in the tests must be those the page
    // sets; findChild gives null for any other.
    QLineEdit* Edit(const char* name) { return page_->findChild<QLineEdit*>(name); }
    QComboBox* Level() { return page_->findChild<QComboBox*>("levelCombo"); }
    QTableWidget* List() { return page_->findChild<QTableWidget*>("memberList"); }
    QPushButton* Button(const char* name) { return page_->findChild<QPushButton*>(name); }

    std::vector<std::string> ListedIds() {
        std::vector<std::string> ids;
        for (int r = 0; r < List()->rowCount(); ++r) ids.push_back(List()->item(r, 0)->text().toStdString());
        return ids;
    }
    // Gives -1 when the ID is not listed; the click helpers turn that into a failure before they
    // use the row.
    int RowOf(const std::string& id) {
        for (int r = 0; r < List()->rowCount(); ++r)
            if (List()->item(r, 0)->text().toStdString() == id) return r;
        return -1;
    }
    // Clicks the Name cell, because the ID cell holds the check box. The rectangle is in viewport
    // coordinates, and the viewport is also what receives the mouse events. A failed ASSERT leaves
    // only this helper, and the calling test goes on.
    void ClickRow(const std::string& id) {
        const int r = RowOf(id);
        ASSERT_GE(r, 0) << id;
        const QRect cell = List()->visualItemRect(List()->item(r, 1));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Asks the style where it draws the check box in the ID cell and clicks its middle, so the
    // test does not depend on the pixel sizes of one style. The click toggles: a second one on the
    // same row would clear the check again.
    void ClickCheckBox(const std::string& id) {
        const int r = RowOf(id);
        ASSERT_GE(r, 0) << id;
        QTableWidgetItem* item = List()->item(r, 0);
        QStyleOptionViewItem opt;
        opt.initFrom(List()->viewport());
        opt.rect = List()->visualItemRect(item);
        // The style reserves room for a check box only when this feature is set; without it there
        // would be no useful rectangle to click.
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = List()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, List());
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, box.center());
    }
    // Types into a box, replacing its text.
    void Type(const char* name, const QString& text) {
        // Key events are added to the text already there, so the box is emptied first. Typing also
        // puts the text through the box's own length limit, as a user's input would be.
        Edit(name)->clear();
        QTest::keyClicks(Edit(name), text);
    }
    // Level 0 presses Home, which picks the first entry, Worker; any other value presses End and
    // picks the last, Admin. A class of 2 therefore cannot be entered this way.
    void Fill(const QString& id, const QString& pw, const QString& retype, const QString& name, const QString& number,
              int level) {
        Type("idEdit", id);
        Type("passwordEdit", pw);
        Type("retypeEdit", retype);
        Type("nameEdit", name);
        Type("numberEdit", number);
        Level()->setFocus();
        QTest::keyClick(Level(), level == 0 ? Qt::Key_Home : Qt::Key_End);
    }
    // The check is not fatal: when the row is missing, the test is marked failed but goes on with
    // a default MemberRow.
    MemberRow Stored(const std::string& id) {
        MemberRow row;
        EXPECT_EQ(FindMember(q_, id, row, MemberLookup::UniqueCheck), Lookup::Found) << id;
        return row;
    }
    // Whatever the look-up returns other than Found counts as absent.
    bool Exists(const std::string& id) {
        MemberRow row;
        return FindMember(q_, id, row, MemberLookup::UniqueCheck) == Lookup::Found;
    }

    // Members are destroyed in reverse order, so the page goes before the query, and the query
    // before the log window and the database it uses.
    TestDatabase db_{GetParam()};
    LogCapture log_;
    CQuery q_;
    std::string kimHash_;
    std::unique_ptr<MemberPage> page_;
};

TEST_P(MemberPageTest, OpensWithTheListAndTheLimits) {
    EXPECT_EQ(ListedIds(), (std::vector<std::string>{"kim", "lee", "park"}));
    QTableWidget* list = List();
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "ID");
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), "Name");
    EXPECT_EQ(list->horizontalHeaderItem(2)->text(), "Level");
    // The list shows Worker for class 0 and Admin. for both 1 and 2, unlike LoggedLevelText, which
    // gives Worker for 2.
    EXPECT_EQ(list->item(0, 2)->text(), "Worker");
    EXPECT_EQ(list->item(1, 2)->text(), "Admin.");  // class 2
    EXPECT_EQ(list->item(2, 2)->text(), "Admin.");
    EXPECT_EQ(list->item(1, 1)->text(), "Lee");
    EXPECT_TRUE(list->item(0, 0)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(list->showGrid());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    const int width = list->viewport()->width();
    // Integer arithmetic, multiplied before it is divided: a viewport of 607 gives 607 * 3 / 9 =
    // 202, while 607 / 9 * 3 would give 201.
    EXPECT_EQ(list->columnWidth(0), width * 3 / 9);
    EXPECT_EQ(list->columnWidth(1), width * 4 / 9);

    EXPECT_EQ(Level()->count(), 2);
    EXPECT_EQ(Level()->itemText(0), "Worker");
    EXPECT_EQ(Level()->itemText(1), "Admin.");
    EXPECT_EQ(Level()->currentText(), "Worker");
    const std::pair<const char*, int> limits[] = {
        {"idEdit", 12}, {"passwordEdit", 11}, {"retypeEdit", 11}, {"nameEdit", 50}, {"numberEdit", 11}};
    for (auto [name, limit] : limits) {
        SCOPED_TRACE(name);
        // 60 characters are more than the largest limit, 50, so every box has to cut the text.
        Type(name, QString(60, 'x'));
        EXPECT_EQ(Edit(name)->text().size(), limit);
    }
    EXPECT_EQ(Edit("passwordEdit")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Edit("retypeEdit")->echoMode(), QLineEdit::Password);
}

// The Level column shows "Admin." and its heading whole, the IDs and names too, on a page
// as narrow as the setup sheet makes it and on a wider one.
TEST_P(MemberPageTest, ColumnsShowTheirTextsWhole) {
    for (int width : {480, 520, 640}) {
        page_->resize(width, 360);
        // Layout after a resize is partly done by queued events, which can post further ones, so
        // several rounds run before anything is measured.
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        EXPECT_EQ(CutCells(List()).join("; ").toStdString(), "") << width;
        EXPECT_EQ(ColumnsWidth(List()), List()->viewport()->width()) << width;
    }
}

TEST_P(MemberPageTest, ClickingARowLoadsTheMember) {
    // Text is put in the password boxes first, so that finding them empty later shows that the
    // click cleared them.
    Type("passwordEdit", "typed");
    Type("retypeEdit", "typed");
    ClickRow("kim");
    EXPECT_EQ(Edit("idEdit")->text(), "kim");
    EXPECT_EQ(Edit("nameEdit")->text(), "Kim Minsu");
    EXPECT_EQ(Edit("numberEdit")->text(), "007");
    EXPECT_EQ(Level()->currentText(), "Worker");
    EXPECT_EQ(Edit("passwordEdit")->text(), "");
    EXPECT_EQ(Edit("retypeEdit")->text(), "");
    // The stored hash is kept in the current member and not shown in the boxes; Modify needs it
    // when the boxes stay empty.
    EXPECT_EQ(page_->CurrentMember().pass, std::optional<std::string>(kimHash_));

    ClickRow("lee");  // null m_no, class 2
    EXPECT_EQ(Edit("numberEdit")->text(), "");
    EXPECT_EQ(Level()->currentText(), "Admin.");
}

// One press that must be refused: the typed values, the button, and the text and caption of the
// warning. Number and level are the same in each case and so have no field here.
struct RefusalCase {
    const char* name;
    bool modify;
    QString id, pw, retype, memberName;
    const char* text;
    const char* caption;
};

TEST_P(MemberPageTest, ValidationRefusals) {
    // A missing password and two that differ share one message. For Modify only two empty boxes
    // mean "keep the password"; "a" with an empty re-type counts as a difference.
    const RefusalCase cases[] = {
        {"add without ID", false, "", "a", "a", "N", "Enter required item(s)!         \n\n", "INPUT ERROR"},
        {"add without name", false, "new", "a", "a", "", "Enter required item(s)!         \n\n", "INPUT ERROR"},
        {"add without password", false, "new", "", "", "N", "The password is not input         \n\n", "INPUT ERROR"},
        {"add, passwords differ", false, "new", "a", "b", "N", "The password is not input         \n\n", "INPUT ERROR"},
        {"add, re-type only", false, "new", "", "b", "N", "The password is not input         \n\n", "INPUT ERROR"},
        {"add an existing ID", false, "lee", "a", "a", "N", "The same ID is registered         \n\n", "INPUT ERROR"},
        {"modify without name", true, "kim", "", "", "", "Enter required item(s)!         \n\n", "INPUT ERROR"},
        {"modify, passwords differ", true, "kim", "a", "", "K", "The password is not input         \n\n", "INPUT ERROR"},
        {"modify to another member's ID", true, "lee", "", "", "K",
         "The same ID is registered already. Please try again.         \n\n", "ZorvCons"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes kim the current member again for each case, so Modify has a target and "lee" is
        // another member's ID.
        ClickRow("kim");
        Fill(c.id, c.pw, c.retype, c.memberName, "1", 0);
        BoxAnswerer boxes;  // Modify first asks; OK
        QTest::mouseClick(Button(c.modify ? "modifyButton" : "addButton"), Qt::LeftButton);
        // Modify shows its question and then the refusal, Add only the refusal, so the last box
        // seen is the refusal either way.
        ASSERT_EQ(boxes.seen.size(), c.modify ? 2u : 1u);
        const auto& refusal = boxes.seen.back();
        EXPECT_EQ(refusal.text, c.text);
        EXPECT_EQ(refusal.caption, c.caption);
        EXPECT_EQ(refusal.icon, QMessageBox::Warning);
        // Nothing was written.
        EXPECT_EQ(ListedIds(), (std::vector<std::string>{"kim", "lee", "park"}));
        EXPECT_EQ(Stored("kim").name, "Kim Minsu");
        EXPECT_EQ(Stored("kim").pass, std::optional<std::string>(kimHash_));
        EXPECT_FALSE(Exists("new"));
    }
}

TEST_P(MemberPageTest, AddStoresTheMemberWithAHashedPassword) {
    // The quote, the space and the LIKE wildcards % and _ have to be stored and looked up as
    // ordinary characters.
    Fill("o'hara %_", "New-Pw1", "New-Pw1", "O'Hara", "", 1);
    BoxAnswerer boxes;
    QTest::mouseClick(Button("addButton"), Qt::LeftButton);
    EXPECT_TRUE(boxes.seen.empty());
    // The new row goes to the end of the list and is not sorted in: by ID it would stand before
    // park.
    EXPECT_EQ(ListedIds(), (std::vector<std::string>{"kim", "lee", "park", "o'hara %_"}));
    EXPECT_EQ(List()->item(3, 2)->text(), "Admin.");
    const MemberRow stored = Stored("o'hara %_");
    EXPECT_EQ(stored.name, "O'Hara");
    EXPECT_EQ(stored.memberClass, 1);
    ASSERT_TRUE(stored.pass);
    EXPECT_TRUE(IsPasswordHash(*stored.pass));
    EXPECT_EQ(CheckPassword(*stored.pass, "New-Pw1"), PasswordCheck::Match);
    // The boxes and the current member are cleared.
    for (const char* name : {"idEdit", "passwordEdit", "retypeEdit", "nameEdit", "numberEdit"})
        EXPECT_EQ(Edit(name)->text(), "") << name;
    EXPECT_EQ(Level()->currentText(), "Worker");
    EXPECT_EQ(page_->CurrentMember().id, "");
}

// The ID changes as well, so the row has to be found by the old ID of the current member. The hash
// is compared as text: hashing the same password again would give a new salt and a different
// string.
TEST_P(MemberPageTest, ModifyWithEmptyPasswordBoxesKeepsThePassword) {
    ClickRow("kim");
    Fill("kim2", "", "", "Kim M.", "8", 1);
    BoxAnswerer boxes;
    QTest::mouseClick(Button("modifyButton"), Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, "MODIFY");
    EXPECT_EQ(boxes.seen[0].text, "Would you modify the selected member?         \n\n");
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Question);
    EXPECT_EQ(boxes.seen[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);

    EXPECT_FALSE(Exists("kim"));
    const MemberRow stored = Stored("kim2");
    EXPECT_EQ(stored.pass, std::optional<std::string>(kimHash_));
    EXPECT_EQ(stored.name, "Kim M.");
    EXPECT_EQ(stored.number, std::optional<std::string>("8"));
    EXPECT_EQ(stored.memberClass, 1);
    // The list row is replaced in its place.
    EXPECT_EQ(ListedIds(), (std::vector<std::string>{"kim2", "lee", "park"}));
    EXPECT_EQ(List()->item(0, 1)->text(), "Kim M.");
    EXPECT_EQ(List()->item(0, 2)->text(), "Admin.");
}

TEST_P(MemberPageTest, ModifyKeepingTheIdWithANewPassword) {
    // lee starts with a plain password and class 2, so the hash and class 0 found afterwards can
    // only come from this Modify.
    ClickRow("lee");
    Fill("lee", "Lee-New", "Lee-New", "Lee", "", 0);
    BoxAnswerer boxes;
    QTest::mouseClick(Button("modifyButton"), Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 1u);  // only the question: keeping one's own ID is fine
    const MemberRow stored = Stored("lee");
    ASSERT_TRUE(stored.pass);
    EXPECT_EQ(CheckPassword(*stored.pass, "Lee-New"), PasswordCheck::Match);
    EXPECT_EQ(stored.memberClass, 0);
    EXPECT_EQ(List()->item(1, 2)->text(), "Worker");
}

TEST_P(MemberPageTest, ModifyCancelledWritesNothing) {
    ClickRow("kim");
    Fill("kim", "", "", "Changed", "", 1);
    // The first box is answered with Cancel; in the tests that give no list, the question is
    // answered with OK.
    BoxAnswerer boxes({Btn::Cancel});
    QTest::mouseClick(Button("modifyButton"), Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(Stored("kim").name, "Kim Minsu");
}

// After the refusal kim must still be the current member. If the page had taken over the typed
// "lee", the second Modify would rename lee to kim3 and leave kim as it was.
TEST_P(MemberPageTest, ARefusedModifyDoesNotRetargetTheNextOne) {
    ClickRow("kim");
    Fill("lee", "", "", "Kim", "", 0);  // another member's ID: refused
    {
        // The block ends this answerer before the next one is made, so the second press is counted
        // from zero.
        BoxAnswerer boxes;
        QTest::mouseClick(Button("modifyButton"), Qt::LeftButton);
        ASSERT_EQ(boxes.seen.size(), 2u);
    }
    Type("idEdit", "kim3");
    BoxAnswerer boxes;
    QTest::mouseClick(Button("modifyButton"), Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_TRUE(Exists("lee"));  // untouched
    EXPECT_EQ(Stored("lee").name, "Lee");
    EXPECT_FALSE(Exists("kim"));
    EXPECT_TRUE(Exists("kim3"));
    EXPECT_EQ(ListedIds(), (std::vector<std::string>{"kim3", "lee", "park"}));
}

// No row has been clicked, so there is no old ID to modify. The question still appears, but no
// error follows it, and the typed member is not added either.
TEST_P(MemberPageTest, ModifyWithoutACurrentMemberChangesNoRow) {
    Fill("ghost", "", "", "Ghost", "", 0);
    BoxAnswerer boxes;
    QTest::mouseClick(Button("modifyButton"), Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_FALSE(Exists("ghost"));
    EXPECT_EQ(ListedIds(), (std::vector<std::string>{"kim", "lee", "park"}));
}

TEST_P(MemberPageTest, DeleteTheCheckedMembers) {
    // Loads a member that is about to be deleted, so that the emptied boxes at the end mean
    // something.
    ClickRow("kim");
    ClickCheckBox("kim");
    ClickCheckBox("park");
    // Confirms that the simulated click really hit the check box, so a wrong position is not taken
    // for a fault in Delete.
    ASSERT_EQ(List()->item(RowOf("park"), 0)->checkState(), Qt::Checked);
    {
        // Cancelling leaves the checks in place, which is why the second press deletes the same
        // two rows without checking them again.
        BoxAnswerer cancel({Btn::Cancel});
        QTest::mouseClick(Button("deleteButton"), Qt::LeftButton);
        ASSERT_EQ(cancel.seen.size(), 1u);
        EXPECT_EQ(cancel.seen[0].caption, "DELETE");
        EXPECT_EQ(cancel.seen[0].text, "Selected member be deleted forever         \n\nContinue?\n\n");
        EXPECT_EQ(cancel.seen[0].icon, QMessageBox::Question);
        EXPECT_TRUE(Exists("kim"));
    }
    BoxAnswerer boxes;
    QTest::mouseClick(Button("deleteButton"), Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(ListedIds(), (std::vector<std::string>{"lee"}));
    EXPECT_FALSE(Exists("kim"));
    EXPECT_FALSE(Exists("park"));
    EXPECT_TRUE(Exists("lee"));
    EXPECT_EQ(Edit("idEdit")->text(), "");
    EXPECT_EQ(page_->CurrentMember().id, "");
}

TEST_P(MemberPageTest, DeleteWithNothingCheckedReminds) {
    ClickRow("kim");
    BoxAnswerer boxes;
    QTest::mouseClick(Button("deleteButton"), Qt::LeftButton);
    // The question comes first even with nothing checked; the reminder follows once it is answered
    // with OK, hence index 1.
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[1].caption, "ZorvCons");
    EXPECT_EQ(boxes.seen[1].text, "Please press the button after \n\nchecked the items to delete.         \n\n");
    EXPECT_EQ(boxes.seen[1].icon, QMessageBox::Warning);
    EXPECT_EQ(ListedIds(), (std::vector<std::string>{"kim", "lee", "park"}));
    EXPECT_EQ(Edit("idEdit")->text(), "kim");  // the boxes stay
}

TEST_P(MemberPageTest, NoPasswordInAnyLog) {
    Fill("new", "Secret-9", "Secret-9", "New", "", 0);
    BoxAnswerer boxes;
    QTest::mouseClick(Button("addButton"), Qt::LeftButton);
    // A table that still answers look-ups but refuses inserts: the insert goes to the
    // data log, its password masked.
    db_.Exec("DROP TABLE member");
    // The insert gives no value for extra, which is NOT NULL and has no default, so the database
    // refuses it, while look-ups on the other columns still work.
    db_.Exec("CREATE TABLE member (id VARCHAR(29), \"pass\" VARCHAR(128), name VARCHAR(51), m_no VARCHAR(11), "
             "\"class\" INTEGER, extra INTEGER NOT NULL)");
    Fill("new2", "Secret-9", "Secret-9", "New", "", 0);
    QTest::mouseClick(Button("addButton"), Qt::LeftButton);
    EXPECT_FALSE(log_.lines.empty());
    std::string data;
    // Reads every file in the folder together, so the test needs to know no file name.
    for (const auto& entry : std::filesystem::directory_iterator(db_.Folder() + "/data")) {
        std::ifstream in(entry.path());
        data += std::string(std::istreambuf_iterator<char>(in), {});
    }
    // This check gives the ones below their weight: it proves that the insert was logged, so the
    // password is not missing merely because nothing was written.
    EXPECT_NE(data.find("VALUES ('new2', '********', 'New', '', 0)"), std::string::npos) << data;
    EXPECT_EQ(data.find("Secret-9"), std::string::npos);
    EXPECT_EQ(data.find("$argon2id$"), std::string::npos);
    EXPECT_EQ(log_.All().find("Secret-9"), std::string::npos);
}

TEST_P(MemberPageTest, OpensInADialogOfItsOwn) {
    bool sawPage = false;
    // ShowMemberDialog does not return until its dialog is closed, so the check has to run from
    // inside, and accept() is what lets the test go on. The table is looked up only after the page
    // has been found.
    ModalDriver<QDialog> driver([&](QDialog* d) {
        sawPage = d->findChild<MemberPage*>() != nullptr && d->findChild<QTableWidget*>()->rowCount() == 3;
        d->accept();
    });
    ui::ShowMemberDialog(q_);
    EXPECT_TRUE(driver.Ran());
    EXPECT_TRUE(sawPage);
}

// Nothing of a typed password stays in memory once the page is done with it: after Add
// (which empties the boxes), after a click on a row (which empties the password boxes),
// and after Modify once the page is gone (Modify leaves the boxes as they are). Before,
// the scan finds it in the boxes, which shows that the scan sees what it looks for.
TEST_P(MemberPageTest, NoCopyOfThePasswordStaysInMemory) {
    // Typing and scanning go together, so each later "not found" is preceded by a scan that did
    // find the password. A failed ASSERT leaves only the lambda.
    auto typeBoth = [this] {
        for (const char* box : {"passwordEdit", "retypeEdit"}) {
            Edit(box)->clear();
            TypeSecretPassword(Edit(box));
        }
        ASSERT_TRUE(memscan::FindInMemory(kSecretPassword).found) << "the scan does not see the typed password";
    };
    // Proves that the password really reached the table, so a clean scan does not just mean that
    // nothing was saved. The text arrives as a view inside the callback, and a null password gives
    // false.
    auto storedMatches = [this](const std::string& id) {
        const MemberRow stored = Stored(id);
        return stored.pass && WithSecretPassword([&](std::string_view p) {
                   return CheckPassword(*stored.pass, p) == PasswordCheck::Match;
               });
    };
    BoxAnswerer boxes;

    // The password is not passed to Fill, because its QString arguments would be copies of the
    // text held by the test itself.
    Fill("scan", "", "", "Scan Member", "", 0);
    typeBoth();
    QTest::mouseClick(Button("addButton"), Qt::LeftButton);
    EXPECT_TRUE(storedMatches("scan"));
    EXPECT_NO_PASSWORD_IN_MEMORY("after Add");

    typeBoth();
    ClickRow("lee");
    EXPECT_EQ(Edit("passwordEdit")->text(), "");
    EXPECT_NO_PASSWORD_IN_MEMORY("after a click on a row");

    ClickRow("kim");
    typeBoth();
    QTest::mouseClick(Button("modifyButton"), Qt::LeftButton);
    EXPECT_TRUE(storedMatches("kim"));
    // Modify leaves the typed text in the boxes, so the page is destroyed before the scan. The
    // reset in TearDown then finds nothing left to do.
    page_.reset();
    EXPECT_NO_PASSWORD_IN_MEMORY("after Modify, the page gone");
}

// Runs every test of the fixture once for each engine, so SQL written in a test, such as the
// CREATE TABLE above, has to be accepted by both.
INSTANTIATE_TEST_SUITE_P(Engines, MemberPageTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

}  // namespace
}  // namespace records::test
