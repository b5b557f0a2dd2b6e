// The setup sheet "General options" on real widgets, driven by clicks and key presses,
// with the INI file compared byte for byte after each Save.
#include <QAccessible>
#include <QLabel>
#include <QPixmap>
#include <cstdlib>
#include <sstream>

#include "../SmallTmpfs.h"
#include "SheetFixture.h"
#include "TestDatabase.h"
#include "WidgetSupport.h"
#include "common/DailyLog.h"
#include "records/Query.h"
#include "records/Statements.h"
#include "settings/Keys.h"

using namespace sheet_test;

namespace {

// A file as a handler in service has it: CR LF, comments and keys of other owners.
const std::string kFile =
    "; handler 7\r\n"
    "[CONFIGURATION]\r\n"
    "INTERFACE=512\r\n"
    "PORT=2\r\n"
    "TUBE LENGTH=40\r\n"
    "HANDLER=Line 7\r\n"
    "\r\n"
    "[REMOTELIB]\r\n"
    "TOGETHER=0\r\n"
    "PORT=telnet\r\n"
    "ADDRESS=localhost\r\n"
    "\r\n"
    "[MISC]\r\n"
    "FileExt=hex\r\n";

// Only the first match is replaced. kFile has a PORT key in two sections, so callers pass "PORT=2"
// with its line end to hit the one in [CONFIGURATION]. A missing text fails the test but returns
// the string unchanged, so the comparison that follows still runs.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

}  // namespace

// --- The tab host -----------------------------------------------------------------------

TEST_F(SheetTest, AWorkerSeesTheSingleTabGeneral) {
    Open(false);
    EXPECT_EQ(sheet->windowTitle(), "General options");
    EXPECT_EQ(TabTexts(), QStringList({"General"}));
    EXPECT_EQ(sheet->Tabs()->iconSize(), QSize(16, 16));
    EXPECT_FALSE(sheet->Tabs()->tabIcon(0).isNull());
}

// The sheet gets a third and second tab only with allPages set, and the member page works on the
// query passed to Open. Tab texts are compared whole, so the trailing spaces in "Times " and
// "Member " count, for ShowTab too.
TEST_F(SheetTest, LevelOneGetsGeneralTimesAndMemberAndTheTabsSwitchPages) {
    records::test::TestDatabase db(records::test::Engine::SQLite);
    ASSERT_TRUE(db.Ready()) << db.SkipReason();
    // The daily log is sent to the database's folder for the length of the test and put back to
    // the current folder at the end.
    dailylog::SetBaseFolder(db.Folder());
    records::CQuery q;
    ASSERT_EQ(q.Connect(db.ConnectionString()), 1);
    Open(true, &q);
    ASSERT_EQ(TabTexts(), QStringList({"General", "Times ", "Member "}));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(sheet->Tabs()->tabIcon(i).isNull()) << i;
    // A widget on a page that is not the current one reports itself as not visible, which is how
    // the test tells the pages apart.
    EXPECT_TRUE(Control<QWidget>("cylinderWork")->isHidden() || !Control<QWidget>("cylinderWork")->isVisible());
    ShowTab("Times ");
    EXPECT_EQ(sheet->Tabs()->currentIndex(), 1);
    EXPECT_TRUE(Control<QWidget>("cylinderWork")->isVisible());
    EXPECT_FALSE(Control<QWidget>("handler")->isVisible());
    ShowTab("Member ");
    EXPECT_TRUE(Control<QWidget>("memberList")->isVisible());
    // The sheet was given a pointer to q, a local that is gone before TearDown runs, so the sheet
    // has to be destroyed here.
    sheet.reset();
    dailylog::SetBaseFolder(".");
}

