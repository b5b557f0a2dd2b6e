/*
 * These tests drive the work project dialog through its real controls: the fixture types, clicks
 * and answers the folder browser, and the tests look at the rows, the project log, the INI file
 * and what the console was sent. Most follow one path: data files are written to a scratch folder,
 * Open lists them, and Apply asks for consent, stores the settings and the log, then hands the
 * list to the console in a message. The recording console copies the project while it handles that
 * message, so the checks see the state at that moment. Message boxes answer Ok unless a test
 * queues another answer beforehand.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QHeaderView>
#include <algorithm>
#include <filesystem>

#include "../SmallTmpfs.h"
#include "DialogFixture.h"
#include "settings/Keys.h"

using namespace wpdlg_test;
using programmer::ui::ButtonPicture;

namespace {

// Sixteen times the byte pair A6 A1, then CR LF, 34 bytes in all. The dialog is expected to show
// each pair as one U+2500 line character.
std::string Separator() {
    std::string s;
    for (int i = 0; i < 16; ++i) s += "\xA6\xA1";
    return s + "\r\n";
}

// Works on a copy and sorts by byte value, so "B.HEX" comes before "a.hex" and the caller's order
// stays as it was.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST_F(DialogTest, ListingShowsTheFilesOfTheExtensionWithSizeAndDate) {
    WriteFile("a.hex", std::string(1234, 'a'));
    WriteFile("B.HEX", std::string(123456, 'b'));
    WriteFile("c.hex", "12345");
    WriteFile("d.bin", "x");
    ASSERT_TRUE(QDir().mkpath(folder + "/sub.hex"));  // a folder is no file of the list
    // The dates are set after the files are written, because writing would move the modification
    // time to the present.
    SetDate("a.hex", 2023, 4, 5);
    SetDate("B.HEX", 2021, 12, 31);
    SetDate("c.hex", 2024, 1, 2);

    Open();
    EXPECT_EQ(List()->rowCount(), 0);
    ListWithOpen(folder);

    ASSERT_EQ(browserTitles.size(), 1u);
    EXPECT_EQ(browserTitles[0], "Project folder select");
    EXPECT_EQ(FolderBox()->text(), folder);
    ASSERT_EQ(Sorted(RowNames()), (std::vector<std::string>{"B.HEX", "a.hex", "c.hex"}));
    const std::map<std::string, std::pair<QString, QString>> expected = {
        {"a.hex", {"1,234", "2023/04/05"}}, {"B.HEX", {"123,456", "2021/12/31"}}, {"c.hex", {"5", "2024/01/02"}}};
    // Rows are looked up by name, so these checks do not depend on the listing order. The ASSERT
    // on the names above keeps at() from throwing on an unexpected one.
    for (int r = 0; r < 3; ++r) {
        const std::string name = List()->item(r, 0)->text().toStdString();
        EXPECT_EQ(List()->item(r, 1)->text(), expected.at(name).first) << name;
        EXPECT_EQ(List()->item(r, 2)->text(), expected.at(name).second) << name;
        EXPECT_EQ(List()->item(r, 0)->checkState(), Qt::Unchecked);
        EXPECT_TRUE(List()->item(r, 1)->textAlignment() & Qt::AlignRight);
        // The mask leaves out vertical flags such as AlignVCenter, which may be combined with the
        // horizontal one.
        EXPECT_EQ(List()->item(r, 2)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
    // Listing only reads: a folder without a project log is left without one.
    EXPECT_FALSE(QFileInfo::exists(folder + "/eprj.log"));
    EXPECT_EQ(Log()->toPlainText(), "");
    EXPECT_TRUE(console.logLines.empty());
    EXPECT_EQ(dlg->ApplyPicture(), ButtonPicture::Apply);

    QStringList heads;
    for (int c = 0; c < 3; ++c) heads << List()->horizontalHeaderItem(c)->text();
    EXPECT_EQ(heads, QStringList({"eProject", "Size", "Date"}));
    // Sixteen pixels are set aside and the rest is cut into eighteenths by whole-number division;
    // the last column takes the remainder. With w = 400 an eighteenth is 22, so the columns are
    // 198, 88 and 114, which add up to 400 again.
    const int w = List()->viewport()->width() - 16;
    EXPECT_EQ(List()->columnWidth(0), (w / 18) * 9);
    EXPECT_EQ(List()->columnWidth(1), (w / 18) * 4);
    EXPECT_EQ(List()->columnWidth(2), w - (w / 18) * 13);
}

TEST_F(DialogTest, CancellingTheFolderBrowserChangesNothing) {
    WriteFile("a.hex", "1");
    Open();
    ListWithOpen(folder);
    // The tick is the witness: a fresh listing brings its rows unticked, so a row still ticked
    // after the cancel shows that the list was not rebuilt.
    Tick(0);
    // An empty folder name is how the browser reports that it was cancelled.
    ListWithOpen("");
    EXPECT_EQ(FolderBox()->text(), folder);
    ASSERT_EQ(RowNames(), std::vector<std::string>{"a.hex"});
    EXPECT_EQ(List()->item(0, 0)->checkState(), Qt::Checked);
}

TEST_F(DialogTest, TheExtensionBoxAndTheEprjFormatChooseTheFiles) {
    WriteFile("a.hex", "1");
    WriteFile("d.bin", "2");
    WriteFile("x.eprj", "3");
    Open();
    // Typed in capitals, yet d.bin is listed and FileExtension gives "bin", so the case of the box
    // does not matter.
    Retype(ExtBox(), "BIN");
    ListWithOpen(folder);
    EXPECT_EQ(RowNames(), std::vector<std::string>{"d.bin"});
    EXPECT_EQ(dlg->FileExtension(), "bin");

    // Ticking eprj empties the list; the folder must be listed again.
    Click("eprj");
    EXPECT_EQ(List()->rowCount(), 0);
    EXPECT_EQ(ExtBox()->text(), "eprj");
    EXPECT_FALSE(ExtBox()->isEnabled());
    ListWithOpen(folder);
    EXPECT_EQ(RowNames(), std::vector<std::string>{"x.eprj"});
    EXPECT_EQ(dlg->FileExtension(), "eprj");

    // Unticking must bring back "bin", the extension typed before eprj was ticked, and not the
    // "hex" the dialog was opened with.
    Click("eprj");
    EXPECT_EQ(List()->rowCount(), 0);
    EXPECT_EQ(ExtBox()->text(), "bin");
    EXPECT_TRUE(ExtBox()->isEnabled());
}

TEST_F(DialogTest, TheExtensionBoxTakesEightLettersAndAListingUsesFour) {
    WriteFile("z.abcd", "1");
    WriteFile("z.abcdefgh", "2");
    Open();
    // Digits and the dot are refused key by key, so "h1e2x." leaves "hex"; Backspace must still
    // get through that filter.
    Retype(ExtBox(), "h1e2x.");
    EXPECT_EQ(ExtBox()->text(), "hex");
    QTest::keyClick(ExtBox(), Qt::Key_Backspace);
    EXPECT_EQ(ExtBox()->text(), "he");
    // Ten letters are typed and the box keeps the first eight. The listing then cuts those to
    // "abcd", so z.abcd is found and z.abcdefgh, which matches the whole box text, is not.
    Retype(ExtBox(), "abcdefghij");
    EXPECT_EQ(ExtBox()->text(), "abcdefgh");
    ListWithOpen(folder);
    EXPECT_EQ(RowNames(), std::vector<std::string>{"z.abcd"});
    EXPECT_EQ(dlg->FileExtension(), "abcd");
}

TEST_F(DialogTest, OpeningListsTheRememberedFolder) {
    WriteFile("a.hex", "1");
    WriteFile("p.eprj", "1");
    // The key has to be in the INI file before Open, since the dialog lists the remembered folder
    // without any click.
    settings::keys::WorkProjectFolder.Write(folder.toStdString());
    Open("hex", 40);
    EXPECT_EQ(RowNames(), std::vector<std::string>{"a.hex"});
    EXPECT_EQ(TubeBox()->text(), "40");
    EXPECT_TRUE(Control<QCheckBox>("repeat")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("filter")->isChecked());
    EXPECT_FALSE(Eprj()->isChecked());

    // In the console's work-project mode the dialog opens on the eprj files.
    Open("eprj");
    EXPECT_TRUE(Eprj()->isChecked());
    EXPECT_FALSE(ExtBox()->isEnabled());
    EXPECT_EQ(RowNames(), std::vector<std::string>{"p.eprj"});
}

TEST_F(DialogTest, ARememberedFolderThatIsGoneIsNotListed) {
    const QString gone = folder + "/gone";
    settings::keys::WorkProjectFolder.Write(gone.toStdString());
    Open();
    EXPECT_EQ(FolderBox()->text(), "");
    EXPECT_EQ(List()->rowCount(), 0);
    // Looking for the remembered folder must not create it either.
    EXPECT_FALSE(QFileInfo::exists(gone));
}

TEST_F(DialogTest, TheProjectLogIsWrittenBackByteForByte) {
    WriteFile("file01.hex", "1");
    // As the console writes it, with Korean text and bytes that are no character mixed in.
    static const char kOdd[] = "odd\0bytes \xFF\x80 \xA6 lone\rcr lone\nlf\x7F";
    // The length is given because kOdd holds a zero byte: built from the pointer alone, the string
    // would end after "odd". Subtracting one drops only the terminating zero. The bytes C7 D1 B1
    // DB are the two Korean syllables looked for in the log box below.
    const std::string original = "2024/03/05 - 08:09:10\r\n" + Separator() + "file01.hex\r\n\xC7\xD1\xB1\xDB\r\n" +
                                 std::string(kOdd, sizeof kOdd - 1) + "\r\n";
    WriteFile("eprj.log", original);
    const auto perms = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                       std::filesystem::perms::group_read;
    // Mode 0640 usually differs from what a newly created file gets, so a replacement that did not
    // take over the old file's mode would show up after Apply.
    std::filesystem::permissions(Path("eprj.log"), perms);
    Open();
    ListWithOpen(folder);

    const QString shown = Log()->toPlainText();
    EXPECT_TRUE(shown.contains(QString(16, QChar(0x2500)))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("\xED\x95\x9C\xEA\xB8\x80")));  // 한글
    // Compared before Apply, so a fault in turning text back into bytes is told apart from one in
    // writing the file.
    EXPECT_EQ(dlg->LogBytes(), original);

    Click("apply");
    ASSERT_EQ(WorkProjectMessages(), 1);
    EXPECT_EQ(ReadBytes(Path("eprj.log")), original);
    EXPECT_EQ(std::filesystem::status(Path("eprj.log")).permissions(), perms) << "replaced in place of the old one";

    // The operator's own lines are added in the same code page with CR LF.
    QTest::keyClick(Log(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Log(), "x");
    QTest::keyClick(Log(), Qt::Key_Return);
    // The syllable is sent as the text of a key event without a key code, much as an input method
    // delivers it. Its three UTF-8 bytes must reach the file as the two bytes C7 D1.
    QTest::sendKeyEvent(QTest::Click, Log(), Qt::Key_unknown, QString::fromUtf8("\xED\x95\x9C"), Qt::NoModifier);
    Click("apply");
    EXPECT_EQ(ReadBytes(Path("eprj.log")), original + "x\r\n\xC7\xD1");
}

TEST_F(DialogTest, ListingAnotherFolderShowsItsOwnLog) {
    WriteFile("a.hex", "1");
    WriteFile("eprj.log", "a.hex\r\n");
    const QString other = scratch.filePath("work/B7");
    ASSERT_TRUE(QDir().mkpath(other));
    std::ofstream((other + "/b.hex").toStdString()) << "1";
    Open();
    ListWithOpen(folder);
    EXPECT_EQ(Log()->toPlainText(), "a.hex\n");
    ListWithOpen(other);
    // The second folder has no log, so the box must be emptied. If the first folder's text stayed,
    // the Apply below would write it into the wrong folder.
    EXPECT_EQ(Log()->toPlainText(), "");
    Click("apply");
    EXPECT_EQ(ReadBytes((other + "/eprj.log").toStdString()), "");
    EXPECT_EQ(ReadBytes(Path("eprj.log")), "a.hex\r\n");
}

TEST_F(DialogTest, FilterTicksTheFilesTheLogLinesBeginWith) {
    for (const char* name : {"file01.hex", "file02.hex", "file03.hex", "file04.hex"}) WriteFile(name, "1");
    // Four ways a line can relate to a file. Leading blanks and capitals are ignored, so file01
    // and file03 are ticked. The second line begins with a date, so its name matches no file, and
    // the last one names a .bin file, not file04.hex.
    WriteFile("eprj.log", "2024/01/05 - 10:00:00\r\n" + Separator() +
                              "   FILE01.HEX passed\r\n"
                              "2024/01/05 file02.hex\r\n"
                              "\t file03.hex\r\n"
                              "file04.bin\r\n");
    Open();
    ListWithOpen(folder);
    Click("filter");
    Click("apply");
    ASSERT_EQ(WorkProjectMessages(), 1);
    std::map<std::string, bool> ticked;
    // The ticks are read from the items the console received, so this also shows that the filter
    // has run before the message goes out.
    for (const WorkProjectItem& item : console.projects[0].items) ticked[item.name] = item.checked;
    EXPECT_EQ(ticked, (std::map<std::string, bool>{
                          {"file01.hex", true}, {"file02.hex", false}, {"file03.hex", true}, {"file04.hex", false}}));
}

TEST_F(DialogTest, ApplyWritesTheSettingsAndHandsTheListToTheConsoleOnce) {
    WriteFile("f1.hex", "1");
    WriteFile("f2.hex", "22");
    Open("hex", 51);
    ListWithOpen(folder);
    Tick(1);
    Retype(TubeBox(), "4x0");
    EXPECT_EQ(TubeBox()->text(), "40");
    // Repeat is ticked when the dialog opens, so one press of Space turns it off.
    QTest::keyClick(Control<QCheckBox>("repeat"), Qt::Key_Space);

    Click("apply");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Do you want process....?");
    EXPECT_EQ(boxes[0].caption, "Work project");

    settings::IniFile& ini = settings::ProfileFile();
    EXPECT_EQ(settings::keys::WorkProjectFolder.Read(ini), folder.toStdString());
    EXPECT_EQ(settings::keys::FileExt.Read(ini), "hex");
    EXPECT_EQ(settings::keys::TubeLength.Read(ini), 40);

    ASSERT_EQ(WorkProjectMessages(), 1);
    const RecordingConsole::WorkProject& p = console.projects[0];
    EXPECT_EQ(p.wParam, 0u);
    EXPECT_EQ(p.source, static_cast<const programmer::WorkProjectSource*>(dlg.get()));
    EXPECT_EQ(p.folder, folder.toStdString());
    EXPECT_EQ(p.ext, "hex");
    EXPECT_FALSE(p.projectMode);
    EXPECT_FALSE(p.repeat);
    EXPECT_EQ(p.tubeLength, 40);
    ASSERT_EQ(p.count, 2);
    const std::vector<std::string> names = RowNames();
    // The items must come in row order with the ticks on the same rows; only row 1 was ticked.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(p.items[i].name, names[i]);
        EXPECT_EQ(p.items[i].checked, i == 1);
    }
    EXPECT_EQ(dlg->ApplyPicture(), ButtonPicture::Applied);
    EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open";

    // A console that does not take the project leaves the APPLY picture.
    console.answer = 0;
    Click("apply");
    EXPECT_EQ(WorkProjectMessages(), 2);
    EXPECT_EQ(dlg->ApplyPicture(), ButtonPicture::Apply);
}

TEST_F(DialogTest, InEprjModeTheConsoleGetsProjectFilesAndFileExtKeepsTheDataExtension) {
    WriteFile("p.eprj", "1");
    Open("bin", 51);
    Click("eprj");
    ListWithOpen(folder);
    Click("apply");
    ASSERT_EQ(WorkProjectMessages(), 1);
    EXPECT_TRUE(console.projects[0].projectMode);
    EXPECT_EQ(console.projects[0].ext, "eprj");
    // The console gets "eprj" while the INI file keeps "bin". Storing "eprj" here would lose the
    // operator's data extension.
    EXPECT_EQ(settings::keys::FileExt.Read(), "bin");
    EXPECT_FALSE(settings::ProfileFile().HasKey("CONFIGURATION", "TUBE LENGTH")) << "T/L unchanged";
}

TEST_F(DialogTest, ApplyDeclinedWritesNothing) {
    WriteFile("f1.hex", "1");
    WriteFile("eprj.log", "f1.hex\r\n");
    Open();
    ListWithOpen(folder);
    // The log and the tube length are both changed first, so that an Apply that wrote anything
    // before the answer would be caught.
    QTest::keyClicks(Log(), "edited ");
    Retype(TubeBox(), "10");
    answers = {ui::Answer::Cancel};
    Click("apply");
    EXPECT_EQ(boxes.size(), 1u);
    // No INI file exists before the first key is written, so its absence shows that neither
    // listing nor the declined Apply stored a setting.
    EXPECT_FALSE(std::filesystem::exists(iniPath));
    EXPECT_EQ(ReadBytes(Path("eprj.log")), "f1.hex\r\n");
    EXPECT_EQ(WorkProjectMessages(), 0);
    EXPECT_EQ(dlg->ApplyPicture(), ButtonPicture::Apply);
}

TEST_F(DialogTest, ApplyWithoutRowsOrWithoutFolderDoesNothing) {
    Open();
    Click("apply");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No items!       \r\n");
    EXPECT_EQ(boxes[0].caption, "");

    WriteFile("f1.hex", "1");
    ListWithOpen(folder);
    // Now there are rows but no folder. The question is still asked and answered Ok, and only then
    // does Apply stop, before any setting or message.
    Retype(FolderBox(), "");
    Click("apply");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Do you want process....?");
    EXPECT_FALSE(std::filesystem::exists(iniPath));
    EXPECT_EQ(WorkProjectMessages(), 0);
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(DialogTest, DeleteRemovesTheTickedRowsAndKeepsTheFiles) {
    for (const char* name : {"a.hex", "b.hex", "c.hex"}) WriteFile(name, "1");
    Open();
    Click("delete");
    EXPECT_TRUE(boxes.empty()) << "an empty list asks nothing";

    ListWithOpen(folder);
    // The names are kept from before the deletion, both to tell which row survived and to find the
    // files on disk afterwards.
    const std::vector<std::string> names = RowNames();
    // Rows 0 and 2 are ticked with a gap between them. Removing row 0 moves the old row 2 to index
    // 1, so a loop that ignored the shift would delete the wrong row or miss one.
    Tick(0);
    Tick(2);
    // Brings up the Applied picture, so that the cancelled delete can be seen to keep it and the
    // real one to reset it.
    Click("apply");
    ASSERT_EQ(dlg->ApplyPicture(), ButtonPicture::Applied);

    answers = {ui::Answer::Cancel};
    Click("delete");
    EXPECT_EQ(List()->rowCount(), 3);
    EXPECT_EQ(dlg->ApplyPicture(), ButtonPicture::Applied);

    // Drops the boxes of Apply and of the cancelled delete. The queued Cancel is used up, so the
    // next question gets Ok.
    boxes.clear();
    Click("delete");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Selected data be deleted forever          \n\nContinue ?\n\n");
    EXPECT_EQ(boxes[0].caption, "Delete");
    EXPECT_EQ(RowNames(), std::vector<std::string>{names[1]});
    EXPECT_EQ(dlg->ApplyPicture(), ButtonPicture::Apply);
    for (const std::string& n : names) EXPECT_TRUE(std::filesystem::exists(Path(QString::fromStdString(n))));
}

TEST_F(DialogTest, CloseTakesTheTubeLengthAndRepeatFromTheirBoxes) {
    Open("hex", 51);
    Retype(TubeBox(), "25");
    QTest::keyClick(Control<QCheckBox>("repeat"), Qt::Key_Space);
    Click("close");
    EXPECT_FALSE(dlg->isVisible());
    // Close ends the dialog as Rejected, yet the tube length and Repeat are still taken over, so a
    // caller cannot use the result code to decide whether they changed.
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(dlg->TubeLength(), 25);
    EXPECT_FALSE(dlg->Repeat());
}

TEST_F(DialogTest, AnUnreadableProjectLogIsLeftAloneAndApplyGoesOn) {
    WriteFile("a.hex", "1");
    ASSERT_TRUE(QDir().mkpath(folder + "/eprj.log"));  // no file can stand there
    Open();
    ListWithOpen(folder);
    EXPECT_EQ(Log()->toPlainText(), "");
    ASSERT_EQ(console.logLines.size(), 1u);
    EXPECT_EQ(console.logLines[0], "ERR > Project log " + Path("eprj.log") + " cannot be read.\r\n");
    // Unlike a failed write, a log that could not be read does not stop Apply: the extension is
    // stored and the console gets its message.
    Click("apply");
    EXPECT_EQ(WorkProjectMessages(), 1);
    EXPECT_EQ(settings::keys::FileExt.Read(), "hex");
    EXPECT_TRUE(QFileInfo(folder + "/eprj.log").isDir());
}

// A write that stops short (here: the file size limit of the process) keeps the old log
// and ends Apply before the extension, the filter and the message to the console.
TEST_F(DialogTest, AShortWriteKeepsTheOldLogAndEndsApply) {
    WriteFile("a.hex", "1");
    const std::string original = "a.hex\r\n";
    WriteFile("eprj.log", original);
    Open();
    ListWithOpen(folder);
    // 4000 characters of one byte each, well over the 1000-byte limit set below.
    Log()->setPlainText(QString(4000, u'y'));
    Click("filter");

    // Lowers the process's file size limit for one scope and puts it back in the destructor. Only
    // the soft limit is changed, because an ordinary process that lowers the hard one cannot raise
    // it again.
    struct FileSizeLimit {
        rlimit saved{};
        void (*savedSignal)(int);
        explicit FileSizeLimit(rlim_t bytes) {
            // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, it
            // lets the write fail with an error instead, so it must be set before the limit and
            // restored after it.
            savedSignal = signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit lim = saved;
            lim.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        ~FileSizeLimit() {
            setrlimit(RLIMIT_FSIZE, &saved);
            signal(SIGXFSZ, savedSignal);
        }
    };
    {
        // The limit covers the click alone; the checks and the other tests write files without it.
        FileSizeLimit limit(1000);
        Click("apply");
    }
    EXPECT_EQ(ReadBytes(Path("eprj.log")), original);
    // The folder is stored before the log is written and FileExt after it, so the first key is
    // present and the second missing.
    EXPECT_EQ(settings::keys::WorkProjectFolder.Read(), folder.toStdString());
    EXPECT_FALSE(settings::ProfileFile().HasKey("MISC", "FileExt"));
    EXPECT_EQ(WorkProjectMessages(), 0);
    ASSERT_EQ(console.logLines.size(), 1u);
    EXPECT_EQ(console.logLines[0], "ERR > Project log " + Path("eprj.log") + " cannot be written.\r\n");
    // The two entries are a.hex and eprj.log. Hidden is asked for so that a leftover temporary
    // file with a leading dot is counted too.
    QDir d(folder);
    EXPECT_EQ(d.entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left behind";
}

// The list is in the byte order of the names, whatever order the file system returns: on
// a tmpfs that is the reverse of creation, so c, a, b come back as b, a, c.
TEST_F(DialogTest, FilesAreListedInTheByteOrderOfTheirNames) {
    SmallTmpfs fs("1m");
    SKIP_UNLESS_MOUNTED(fs);
    const QString dir = QString::fromStdString(fs.Dir()) + "/A123";
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const char* name : {"c.hex", "a.hex", "b.hex", "B.hex", "a0.hex"})
        std::ofstream((dir + "/" + name).toStdString(), std::ios::binary) << "1";
    Open();
    ListWithOpen(dir);
    // Capitals sort before small letters, and the dot (0x2E) before the digit 0 (0x30), so a.hex
    // stands ahead of a0.hex. A locale-aware or case-blind sort would give another order.
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"B.hex", "a.hex", "a0.hex", "b.hex", "c.hex"}));
}

// Only regular files are listed: a folder, a pipe or a dangling link named like a data
// file is nothing to program; a link to a file is that file.
TEST_F(DialogTest, OnlyRegularFilesAreListed) {
    WriteFile("a.hex", "1");
    ASSERT_TRUE(QDir().mkpath(folder + "/dir.hex"));
    ASSERT_EQ(mkfifo(Path("pipe.hex").c_str(), 0600), 0);
    ASSERT_EQ(symlink("nowhere.hex", Path("dangling.hex").c_str()), 0);
    // The relative target is resolved from the link's own folder, so it reaches a.hex. The link is
    // listed under its own name.
    ASSERT_EQ(symlink("a.hex", Path("link.hex").c_str()), 0);
    Open();
    ListWithOpen(folder);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"a.hex", "link.hex"}));
}
