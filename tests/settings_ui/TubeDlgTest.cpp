// The tube length and target dialog driven by clicks and key presses, with message boxes
// answered from a script and the INI file of a scratch folder compared byte for byte.
#include "tests/widgets/TestApp.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "settings/IniFile.h"
#include "settings/ui/CTubeDlg.h"
#include "widgets/MessageBox.h"

namespace {

using settings::ui::CTubeDlg;
using settings::TubeValues;


// Update is expected to change only the TUBE LENGTH value. The other section, the neighbouring
// keys, the comment line and the CRLF line ends are here so that a byte comparison shows any other
// change.
const std::string kIni =
    "[IO]\r\nDriver=sim\r\n[CONFIGURATION]\r\nINTERFACE=512\r\nTUBE LENGTH=51\r\nPORT=2\r\n; kept\r\n";
// Swaps the one key in a copy of kIni, so "60" gives TUBE LENGTH=60 with every other byte equal,
// and "51" gives kIni itself. The key must stay in kIni in exactly this spelling, or replace
// throws on the failed find.
std::string IniWithLength(const std::string& length) {
    std::string s = kIni;
    const std::string key = "TUBE LENGTH=51";
    s.replace(s.find(key), key.size(), "TUBE LENGTH=" + length);
    return s;
}

// These texts are compared exactly, trailing spaces and line breaks included.
const char* kAsk = "Update this context?         \n\n";
const char* kZeroLength = "Set up more than '0' length at least.     \n\n";
const char* kPassOver = "PASS-Tube over set the max-length.     \r\n";
const char* kFailOver = "FAIL-Tube over set the max-length.     \r\n";

struct Box {
    std::string text, caption;
    bool operator==(const Box&) const = default;
};
// Lets gtest print a failed comparison of boxes as caption and text instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Box& b) { return o << b.caption << ": " << b.text; }

class TubeDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        // A fatal failure here keeps the test body from running without a usable folder.
        ASSERT_TRUE(scratch.isValid());
        iniPath = scratch.filePath("ZorvCons.ini").toStdString();
        // Binary mode keeps the CRLF pairs as written, and the temporary stream closes at the end
        // of the statement, so the file is complete before its path is set.
        std::ofstream(iniPath, std::ios::binary) << kIni;
        settings::SetProfilePath(iniPath);
        // Records each box before answering it from the front of the script. Once the script is
        // empty the answer is Ok, so a test queues only the answer to the Update question and the
        // message boxes after it are closed with Ok.
        ui::SetAnswerHook([this](const std::string& text, const std::string& caption) {
            boxes.push_back({text, caption});
            if (answers.empty()) return ui::Answer::Ok;
            ui::Answer a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    void TearDown() override {
        // The dialog goes while the hook is still set, and the hook goes before the fixture whose
        // members it captures.
        dlg.reset();
        ui::SetAnswerHook(nullptr);
    }

    CTubeDlg& Open(TubeValues v) {
        // A test may call Open more than once: the new dialog is built first, then the assignment
        // destroys the earlier one, so references to that one end here.
        dlg = std::make_unique<CTubeDlg>(v);
        dlg->show();
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get(), 2000));  // key shortcuts need it
        return *dlg;
    }
    // The expectation records a missing control but does not stop the test, and callers use the
    // pointer at once. Pass only object names that the open dialog has with this type.
    template <typename T>
    T* Control(const char* name) const {
        T* w = dlg->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* BoxOf(const char* name) const { return Control<QLineEdit>(name); }
    QCheckBox* CountDown() const { return Control<QCheckBox>("countDown"); }
    void Click(const char* name) const {
        QAbstractButton* b = Control<QAbstractButton>(name);
        // A check box answers on its indicator, at the left of the box.
        const QPoint at = qobject_cast<QCheckBox*>(b) ? QPoint(8, b->height() / 2) : b->rect().center();
        QTest::mouseClick(b, Qt::LeftButton, {}, at);
    }
    // Replaces the text of a box by typing; empty text clears it.
    void Retype(const char* name, const std::string& text) const {
        // Typing goes through the box's own input checks key by key, which setText would bypass.
        // The old text is selected and deleted first, as the new keys would otherwise be added to
        // it.
        QLineEdit* box = BoxOf(name);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QString::fromStdString(text));
    }
    // "&Update" pressed and answered with Yes.
    void UpdateYes() {
        // The answer must be queued before the click, because the question is asked while the
        // click is handled; with an empty script it would get Ok instead of Yes.
        answers.push_back(ui::Answer::Yes);
        Click("update");
    }
    static std::string ReadBytes(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    std::string Ini() const { return ReadBytes(iniPath); }
    std::string FocusName() const {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName().toStdString() : "";
    }

    QTemporaryDir scratch;
    std::string iniPath;
    std::deque<ui::Answer> answers;
    std::vector<Box> boxes;
    std::unique_ptr<CTubeDlg> dlg;
};

// A target of 0 stands for no count down, so the check box is off and the target box disabled; 380
// turns both on. Opening alone shows no box and writes nothing.
TEST_F(TubeDlgTest, OpensWithTheValuesAndTheTargetBoxByTheTarget) {
    Open({51, 12, 3, 0});
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Tube length & Target");
    EXPECT_EQ(BoxOf("length")->text(), "51");
    EXPECT_EQ(BoxOf("pass")->text(), "12");
    EXPECT_EQ(BoxOf("failure")->text(), "3");
    EXPECT_FALSE(CountDown()->isChecked());
    EXPECT_FALSE(BoxOf("target")->isEnabled());

    Open({51, 12, 3, 380});
    EXPECT_TRUE(CountDown()->isChecked());
    EXPECT_TRUE(BoxOf("target")->isEnabled());
    EXPECT_EQ(BoxOf("target")->text(), "380");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Ini(), kIni);
}