// The member page as the sheet shows it, third of its tabs: its columns hold the level
// "Admin.", the names and the headings whole.
TEST_F(SheetTest, TheMemberPagesColumnsShowTheirTextsWhole) {
    records::test::TestDatabase db(records::test::Engine::SQLite);
    ASSERT_TRUE(db.Ready()) << db.SkipReason();
    dailylog::SetBaseFolder(db.Folder());
    records::CQuery q;
    ASSERT_EQ(q.Connect(db.ConnectionString()), 1);
    // Both members go in before the sheet opens, since nothing later in the test makes the page
    // read the table again. Their levels 1 and 0 give the level column two different texts.
    ASSERT_TRUE(records::InsertMember(q, records::MemberRow{"demo", std::string("x"), "Demo Operator", "0001", 1}));
    ASSERT_TRUE(records::InsertMember(q, records::MemberRow{"lee", std::string("y"), "Lee Min-ho", "0007", 0}));
    Open(true, &q);
    ShowTab("Member ");
    // Showing the tab queues layout and resize events, and handling one may queue more, so several
    // rounds run before the columns are measured.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    auto* list = Control<QTableView>("memberList");
    // Comparing the joined list with an empty string makes a failure print the texts that are cut
    // off.
    EXPECT_EQ(records::test::CutCells(list).join("; ").toStdString(), "");
    // The columns reach the list's right edge (past it, with a sideways scroll bar, only
    // when the sheet is too narrow for the texts).
    EXPECT_GE(records::test::ColumnsWidth(list), list->viewport()->width());
    // As in the tab test above, the sheet must go before the local query does.
    sheet.reset();
    dailylog::SetBaseFolder(".");
}

// Edits on both pages stay in the widgets until a Save. Close still ends the dialog as Accepted,
// so the result code does not tell whether anything was saved.
TEST_F(SheetTest, CloseWithoutSaveChangesNothing) {
    ini.Write(kFile);
    Open(true);
    Click("remoteControl");
    Click("option1000");
    Retype(Control<QLineEdit>("handler"), "Other");
    ShowTab("Times ");
    Retype(Control<QLineEdit>("cylinderWork"), "999");
    // Read from the file after the edits and before Close, this is the reference for the fixture's
    // running settings, which the sheet could have altered.
    const settings::RunningSettings before = settings::LoadRunningSettings();
    Click("close");
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(ini.Read(), kFile);
    // No box at all means Close does not ask about the unsaved edits either.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(running.port, before.port);
    EXPECT_EQ(running.options, before.options);
    EXPECT_EQ(running.timings.CylinderWork, before.timings.CylinderWork);
}

// --- The General page -------------------------------------------------------------------

TEST_F(SheetTest, NoSerialPortFoundGivesCom1ToCom4WithTheirPaths) {
    // Type 0 rules the first entry out although it has a device link, and the second has no link,
    // so the list falls back to its four fixed names.
    AddTty("ttyS0", true, 0);  // a slot without a UART
    AddTty("tty1", false);
    Open(false);
    QComboBox* c = Control<QComboBox>("serialPort");
    ASSERT_EQ(c->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c->itemText(i), QString("COM%1").arg(i + 1));
        EXPECT_EQ(c->itemData(i, Qt::ToolTipRole).toString(), QString("/dev/ttyS%1").arg(i));
    }
}

TEST_F(SheetTest, PresentPortsAreListedByTheDevicePatternWithThePathAsToolTip) {
    // The device pattern comes from the [SERIAL] section, so ttyS0 is left out here although it
    // has a link and a non-zero type.
    ini.Write("[CONFIGURATION]\r\nPORT=2\r\n[SERIAL]\r\nDevice=/dev/ttyUSB%d\r\n");
    AddTty("ttyUSB1", true);
    AddTty("ttyUSB0", true);
    AddTty("ttyS0", true, 4);
    Open(false);
    QComboBox* c = Control<QComboBox>("serialPort");
    ASSERT_EQ(c->count(), 2);
    EXPECT_EQ(c->itemText(0), "COM1");
    // PORT=2 picks COM2, which is number 1 in the pattern and so /dev/ttyUSB1. The tool tip of the
    // closed list follows the selection.
    EXPECT_EQ(c->currentText(), "COM2");  // the running port
    EXPECT_EQ(c->toolTip(), "/dev/ttyUSB1");
    PickPort("COM1");
    EXPECT_EQ(c->toolTip(), "/dev/ttyUSB0");
}

TEST_F(SheetTest, OpeningShowsTheRunningSettingsAndTheKeys) {
    // The word is stored in decimal: the four bits add up to 0x111200, written as 1118720. Of
    // these, 0x1000, 0x10000 and 0x100000 must show as checked boxes, while 0x200 is not among the
    // boxes checked below.
    ini.Write(Replace(kFile, "INTERFACE=512", "INTERFACE=" + std::to_string(0x200 | 0x1000 | 0x100000 | 0x10000)));
    action = 9;  // out of range: Program
    Open(false);
    EXPECT_TRUE(Checked("serial"));
    EXPECT_EQ(Control<QComboBox>("serialPort")->currentText(), "COM2");
    EXPECT_TRUE(Checked("program"));
    // The sheet corrects the caller's variable itself on opening, not just the button it shows.
    EXPECT_EQ(action, 6);
    EXPECT_EQ(Control<QLineEdit>("remotePort")->text(), "telnet");
    EXPECT_EQ(Control<QLineEdit>("address")->text(), "localhost");
    EXPECT_EQ(Control<QLineEdit>("handler")->text(), "Line 7");
    const std::vector<std::pair<const char*, bool>> options = {
        {"option400", false}, {"option800", false},   {"option1000", true}, {"option2000", false},
        {"option4000", false}, {"option8000", false}, {"option10000", true}, {"option20000", false},
        {"option40000", false}, {"option80000", false}, {"option100000", true}};
    for (auto [name, on] : options) EXPECT_EQ(Checked(name), on) << name;
    EXPECT_EQ(Control<QCheckBox>("option400")->text(), "Alarm queuess.");
    // Qt takes a single ampersand in a button text as a shortcut mark, so the doubled one is shown
    // as one "&".
    EXPECT_EQ(Control<QCheckBox>("remoteSerial")->text(), "Remote && Serial");
}

// With TOGETHER=0 the port decides the mode on opening: 2 opens in Serial, and the 0 saved here
// opens in remote control.
TEST_F(SheetTest, RemoteControlWithoutRemoteAndSerialWritesTogether0AndPort0AndReopensSo) {
    ini.Write(kFile);
    Open(false);
    ASSERT_TRUE(Checked("serial"));
    Click("remoteControl");
    Retype(Control<QLineEdit>("address"), "10.0.0.7");
    Click("generalSave");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Save this environments?         \n\n");
    EXPECT_EQ(boxes[0].caption, "Save");
    // The line end in the search text keeps the replacement to the serial port's key; the
    // PORT=telnet of [REMOTELIB] stays as it was.
    std::string expected = Replace(kFile, "PORT=2\r\n", "PORT=0\r\n");
    expected = Replace(expected, "ADDRESS=localhost", "ADDRESS=10.0.0.7");
    EXPECT_EQ(ini.Read(), expected);  // INTERFACE untouched: the options did not change
    EXPECT_EQ(running.port, 0);
    EXPECT_EQ(running.together, 0);
    // Reopen does not read the file again, so this checks the running settings that the Save left
    // behind.
    Reopen();
    EXPECT_TRUE(Checked("remoteControl"));
    EXPECT_FALSE(Checked("remoteSerial"));
    // Without Remote && Serial no serial port is used in this mode, so its list is disabled and
    // Verify is free.
    EXPECT_FALSE(Enabled("serialPort"));
    EXPECT_TRUE(Enabled("verify"));
}

TEST_F(SheetTest, SerialWithCom3WritesPort3AndNoRemoteKeysAndTogether1ReopensInRemoteControl) {
    // PORT=0 with TOGETHER=1 opens in remote control with Remote && Serial checked, the starting
    // point for the change to Serial.
    ini.Write(Replace(Replace(kFile, "TOGETHER=0", "TOGETHER=1"), "PORT=2\r\n", "PORT=0\r\n"));
    const std::string before = ini.Read();
    Open(false);
    ASSERT_TRUE(Checked("remoteControl"));
    ASSERT_TRUE(Checked("remoteSerial"));
    Click("serial");
    PickPort("COM3");
    Retype(Control<QLineEdit>("handler"), "Line 8");
    Click("generalSave");
    // A Save in Serial mode writes the port and the handler but leaves the [REMOTELIB] keys alone,
    // so TOGETHER stays 1 in the file and in the running settings.
    std::string expected = Replace(before, "PORT=0\r\n", "PORT=3\r\n");
    expected = Replace(expected, "HANDLER=Line 7", "HANDLER=Line 8");
    EXPECT_EQ(ini.Read(), expected);
    EXPECT_EQ(running.port, 3);
    EXPECT_EQ(running.together, 1);
    Reopen();
    // TOGETHER=1 outweighs the port on opening: port 3 alone would mean Serial, but the sheet
    // comes up in remote control with both in use.
    EXPECT_TRUE(Checked("remoteControl"));
    EXPECT_TRUE(Checked("remoteSerial"));
    EXPECT_EQ(Control<QComboBox>("serialPort")->currentText(), "COM3");
}