TEST_F(TubeDlgTest, BoxesTakeDigitsOnly) {
    Open({51, 0, 0, 0});
    Retype("length", "4a-0.");
    EXPECT_EQ(BoxOf("length")->text(), "40");
    // With a target of 0 the target box starts disabled and takes no keys, so count down is
    // switched on before typing.
    Click("countDown");
    Retype("target", "x12 ");
    EXPECT_EQ(BoxOf("target")->text(), "12");
}

// One Update with typed boxes: the boxes shown, the INI file, the stored values and the
// focus afterwards.
struct UpdateCase {
    // Becomes the suffix of the test name, so it must be unique and hold only characters gtest
    // accepts there, such as letters and digits.
    const char* name;
    TubeValues opened;
    const char* length;
    const char* pass;
    const char* fail;
    bool uncheck;             // "&Count down" clicked off before Update
    std::vector<Box> boxes;   // after the question
    std::string ini;
    TubeValues stored;
    const char* focus;        // "" when the focus is not moved
};

class UpdateCases : public TubeDlgTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateCases, StoresWhatPassesItsChecks) {
    const UpdateCase& c = GetParam();
    Open(c.opened);
    Retype("length", c.length);
    Retype("pass", c.pass);
    Retype("failure", c.fail);
    if (c.uncheck) Click("countDown");
    UpdateYes();
    // The question comes first in every case; the vectors are then compared whole, so the number
    // and order of the boxes count too.
    std::vector<Box> expected{{kAsk, "Update"}};
    expected.insert(expected.end(), c.boxes.begin(), c.boxes.end());
    EXPECT_EQ(boxes, expected);
    EXPECT_EQ(Ini(), c.ini);
    EXPECT_EQ(dlg->Values(), c.stored);
    EXPECT_TRUE(dlg->isVisible()) << "Update leaves the dialog open";
    if (*c.focus) {
        EXPECT_EQ(FocusName(), c.focus);
    }
}