// Remote && Serial is the one remote control mode that saves a real port number; without it the
// port is saved as 0.
TEST_F(SheetTest, RemoteAndSerialWritesTheChosenPortAndTogether1) {
    ini.Write(kFile);
    Open(false);
    PickPort("COM4");  // chosen in Serial mode, kept when the mode changes
    Click("remoteControl");
    Click("remoteSerial");
    Click("generalSave");
    EXPECT_EQ(ini.Read(), Replace(Replace(kFile, "PORT=2\r\n", "PORT=4\r\n"), "TOGETHER=0", "TOGETHER=1"));
    EXPECT_EQ(running.port, 4);
    EXPECT_EQ(running.together, 1);
}

// The clicks are made in order on a sheet that has opened in remote control, so an empty list
// tests that mode as it opens.
struct ActionCase {
    const char* what;
    std::vector<const char*> clicks;
    bool free;  // Verify and Erase can be chosen
};

// SheetTest is a plain fixture, so the parameter interface is added beside it to run the same
// bench once for each case.
class ActionButtons : public SheetTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ActionButtons, OnlyProgramInSerialModeAndWithRemoteAndSerial) {
    // Port 0 with TOGETHER=0 is needed to open in remote control. In Serial mode the sheet would
    // turn the action into Program before the first check.
    ini.Write(Replace(kFile, "PORT=2\r\n", "PORT=0\r\n"));
    // The actions are numbers: 5 is Verify, 6 is Program and 7 is Erase.
    action = 5;
    Open(false);
    ASSERT_TRUE(Checked("verify"));
    for (const char* c : GetParam().clicks) Click(c);
    EXPECT_EQ(Enabled("verify"), GetParam().free);
    EXPECT_EQ(Enabled("erase"), GetParam().free);
    EXPECT_TRUE(Enabled("program"));
    // Verify was checked at the start, so when it becomes disabled the choice has to move to
    // Program; otherwise a disabled button would stay selected.
    if (!GetParam().free) {
        EXPECT_TRUE(Checked("program"));
    }
    Click("erase");  // refused when disabled
    Click("generalSave");
    // A click on a disabled button has no effect, so the saved action is 7 where Erase was free
    // and 6 where the sheet had fallen back to Program.
    EXPECT_EQ(action, GetParam().free ? 7 : 6);
}

// The case with two clicks on remoteSerial checks and unchecks it, which must free Verify and
// Erase again.
INSTANTIATE_TEST_SUITE_P(Cases, ActionButtons,
                         ::testing::Values(ActionCase{"remote control", {}, true},
                                           ActionCase{"serial", {"serial"}, false},
                                           ActionCase{"remote and serial", {"remoteSerial"}, false},
                                           ActionCase{"remote and serial unchecked again",
                                                      {"remoteSerial", "remoteSerial"}, true},
                                           ActionCase{"serial, then remote control", {"serial", "remoteControl"}, true}));

TEST_F(SheetTest, SerialModeOpensWithOnlyProgram) {
    ini.Write(kFile);
    // Erase is a valid number but not allowed in Serial mode, which PORT=2 selects, so the sheet
    // opens on Program instead.
    action = 7;
    Open(false);
    EXPECT_TRUE(Checked("program"));
    EXPECT_FALSE(Enabled("verify"));
    EXPECT_FALSE(Enabled("remotePort"));
    EXPECT_FALSE(Enabled("remoteSerial"));
    EXPECT_TRUE(Enabled("serialPort"));
}

// The boxes change single bits of the word. The file starts with 512, which is 0x200, and that bit
// must survive: 0x200, 0x1000 and 0x100000 together give 0x101200.
TEST_F(SheetTest, OptionBoxesWriteTheWordOnlyWhenChangedKeepingTheOtherBits) {
    ini.Write(kFile);
    Open(false);
    Click("option1000");
    Click("option100000");
    Click("generalSave");
    EXPECT_EQ(running.options, 0x200u | 0x1000u | 0x100000u);
    EXPECT_EQ(ini.Read(), Replace(kFile, "INTERFACE=512", "INTERFACE=" + std::to_string(0x101200)));
}

// The fast hand-off box sits with the operation options and keeps its bit in the word:
// shown from it, saved into it, cleared from it.
TEST_F(SheetTest, FastHandOffBoxShowsSavesAndClearsItsBit) {
    // 0x200200 sets the hand-off bit beside 0x200, so clearing the box must bring back exactly the
    // 512 of kFile.
    ini.Write(Replace(kFile, "INTERFACE=512", "INTERFACE=" + std::to_string(0x200 | 0x200000)));
    Open(false);
    EXPECT_EQ(Control<QCheckBox>("option200000")->text(), "Fast hand-off");
    EXPECT_TRUE(Checked("option200000"));
    Click("option200000");
    Click("generalSave");
    EXPECT_EQ(running.options, 0x200u);
    EXPECT_EQ(ini.Read(), kFile);

    // The second Save on the same sheet returns to the word it opened with. A change must
    // therefore be judged against the last saved word, since a comparison with the opening word
    // would find nothing to write.
    Click("option200000");
    Click("generalSave");
    EXPECT_EQ(running.options, 0x200u | 0x200000u);
    EXPECT_EQ(ini.Read(), Replace(kFile, "INTERFACE=512", "INTERFACE=" + std::to_string(0x200200)));
}

TEST_F(SheetTest, NoPortSelectedSavesTheOptionsAndWarns) {
    ini.Write(kFile);
    Open(false);
    Click("option800");
    // The keyboard cannot leave the list without a selection, so the index is set directly.
    Control<QComboBox>("serialPort")->setCurrentIndex(-1);
    Retype(Control<QLineEdit>("handler"), "Other");
    Click("generalSave");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Please select the port!         \n\n");
    EXPECT_EQ(boxes[1].caption, "ZorvCons");
    // The options are written before the port is checked: 0x200 plus 0x800 is 0xA00, or 2560. The
    // missing port then stops the Save, so the new handler name does not reach the file.
    EXPECT_EQ(ini.Read(), Replace(kFile, "INTERFACE=512", "INTERFACE=2560"));
    EXPECT_EQ(running.options, 0xA00u);
}

TEST_F(SheetTest, APortNumbered10OrAboveSavesOnlyTheOptionsWithoutAMessage) {
    ini.Write(kFile);
    // ttyS1 keeps the running port, COM2, in the list, and ttyS9 becomes COM10, the first number
    // that is not saved.
    AddTty("ttyS1", true, 4);
    AddTty("ttyS9", true, 4);
    Open(false);
    Click("option800");
    PickPort("COM10");
    Retype(Control<QLineEdit>("handler"), "Other");
    Click("generalSave");
    EXPECT_EQ(boxes.size(), 1u);  // the question only
    // As with no port selected, the Save ends after the options: the port stays 2 and the handler
    // name is not written.
    EXPECT_EQ(ini.Read(), Replace(kFile, "INTERFACE=512", "INTERFACE=2560"));
    EXPECT_EQ(running.port, 2);
}

TEST_F(SheetTest, NoToSaveWritesNothing) {
    ini.Write(kFile);
    Open(false);
    Click("option800");
    Click("remoteControl");
    // One scripted answer is enough for the single question. Once the script is empty the fixture
    // answers Yes, so without this line the Save would go through.
    answers = {::ui::Answer::No};
    Click("generalSave");
    EXPECT_EQ(ini.Read(), kFile);
    EXPECT_EQ(running.options, 0x200u);
    EXPECT_EQ(running.port, 2);
}

// With no file the boxes hold default values, and a Save writes the remote keys and the handler.
// INTERFACE and the serial PORT are absent because neither value changed.
TEST_F(SheetTest, SaveCreatesTheFileWhenThereIsNone) {
    Open(false);  // remote control, port 0
    Click("generalSave");
    EXPECT_EQ(ini.Read(),
              "[REMOTELIB]\r\nPORT=telnet\r\nADDRESS=localhost\r\nTOGETHER=0\r\n"
              "[CONFIGURATION]\r\nHANDLER=Kolvar7100\r\n");
}

// --- The Times page ---------------------------------------------------------------------

const std::string kTimes =
    "[TIMES]\r\n"
    "Buzzer=2\r\nBlower=4\r\nRepeat=1\r\nCylinderWork=310\r\nSliderWork=320\r\nBlowerWork=210\r\n"
    "ZifferOpen=220\r\nZifferClose=330\r\nInputWait=2500\r\nSliderWait=700\r\nTransferWait=1100\r\n"
    "PGM timeout=30\r\nProgramDefect=6\r\nProgramSimulate=8\r\nMarkerWork=0\r\nDryerWork=1500\r\n"
    "[MISC]\r\nFileExt=bin\r\n";

// ProgramSimulate is kept in quarter seconds, so the 8 in the file is shown as 2. The other
// fifteen numbers are shown as they are stored.
TEST_F(SheetTest, TimesPageShowsTheRunningRecordWithSimulateInSeconds) {
    ini.Write(kTimes);
    Open(true);
    const std::vector<std::pair<const char*, const char*>> shown = {
        {"buzzer", "2"},        {"blower", "4"},         {"repeat", "1"},         {"cylinderWork", "310"},
        {"sliderWork", "320"},  {"blowerWork", "210"},   {"zifOpen", "220"},      {"zifClose", "330"},
        {"inputWait", "2500"},  {"sliderWait", "700"},   {"transferWait", "1100"}, {"pgmTimeout", "30"},
        {"programDefect", "6"}, {"programSimulate", "2"}, {"markerWork", "0"},     {"dryerWork", "1500"}};
    for (auto [name, text] : shown) EXPECT_EQ(Control<QLineEdit>(name)->text(), text) << name;
}