// The length is checked first: 0 or empty stores nothing, not even a fitting pass and fail of 1.
// Otherwise it is stored, and pass and fail are each held against the new length. With 40 and pass
// 41, the length becomes 40, pass stays 10 and fail 3 is stored. Equal is allowed, as pass 30 at
// length 30 shows. When both are over, two boxes appear and the focus ends on the later one,
// failure.
INSTANTIATE_TEST_SUITE_P(
    Tube, UpdateCases,
    ::testing::Values(
        UpdateCase{"AllFit", {51, 10, 3, 380}, "60", "20", "5", false, {}, IniWithLength("60"), {60, 20, 5, 380}, ""},
        UpdateCase{"Length40Pass41", {51, 10, 3, 0}, "40", "41", "3", false, {{kPassOver, "ZorvCons"}},
                   IniWithLength("40"), {40, 10, 3, 0}, "pass"},
        UpdateCase{"FailOver", {51, 10, 3, 0}, "30", "30", "31", false, {{kFailOver, "ZorvCons"}},
                   IniWithLength("30"), {30, 30, 3, 0}, "failure"},
        UpdateCase{"BothOver", {51, 10, 3, 0}, "5", "6", "7", false,
                   {{kPassOver, "ZorvCons"}, {kFailOver, "ZorvCons"}}, IniWithLength("5"), {5, 10, 3, 0}, "failure"},
        UpdateCase{"LengthZero", {51, 10, 3, 380}, "0", "1", "1", false, {{kZeroLength, "ZorvCons"}}, kIni,
                   {51, 10, 3, 380}, "length"},
        UpdateCase{"LengthEmpty", {51, 10, 3, 380}, "", "1", "1", false, {{kZeroLength, "ZorvCons"}}, kIni,
                   {51, 10, 3, 380}, "length"},
        UpdateCase{"CountDownUnchecked", {51, 10, 3, 380}, "51", "10", "3", true, {}, kIni, {51, 10, 3, 0}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TubeDlgTest, UpdateAnsweredNoStoresNothing) {
    Open({51, 10, 3, 380});
    Retype("length", "60");
    Retype("target", "7");
    answers.push_back(ui::Answer::No);
    Click("update");
    EXPECT_EQ(boxes, (std::vector<Box>{{kAsk, "Update"}}));
    EXPECT_EQ(Ini(), kIni);
    EXPECT_EQ(dlg->Values(), (TubeValues{51, 10, 3, 380}));
}

// Return in the length box must lead to the same question and the same storing as a click on
// Update.
TEST_F(TubeDlgTest, EnterInABoxAsksToUpdate) {
    Open({51, 10, 3, 0});
    Retype("length", "45");
    answers.push_back(ui::Answer::Yes);
    QTest::keyClick(BoxOf("length"), Qt::Key_Return);
    EXPECT_EQ(boxes, (std::vector<Box>{{kAsk, "Update"}}));
    EXPECT_EQ(Ini(), IniWithLength("45"));
    EXPECT_EQ(dlg->Values().length, 45);
}

TEST_F(TubeDlgTest, TheTypedTargetIsStoredByUpdate) {
    Open({51, 10, 3, 0});
    Click("countDown");
    EXPECT_TRUE(BoxOf("target")->isEnabled());
    // Checking the box brings up the stored target, here still 0, ready to be typed over.
    EXPECT_EQ(BoxOf("target")->text(), "0");
    Retype("target", "250");
    UpdateYes();
    EXPECT_EQ(dlg->Values().target, 250);
    // Unchecked and checked again: the stored target went to 0 and the box shows it.
    Click("countDown");
    Click("countDown");
    EXPECT_EQ(BoxOf("target")->text(), "0");
}

// Unchecking count down takes effect at once, without Update, so the target falls from 380 to 0.
// The typed 70, 1, 2 and 9 are dropped in both cases, and Close asks nothing.
TEST_F(TubeDlgTest, CloseWithoutUpdateReturnsTheOpenedValuesButAnUncheckedTarget) {
    struct Case {
        bool uncheck;
        TubeValues expected;
    };
    for (const Case& c : {Case{false, {51, 10, 3, 380}}, Case{true, {51, 10, 3, 0}}}) {
        Open({51, 10, 3, 380});
        Retype("length", "70");
        Retype("pass", "1");
        Retype("failure", "2");
        Retype("target", "9");
        if (c.uncheck) Click("countDown");
        Click("close");
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->Values(), c.expected) << c.uncheck;
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Ini(), kIni);
}

// Update stored length 40 but refused pass 41, so pass is still 10; the 99 typed afterwards is
// lost on Close.
TEST_F(TubeDlgTest, CloseKeepsWhatAnEarlierUpdateStored) {
    Open({51, 10, 3, 0});
    Retype("length", "40");
    Retype("pass", "41");
    UpdateYes();
    Retype("length", "99");  // typed but never updated
    Click("close");
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->Values(), (TubeValues{40, 10, 3, 0}));
    EXPECT_EQ(Ini(), IniWithLength("40"));
}

// A picture of the dialog for the documentation, into ZORV_SCREENSHOT_DIR when it is set.
TEST_F(TubeDlgTest, ALengthThatCannotBeSavedIsToldAndUsedUntilTheProgramCloses) {
    // This replaces the whole file mode, leaving only the owner's read bit. The test needs an
    // ordinary user, since a file mode does not stop root from writing.
    std::filesystem::permissions(iniPath, std::filesystem::perms::owner_read);  // read-only
    Open({51, 10, 3, 0});
    Retype("length", "40");
    UpdateYes();
    const std::vector<Box> expected{
        {kAsk, "Update"},
        {"Not saved in " + iniPath + ":\n\n    [CONFIGURATION] TUBE LENGTH (Permission denied)\n\n"
         "The new values are used until the program is closed;\nsave them again when the file can be written."
         "         \n\n",
         "SAVE ERROR"}};
    EXPECT_EQ(boxes, expected);
    std::filesystem::permissions(iniPath, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(Ini(), kIni);
    // The length in use and the saved one differ now: the dialog returns 40 while the file still
    // says 51.
    EXPECT_EQ(dlg->Values().length, 40);
}

TEST_F(TubeDlgTest, Screenshot) {
    const char* d = std::getenv("ZORV_SCREENSHOT_DIR");
    // An empty variable counts as unset.
    if (!d || !*d) GTEST_SKIP() << "ZORV_SCREENSHOT_DIR not set";
    const QFont normal = QApplication::font();
    QFont large = normal;
    large.setPointSizeF(normal.pointSizeF() * 1.6);
    for (auto [font, name] : {std::pair{normal, "tube-dialog.png"}, std::pair{large, "tube-dialog-large-font.png"}}) {
        // Set before Open so that the dialog is built and laid out with this font.
        QApplication::setFont(font);
        Open({51, 38, 9, 380});
        // Lets pending layout and paint events run before the picture is taken.
        QApplication::processEvents();
        const QPixmap shot = dlg->grab();
        ASSERT_FALSE(shot.isNull());
        // The image format follows from the .png ending; the folder must exist already, as save
        // does not create it.
        ASSERT_TRUE(shot.save(QString::fromStdString((std::filesystem::path(d) / name).string())));
    }
    // The font belongs to the whole application, so it is put back for the tests that follow in
    // this process.
    QApplication::setFont(normal);
}

}  // namespace