// A screen reader finds each box by the label beside it, not by the frame around it; the
// General page's boxes likewise.
TEST_F(SheetTest, EveryBoxIsNamedAfterItsLabel) {
    Open(true);
    const std::vector<std::pair<const char*, const char*>> names = {
        {"buzzer", "Buzzer"},           {"blower", "Blower"},           {"repeat", "Repeat"},
        {"cylinderWork", "Cylinder work"}, {"sliderWork", "Slider work"}, {"blowerWork", "Blower work"},
        {"zifOpen", "ZIF open"},        {"zifClose", "ZIF close"},      {"inputWait", "Input wait"},
        {"sliderWait", "Slider wait"},  {"transferWait", "Transfer wait"}, {"pgmTimeout", "Timeout"},
        {"programDefect", "Defect"},    {"programSimulate", "Simulate"}, {"markerWork", "Marker work"},
        {"dryerWork", "Dryer work"},    {"remotePort", "Port"},         {"address", "Addr"},
        {"handler", "Handler"}};
    // The accessible name is what a screen reader would speak, so the test asks Qt's accessibility
    // interface instead of looking for label widgets.
    for (auto [object, name] : names) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Control<QWidget>(object));
        ASSERT_NE(a, nullptr) << object;
        EXPECT_EQ(a->text(QAccessible::Name), name) << object;
    }
    // The unit beside the box is given as its description, which keeps the name down to "Timeout".
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Control<QWidget>("pgmTimeout"))->text(QAccessible::Description),
              "sec");
    // The serial port list is named on Linux by its label relation (its name is the port shown).
    const auto labels =
        QAccessible::queryAccessibleInterface(Control<QWidget>("serialPort"))->relations(QAccessible::Label);
    // Taking the first element of an empty list is not allowed, so a missing relation has to end
    // the test here.
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first().first->text(QAccessible::Name), "Port");
}

TEST_F(SheetTest, TimesBoxesTakeDigitsOnlyUpToSix) {
    Open(true);
    ShowTab("Times ");
    QLineEdit* box = Control<QLineEdit>("inputWait");
    // The keys arrive one at a time. The letter, the dash, the space and the dot are refused,
    // which leaves 12345678, and the box stops at the sixth digit.
    Retype(box, "12a-3 4567.8");
    EXPECT_EQ(box->text(), "123456");
}

// Default only changes the texts in the boxes. The file and the running record keep their values,
// here 310 for the cylinder, until a Save, and no question is asked.
TEST_F(SheetTest, DefaultFillsTheBoxesAndSavesNothing) {
    ini.Write(kTimes);
    Open(true);
    ShowTab("Times ");
    Click("default");
    const std::vector<std::pair<const char*, const char*>> defaults = {
        {"buzzer", "3"},        {"blower", "5"},          {"repeat", "3"},          {"cylinderWork", "300"},
        {"sliderWork", "300"},  {"blowerWork", "200"},    {"zifOpen", "200"},       {"zifClose", "300"},
        {"inputWait", "3000"},  {"sliderWait", "600"},    {"transferWait", "1000"}, {"pgmTimeout", "20"},
        {"programDefect", "5"}, {"programSimulate", "1"}, {"markerWork", "500"},    {"dryerWork", "2000"}};
    for (auto [name, text] : defaults) EXPECT_EQ(Control<QLineEdit>(name)->text(), text) << name;
    EXPECT_EQ(ini.Read(), kTimes);
    EXPECT_EQ(running.timings.CylinderWork, 310);
    EXPECT_TRUE(boxes.empty());
}

// The file gets what was typed, while the running record replaces numbers below 1 with defaults,
// so the two may differ after one Save. An empty box counts as 0: Buzzer is written as 0 and runs
// with 3.
TEST_F(SheetTest, TimesSaveWritesTheTypedNumbersAndTheRecordTakesDefaultsBelowOne) {
    ini.Write(kTimes);
    Open(true);
    ShowTab("Times ");
    Retype(Control<QLineEdit>("programSimulate"), "3");
    Retype(Control<QLineEdit>("cylinderWork"), "0");
    Retype(Control<QLineEdit>("buzzer"), "");
    Retype(Control<QLineEdit>("dryerWork"), "123456");
    Click("timesSave");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Save this environments?         \n\n");
    // Three seconds are stored as 3 times 4, that is 12.
    std::string expected = Replace(kTimes, "ProgramSimulate=8", "ProgramSimulate=12");
    expected = Replace(expected, "CylinderWork=310", "CylinderWork=0");
    expected = Replace(expected, "Buzzer=2", "Buzzer=0");
    expected = Replace(expected, "DryerWork=1500", "DryerWork=123456");
    EXPECT_EQ(ini.Read(), expected);
    EXPECT_EQ(running.timings.ProgramSimulate, 12);
    EXPECT_EQ(running.timings.CylinderWork, 300);
    EXPECT_EQ(running.timings.Buzzer, 3);
    EXPECT_EQ(running.timings.MarkerWork, 500);  // 0 shown and saved: below 1
    EXPECT_EQ(running.timings.DryerWork, 123456);
    EXPECT_EQ(running.timings.InputWait, 2500);
}

TEST_F(SheetTest, Simulate2Writes8AndShows2Again) {
    Open(true);
    ShowTab("Times ");
    Retype(Control<QLineEdit>("programSimulate"), "2");
    Click("timesSave");
    EXPECT_EQ(settings::IniFile(ini.path).GetString("TIMES", "ProgramSimulate", "", 16), "8");
    EXPECT_EQ(running.timings.ProgramSimulate, 8);
    // Reopen would show the record still in memory; Open loads it from the file, so the 8 written
    // above has to come back as 2.
    Open(true);  // from the file, as the next start reads it
    EXPECT_EQ(Control<QLineEdit>("programSimulate")->text(), "2");
}

// A 0 is kept in the file as typed, and the default is put in each time the record is made: once
// at the Save and again when the file is loaded.
TEST_F(SheetTest, CylinderWork0RunsWith300Writes0AndTheNextStartReads300) {
    Open(true);
    ShowTab("Times ");
    Retype(Control<QLineEdit>("cylinderWork"), "0");
    Click("timesSave");
    EXPECT_EQ(running.timings.CylinderWork, 300);
    EXPECT_EQ(settings::IniFile(ini.path).GetString("TIMES", "CylinderWork", "", 16), "0");
    EXPECT_EQ(settings::LoadRunningSettings().timings.CylinderWork, 300);
    // The sixteen keys in their order, nothing else; with no file the counts loaded as 0.
    EXPECT_EQ(ini.Read(),
              "[TIMES]\r\nBuzzer=0\r\nBlower=0\r\nRepeat=0\r\nCylinderWork=0\r\nSliderWork=300\r\n"
              "BlowerWork=200\r\nZifferOpen=200\r\nZifferClose=300\r\nInputWait=3000\r\nSliderWait=600\r\n"
              "TransferWait=1000\r\nPGM timeout=20\r\nProgramDefect=0\r\nProgramSimulate=0\r\nMarkerWork=0\r\n"
              "DryerWork=0\r\n");
}

// --- A Save that cannot write the file -------------------------------------------------

namespace {

// How the INI file cannot be written, and the reason the box gives.
struct UnwritableCase {
    // The name also becomes part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    bool fullDisk;  // on a full disk; otherwise the file is read-only
    // This is the system's own wording for the failed write, and the box is compared with it
    // literally.
    const char* reason;
};
// Without this GoogleTest would print a failing case as raw bytes.
std::ostream& operator<<(std::ostream& os, const UnwritableCase& c) { return os << c.name; }

}  // namespace

// Runs the same page tests against a file that can be read but not written. Prepare has to come
// before Open, because it sets the profile path and the contents from which Open loads the running
// settings.
class UnwritableIni : public SheetTest, public ::testing::WithParamInterface<UnwritableCase> {
protected:
    // The file with the given bytes, made unwritable in the case's way; false when the
    // case cannot be set up here (no right to mount).
    bool Prepare(const std::string& bytes) {
        if (GetParam().fullDisk) {
            if (!disk.Mounted()) return false;
            path = disk.Dir() + "/ZorvCons.ini";
            // SetUp pointed the settings at the scratch folder, so the path has to be moved to the
            // small disk.
            settings::SetProfilePath(path);
            std::ofstream(path, std::ios::binary) << bytes;
            // The disk is filled only after the file is written, so the old contents are complete
            // and there is no room left for new ones.
            return disk.Fill();
        }
        path = ini.path;
        ini.Write(bytes);
        // Setting the permissions replaces the old ones, so the owner's read right is the only one
        // left and the sheet can still load the file.
        std::filesystem::permissions(path, std::filesystem::perms::owner_read);
        return true;
    }
    // Reads through "path", since in the full disk case the file is not in the scratch folder.
    // Binary mode keeps the CR LF ends for the comparison.
    std::string Read() const {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // The box after the question, listing exactly these keys with the case's reason.
    void ExpectUnsaved(const std::vector<std::string>& keys) {
        // This must hold before boxes[1] is read. It ends only this helper, so the caller goes on
        // to check the file and the running settings.
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, "Save this environments?         \n\n");
        EXPECT_EQ(boxes[1].caption, "SAVE ERROR");
        std::string listed;
        // A line reads like "    [CONFIGURATION] PORT (Permission denied)". The order of the keys
        // matters, since the whole text is compared.
        for (const std::string& k : keys) listed += "    " + k + " (" + GetParam().reason + ")\n";
        EXPECT_EQ(boxes[1].text, "Not saved in " + path + ":\n\n" + listed +
                                     "\nThe new values are used until the program is closed;\n"
                                     "save them again when the file can be written.         \n\n");
    }
    // The disk belongs to the fixture, so it outlives the sheet, which TearDown destroys first.
    SmallTmpfs disk{"64k"};
    std::string path;
};

TEST_P(UnwritableIni, TheTimesPageTellsWhichKeysWereNotSavedAndRunsWithTheNewValues) {
    if (!Prepare(kTimes)) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    Open(true);
    ShowTab("Times ");
    Retype(Control<QLineEdit>("cylinderWork"), "400");
    Click("timesSave");
    std::vector<std::string> keys;
    // The expected keys come from the settings' own table, in its order. All of them are listed
    // although one box was edited, as the page writes every key.
    for (const settings::TimingWord& w : settings::TimingWords())
        keys.push_back(std::string("[TIMES] ") + w.key->key);
    ExpectUnsaved(keys);
    // The failed Save must leave the old bytes whole, neither cut short nor partly replaced, while
    // the record below already runs with 400.
    EXPECT_EQ(Read(), kTimes);
    EXPECT_EQ(running.timings.CylinderWork, 400);
}

TEST_P(UnwritableIni, TheGeneralPageTellsWhichKeysWereNotSaved) {
    if (!Prepare(kFile)) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    Open(false);
    Click("option800");
    Click("remoteControl");  // port 2 becomes 0
    Click("generalSave");
    // INTERFACE and the serial PORT are listed because their values changed; the remote keys and
    // the handler are written in this mode even when they are the same.
    ExpectUnsaved({"[CONFIGURATION] INTERFACE", "[REMOTELIB] PORT", "[REMOTELIB] ADDRESS", "[REMOTELIB] TOGETHER",
                   "[CONFIGURATION] PORT", "[CONFIGURATION] HANDLER"});
    EXPECT_EQ(Read(), kFile);
    // The new values count in memory despite the failure: 0x200 with 0x800 added, and port 0 for
    // remote control.
    EXPECT_EQ(running.options, 0xA00u);
    EXPECT_EQ(running.port, 0);
}

// The last argument names the tests after the cases instead of numbering them.
INSTANTIATE_TEST_SUITE_P(Causes, UnwritableIni,
                         ::testing::Values(UnwritableCase{"FullDisk", true, "No space left on device"},
                                           UnwritableCase{"ReadOnlyFile", false, "Permission denied"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A picture for the documentation ----------------------------------------------------

TEST_F(SheetTest, Screenshots) {
    const char* d = std::getenv("ZORV_SCREENSHOT_DIR");
    // An unset or empty variable skips the test, so ordinary runs write no pictures.
    if (!d || !*d) GTEST_SKIP() << "ZORV_SCREENSHOT_DIR not set";
    ini.Write(kFile + kTimes);
    Open(true);
    // The sheet takes its preferred size, and the pending events are handled so that the picture
    // shows the finished layout.
    sheet->adjustSize();
    QApplication::processEvents();
    // Saving fails if the folder does not exist, as nothing here creates it.
    ASSERT_TRUE(sheet->grab().save(QString("%1/setup-general.png").arg(d)));
    ShowTab("Times ");
    QApplication::processEvents();
    ASSERT_TRUE(sheet->grab().save(QString("%1/setup-times.png").arg(d)));
}
