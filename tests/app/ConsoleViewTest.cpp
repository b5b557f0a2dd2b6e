// The console form driven as the operator and the line controller drive it: clicks,
// menu entries and the notification messages, on the simulated clock.
#include <algorithm>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QtTest/QTest>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "ConsoleFixture.h"
#include "app/console/ConsoleIds.h"
#include "common/DailyLog.h"
#include "widgets/CColorStatic.h"
#include "widgets/CLed.h"
#include "widgets/CProgressBar.h"
#include "records/ui/WorkReportDialog.h"
#include "widgets/MessageBox.h"
#include "common/MessageData.h"

using namespace console;

namespace {
// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Counting begins here, so paints delivered before construction are not in the count. Qt drops
    // an event filter when its object is destroyed, so a counter on the test's stack needs no
    // explicit removal.
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    // Returning false lets the event go on to the widget, which still paints itself. Returning
    // true would swallow the paint and change the very behaviour being counted.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};


// Splits at line feeds and keeps empty pieces. "a\nb\n" gives "a", "b" and "", and an empty text
// gives one empty string, so the result has at least one element.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // The index runs one past the last character so that the piece after the last line feed is
    // stored too, even when the text does not end with one.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}
}  // namespace

// --- Tube length --------------------------------------------------------------------

struct TubeLengthCase {
    // Whole INI text handed to Start; an empty string leaves the setting out altogether.
    const char* ini;
    const char* shown;
    // Expected both as the maximum of the two bars and as the running tube length, so the label,
    // the bars and the logic are held to one value.
    int16_t range;
};

// ConsoleTest is already a testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class TubeLength : public ConsoleTest, public ::testing::WithParamInterface<TubeLengthCase> {};

// A length of 0 and a missing entry both have to end up as 51, while 40 is taken as it stands. The
// label is compared as text and the bars as numbers, so a default applied in one place but not in
// another shows up here.
TEST_P(TubeLength, IsShownAndGivesBothBarsTheirRange) {
    Start(GetParam().ini);
    EXPECT_EQ(Ctl<QLabel>(IDC_TUBE_LENGTH)->text().toStdString(), GetParam().shown);
    EXPECT_EQ(Ctl<CProgressBar>(IDC_PASS_TUBE)->Maximum(), GetParam().range);
    EXPECT_EQ(Ctl<CProgressBar>(IDC_FAIL_TUBE)->Maximum(), GetParam().range);
    EXPECT_EQ(view->Logic().Running().tubeLength, GetParam().range);
}

INSTANTIATE_TEST_SUITE_P(Settings, TubeLength,
                         ::testing::Values(TubeLengthCase{"[CONFIGURATION]\nTUBE LENGTH=0\n", "51", 51},
                                           TubeLengthCase{"[CONFIGURATION]\nTUBE LENGTH=40\n", "40", 40},
                                           TubeLengthCase{"", "51", 51}));

// --- Title ----------------------------------------------------------------------------

struct TitleCase {
    int8_t level;
    const char* title;
};

class Title : public ConsoleTest, public ::testing::WithParamInterface<TitleCase> {};

// Start leaves the plain title although the login has been answered; the member appears in it once
// the ready message is handled. The member is therefore replaced between Start and Ready, and the
// title must show the replacement, not the one who logged in.
TEST_P(Title, NamesTheMemberAndLevelWhenTheLineIsReady) {
    Start();
    EXPECT_EQ(frame->windowTitle(), QString("Kolvar7100 control software"));
    view->Logic().Member() = {"op7", "0007", "Lee Min-ho", GetParam().level};
    Ready();
    EXPECT_EQ(frame->windowTitle().toStdString(), GetParam().title);
}

// Level 1 reads as Admin. while 0 and 2 both read as Worker, so the title does not treat a higher
// number as a higher rank.
INSTANTIATE_TEST_SUITE_P(Levels, Title,
                         ::testing::Values(TitleCase{2, "Kolvar7100 control software - [op7 / Lee Min-ho (Worker)]"},
                                           TitleCase{0, "Kolvar7100 control software - [op7 / Lee Min-ho (Worker)]"},
                                           TitleCase{1, "Kolvar7100 control software - [op7 / Lee Min-ho (Admin.)]"}));

// --- Command groups -------------------------------------------------------------------

class CommandGroups : public ConsoleTest, public ::testing::WithParamInterface<bool> {};

// Runs once with the remote link and once without, and checks two separate mechanisms: the menu
// entries and buttons switched by the ready message, and the tool bar, which is worked out afresh
// at each update.
TEST_P(CommandGroups, FollowTheLineAndTheRemoteLink) {
    const bool link = GetParam();
    // Without the remote-control link: a serial port alone is configured.
    Start(link ? "[CONFIGURATION]\nINTERFACE=512\n" : "[CONFIGURATION]\nPORT=3\n");
    // Before the line controller is ready: Start and PRJ disabled, every entry grayed.
    EXPECT_FALSE(Ctl<QPushButton>(IDC_START)->isEnabled());
    EXPECT_FALSE(Ctl<QPushButton>(IDC_PRJ)->isEnabled());
    for (uint32_t id = 501; id <= 512; ++id) {
        // 502 is left out of the range; the menu text test below has no entry with that id either.
        if (id == 502) continue;
        EXPECT_FALSE(EntryEnabledWhenOpened(frame, id)) << id;
    }

    Ready();
    EXPECT_TRUE(Ctl<QPushButton>(IDC_START)->isEnabled());
    EXPECT_EQ(Ctl<QPushButton>(IDC_PRJ)->isEnabled(), link);
    // These five entries open with the line alone. The following six, 507 to 512, and the PRJ
    // button need the remote link as well.
    for (uint32_t id : {501u, 503u, 504u, 505u, 506u}) EXPECT_TRUE(EntryEnabledWhenOpened(frame, id)) << id;
    for (uint32_t id = 507; id <= 512; ++id) EXPECT_EQ(EntryEnabledWhenOpened(frame, id), link) << id;
    EXPECT_TRUE(EntryEnabledWhenOpened(frame, ID_APP_ABOUT));

    // The tool bar follows its own rules at the idle update: setup entries while the
    // line does not run, project and report only with the link.
    frame->UpdateCommandUi();
    EXPECT_TRUE(frame->ToolAction(ID_SETUP)->isEnabled());
    EXPECT_EQ(frame->ToolAction(ID_LOAD_PROJECT)->isEnabled(), link);
    EXPECT_EQ(frame->ToolAction(ID_WORK_REPORT)->isEnabled(), link);
    // Assigning the state on the test line notifies nobody, so the tool bar has to be updated
    // again before the new state can be seen in its actions.
    line.state = LINE_RUN;
    frame->UpdateCommandUi();
    for (uint32_t id : {ID_SETUP, ID_MANUAL_IO, ID_GENERAL_OPTIONS, ID_LOAD_PROJECT, ID_WORK_REPORT})
        EXPECT_FALSE(frame->ToolAction(id)->isEnabled()) << id;
    EXPECT_TRUE(frame->ToolAction(ID_APP_ABOUT)->isEnabled());
}

// The lambda gives the two runs readable names in place of an index. GoogleTest wants such names
// to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Link, CommandGroups, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "RemoteLink" : "NoLink"; });

// Ready has left PRJ enabled through the link. Switching group 1 on, which looks unrelated to PRJ,
// must still take it away, so the order of group calls matters to whoever changes them.
TEST_F(ConsoleTest, PrjFollowsOnlyTheLastGroupCall) {
    Start("[CONFIGURATION]\nINTERFACE=512\n");
    Ready();
    ASSERT_TRUE(Ctl<QPushButton>(IDC_PRJ)->isEnabled());
    view->Logic().SetCommandGroup(1, true);  // any call but (2, on) disables it
    EXPECT_FALSE(Ctl<QPushButton>(IDC_PRJ)->isEnabled());
}

// --- Menu and tool bar texts ----------------------------------------------------------

TEST_F(ConsoleTest, MenuEntriesCarryTheirTextsAndIds) {
    Start();
    // The texts are compared raw: a single & marks the mnemonic letter, && stands for a literal
    // ampersand, and the part after the tab is the shortcut shown at the right of the entry.
    const std::pair<uint32_t, const char*> entries[] = {
        {507, "Load &Project..."},          {508, "Work &report..."},   {504, "General &options...\tAlt+S"},
        {505, "&Setup...\tAlt+L"},          {503, "&Manual && I/O...\tAlt+T"}, {501, "&Programmer"},
        {506, "&Handler"},                  {511, "&Show PG4UW"},       {512, "&Hide PG4UW"},
        {509, "&Connect PG4UW"},            {510, "&Disconnect PG4UW"}, {57664, "&About"},
    };
    for (auto [id, text] : entries) {
        // A fatal check, because the next line uses the pointer; a missing entry ends the test
        // with its id instead of a crash.
        ASSERT_NE(frame->MenuAction(id), nullptr) << id;
        EXPECT_EQ(frame->MenuAction(id)->text().toStdString(), text);
    }
    QStringList popups;
    for (QAction* a : frame->menuBar()->actions()) popups << a->text();
    // The Help entry comes after the frame's own four, beside About.
    EXPECT_EQ(popups, QStringList({"&File", "H&andler", "&View", "&About", "&Help"}));
    // Tool bar: 507, 505, 508 | 503, 504 | About.
    QList<uint32_t> bar;
    // A separator is recorded as 0, so the comparison covers the grouping of the buttons as well
    // as their order. The command id of a button is kept in its action's data.
    for (QAction* a : frame->ToolBar()->actions()) bar << (a->isSeparator() ? 0u : a->data().toUInt());
    EXPECT_EQ(bar, (QList<uint32_t>{507, 505, 508, 0, 503, 504, 0, 57664}));
    const QIcon icon = frame->ToolAction(ID_SETUP)->icon();
    // The three modes are rendered from one icon at the same size, so a difference between the
    // images comes from the mode and not from scaling.
    const QImage normal = icon.pixmap(32, QIcon::Normal).toImage();
    const QImage hot = icon.pixmap(32, QIcon::Active).toImage();
    const QImage disabled = icon.pixmap(32, QIcon::Disabled).toImage();
    EXPECT_NE(normal, hot);
    EXPECT_NE(normal, disabled);
    const QColor face = frame->palette().color(QPalette::Button);
    // Pixel (0, 31) is the bottom left corner of a 32 by 32 image, a spot outside the drawn
    // symbol. It must have the frame's own button colour, or the symbol would sit in a visible
    // box.
    EXPECT_EQ(QColor(normal.pixel(0, 31)), face) << "the grey key became the button face";
}

// --- Tower lamps ----------------------------------------------------------------------

struct LampCase {
    // Bit 0 lights lamp 1 and bit 1 lights lamp 2. With the value 2, lamp 2 is full red (255, 30,
    // 30) and lamp 1 stays pale green (200, 255, 200).
    uintptr_t bits;
    QColor lamp2, lamp1;
};

class TowerLamps : public ConsoleTest, public ::testing::WithParamInterface<LampCase> {};

TEST_P(TowerLamps, ShowTheLampBits) {
    Start();
    SendFromWorker(msg::WMU_TOWER_LAMP, GetParam().bits, 0x3);  // blink bits are not shown
    // No Pump is needed before reading the colours: SendFromWorker returns after the message has
    // been handled on this thread.
    EXPECT_EQ(Ctl<CColorStatic>(IDC_LAMP2)->BkColor(), GetParam().lamp2);
    EXPECT_EQ(Ctl<CColorStatic>(IDC_LAMP1)->BkColor(), GetParam().lamp1);
}

INSTANTIATE_TEST_SUITE_P(Bits, TowerLamps,
                         ::testing::Values(LampCase{3, QColor(255, 30, 30), QColor(30, 255, 30)},
                                           LampCase{0, QColor(255, 200, 200), QColor(200, 255, 200)},
                                           LampCase{1, QColor(255, 200, 200), QColor(30, 255, 30)},
                                           LampCase{2, QColor(255, 30, 30), QColor(200, 255, 200)}));

// --- Work clock and Start picture -----------------------------------------------------

TEST_F(ConsoleTest, WorkClockCountsOnTheCycleTimer) {
    Start();
    Ready();
    auto* clockField = Ctl<CColorStatic>(IDC_WORK_TIME);
    EXPECT_EQ(clockField->text(), QString("00 : 00 : 00"));
    EXPECT_EQ(clockField->BkColor(), view->palette().color(QPalette::Button));
    // The state is set before the run begins so that the ticks that follow find a running line and
    // give the Start button its pause picture.
    line.state = LINE_RUN;
    view->Logic().BeginRun();
    EXPECT_EQ(clockField->BkColor(), QColor(Qt::white));
    // 3600 + 120 + 5 = 3725 seconds, or 3,725,000 ms of simulated time, which the field has to
    // show as 01 : 02 : 05.
    clock->Advance((1 * 3600 + 2 * 60 + 5) * 1000);
    Pump();
    EXPECT_EQ(clockField->text(), QString("01 : 02 : 05"));
    EXPECT_EQ(Ctl<QPushButton>(IDC_START)->property("picture").toInt(), PIC_PAUSE);

    // The end of the run stops the clock and the field goes back to button face.
    Post(msg::WMU_RUN_ENDED);
    EXPECT_EQ(clockField->BkColor(), view->palette().color(QPalette::Button));
    // Five more seconds pass with the run over. The field must keep the final time, so the
    // operator can still read how long the run took.
    clock->Advance(5000);
    Pump();
    EXPECT_EQ(clockField->text(), QString("01 : 02 : 05"));
}

TEST_F(ConsoleTest, WorkClockHoursWrapAt256) {
    Start();
    view->Logic().BeginRun();
    // The start is moved back instead of letting 257 hours of ticks go by. It follows BeginRun so
    // that this start is the last one set. 257 modulo 256 leaves 1, hence 01 in the hours, and the
    // whole span of 925,325,000 ms still fits in 32 bits.
    view->Logic().SetRunStart(platform::NowMs() - (257u * 3600 + 2 * 60 + 5) * 1000u);
    // A quarter of a second is enough for one tick to refresh the field and too little to move it
    // on from 05 to 06 seconds.
    clock->Advance(250);
    Pump();
    EXPECT_EQ(Ctl<QLabel>(IDC_WORK_TIME)->text(), QString("01 : 02 : 05"));
}

struct PictureCase {
    int32_t state;
    PictureId picture;
};

class StartPicture : public ConsoleTest, public ::testing::WithParamInterface<PictureCase> {};

// The state changes after BeginRun and without a message, so the picture can follow it only
// through the tick. Stop shows the run picture, while ready and emergency both go back to the
// start picture.
TEST_P(StartPicture, FollowsTheLineStateOnEachTick) {
    Start();
    Ready();
    view->Logic().BeginRun();
    line.state = GetParam().state;
    clock->Advance(250);
    Pump();
    EXPECT_EQ(Ctl<QPushButton>(IDC_START)->property("picture").toInt(), GetParam().picture);
}

INSTANTIATE_TEST_SUITE_P(States, StartPicture,
                         ::testing::Values(PictureCase{LINE_RUN, PIC_PAUSE}, PictureCase{LINE_STOP, PIC_RUN},
                                           PictureCase{LINE_READY, PIC_START},
                                           PictureCase{LINE_EMERGENCY, PIC_START}));

TEST_F(ConsoleTest, ReadyGivesTheButtonsTheirPictures) {
    // Set before Start, so the input is already on when the first ready message is handled. Bit 5
    // is the one tested: (32 >> 5) & 1 is 1.
    line.inputs = 1u << 5;  // the input cylinder is home
    Start();
    EXPECT_EQ(Ctl<QPushButton>(IDC_EXIT)->text(), QString("E&xit")) << "text until the line is ready";
    Ready();
    const std::pair<ControlId, PictureId> want[] = {
        {IDC_START, PIC_START},         {IDC_EMERGENCY, PIC_EMERGENCY}, {IDC_CYCLE_END, PIC_CYCLE_END},
        {IDC_TUBE_END, PIC_TUBE_END},   {IDC_EXIT, PIC_EXIT},           {IDC_PRJ, PIC_PROJECT},
        {IDC_INPUT_HOME, PIC_HOME},
    };
    for (auto [id, pic] : want) {
        auto* b = Ctl<QPushButton>(id);
        // The picture id is read from a dynamic property of the button, since an icon cannot be
        // compared with an id directly.
        EXPECT_EQ(b->property("picture").toInt(), pic) << id;
        EXPECT_TRUE(b->text().isEmpty()) << id;
        EXPECT_FALSE(b->icon().isNull()) << id;
    }
    line.inputs = 0;
    // A second ready message is allowed and evaluates the input again: with the cylinder away from
    // home the same button changes from the home picture to the input picture.
    Ready();
    EXPECT_EQ(Ctl<QPushButton>(IDC_INPUT_HOME)->property("picture").toInt(), PIC_INPUT);
}

TEST_F(ConsoleTest, RunEndedUnchecksTheEndButtons) {
    Start();
    Ready();
    QTest::mouseClick(Ctl<QPushButton>(IDC_CYCLE_END), Qt::LeftButton);
    // Makes sure the button really was checked; otherwise the check after the end of the run would
    // pass without proving anything.
    ASSERT_TRUE(Ctl<QPushButton>(IDC_CYCLE_END)->isChecked()) << "a push-like check box";
    Post(msg::WMU_RUN_ENDED);
    EXPECT_FALSE(Ctl<QPushButton>(IDC_CYCLE_END)->isChecked());
    EXPECT_TRUE(Ctl<QPushButton>(IDC_TUBE_END)->isEnabled());
    EXPECT_EQ(Ctl<QPushButton>(IDC_START)->property("picture").toInt(), PIC_START);
}

// --- Tube bars ------------------------------------------------------------------------

struct TubeChangeCase {
    int tube;
    // Any value other than 0 means the tube is there; the case with 5 expects the same result as
    // the one with 1.
    intptr_t present;
    // Expected colour modes after the message: 3 for a present pass tube, 4 for a present fail
    // tube, 0 for a missing one.
    int32_t passKind, failKind;
};

class TubeChanged : public ConsoleTest, public ::testing::WithParamInterface<TubeChangeCase> {};

// Both bars first get a tube and a count, 12 and 4, so that a change to the wrong bar is noticed.
// For tube 2 taken away, the pass bar must stay at mode 3 and 12 while the fail bar drops to mode
// 0 and position 0.
TEST_P(TubeChanged, SetsTheColourModeAndClearsThePosition) {
    Start();
    auto* pass = Ctl<CProgressBar>(IDC_PASS_TUBE);
    auto* fail = Ctl<CProgressBar>(IDC_FAIL_TUBE);
    // The tubes are reported before their counts because a tube change clears the position; the
    // other way round the bars would start the test at 0.
    Post(msg::WMU_TUBE_CHANGED, 1, 1);
    Post(msg::WMU_TUBE_CHANGED, 2, 1);
    Post(msg::WMU_TUBE_COUNT, 1, 12);
    Post(msg::WMU_TUBE_COUNT, 2, 4);
    const auto& c = GetParam();
    Post(msg::WMU_TUBE_CHANGED, static_cast<uintptr_t>(c.tube), c.present);
    EXPECT_EQ(pass->Kind(), c.passKind);
    EXPECT_EQ(fail->Kind(), c.failKind);
    // The position is cleared when a tube is put in as well as when it is taken out, so a fresh
    // tube does not begin with the old count.
    EXPECT_EQ(pass->GetPos(), c.tube == 1 ? 0 : 12);
    EXPECT_EQ(fail->GetPos(), c.tube == 2 ? 0 : 4);
}

INSTANTIATE_TEST_SUITE_P(Messages, TubeChanged,
                         ::testing::Values(TubeChangeCase{1, 1, 3, 4}, TubeChangeCase{2, 1, 3, 4},
                                           TubeChangeCase{1, 0, 0, 4}, TubeChangeCase{2, 0, 3, 0},
                                           TubeChangeCase{2, 5, 3, 4}));

TEST_F(ConsoleTest, TubeChangedForTube3ChangesNothing) {
    Start();
    auto* pass = Ctl<CProgressBar>(IDC_PASS_TUBE);
    auto* fail = Ctl<CProgressBar>(IDC_FAIL_TUBE);
    Post(msg::WMU_TUBE_CHANGED, 1, 1);
    Post(msg::WMU_TUBE_COUNT, 1, 9);
    // Installed after tube 1 has been set up, so the repaints that caused are not counted and the
    // total for tube 3 can be compared with exactly 0.
    PaintCounter passPaints(pass), failPaints(fail);
    Post(msg::WMU_TUBE_CHANGED, 3, 1);
    Post(msg::WMU_TUBE_CHANGED, 3, 0);
    Post(msg::WMU_TUBE_COUNT, 3, 7);
    EXPECT_EQ(pass->Kind(), 3);
    EXPECT_EQ(pass->GetPos(), 9);
    // Tube 2 was not reported in this test, so the fail bar must still have its initial mode and
    // position; a message for tube 3 must not fall through to it.
    EXPECT_EQ(fail->Kind(), 0);
    EXPECT_EQ(fail->GetPos(), 0);
    EXPECT_EQ(passPaints.count + failPaints.count, 0);
}

TEST_F(ConsoleTest, TubeCountWithTheSameCountDoesNotRedraw) {
    Start();
    auto* pass = Ctl<CProgressBar>(IDC_PASS_TUBE);
    Post(msg::WMU_TUBE_CHANGED, 1, 1);
    PaintCounter paints(pass);
    SendFromWorker(msg::WMU_TUBE_COUNT, 1, 7);
    EXPECT_EQ(pass->GetPos(), 7);
    // Kept as a reference instead of expecting a fixed number, since one new count may lead to
    // more than one paint event.
    const int afterFirst = paints.count;
    EXPECT_GT(afterFirst, 0) << "a new count redraws the bar";
    // The repeated count arrives both ways, sent by a waiting worker and posted through the queue,
    // and neither may add a paint. The 8 afterwards shows that the bar still reacts to a real
    // change.
    SendFromWorker(msg::WMU_TUBE_COUNT, 1, 7);
    Post(msg::WMU_TUBE_COUNT, 1, 7);
    EXPECT_EQ(paints.count, afterFirst);
    Post(msg::WMU_TUBE_COUNT, 1, 8);
    EXPECT_GT(paints.count, afterFirst);
    EXPECT_EQ(pass->GetPos(), 8);
}

// --- Log lines ------------------------------------------------------------------------

TEST_F(ConsoleTest, LogLineOfKind0ShowsAsKind3) {
    Start();
    const std::string alarm = "ALM > Serial communication failed!\r\n";
    const std::string plain = "LOG > from the database layer\r\n";
    auto* box = Ctl<QTextEdit>(IDC_LOG);
    // The document ends in an empty block after the last line break, so the block count minus one
    // is the number of finished lines and also the index of the next line. With three start-up
    // lines the count is 4, the alarm goes into block 3 and the plain line into block 4.
    const int startupLines = box->document()->blockCount() - 1;  // the start-up window's, carried over
    // The alarm goes first on purpose: its format is what the following line could inherit.
    // SendFromWorker waits for the handling, so the text behind c_str() outlives its use.
    SendFromWorker(msg::LogLine(1, alarm.c_str()).m);
    SendFromWorker(msg::LogLine(0, plain.c_str()).m);
    QTextBlock b = box->document()->findBlockByNumber(startupLines + 1);
    ASSERT_EQ(b.text().toStdString(), "LOG > from the database layer");
    QTextCursor c(b);
    // charFormat() describes the character before the cursor. Stepping over the first character
    // makes it report the format of this line and not of whatever precedes it.
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(20, 20, 20));
    EXPECT_FALSE(c.charFormat().fontUnderline()) << "not carried over from the alarm";
}

// The console's log is in the day's program log as soon as it is shown, not only at exit.
TEST_F(ConsoleTest, EachLogLineIsInTheDaysFileAsItIsShown) {
    Start();
    const std::string line = "ALM > Remote communication failure!\r\n";
    SendFromWorker(msg::LogLine(1, line.c_str()).m);
    // Read while the console is still running, so a line held back in a buffer until exit would be
    // missing. Binary mode keeps the CR LF that the searched text ends with.
    std::ifstream f(dailylog::ProgramLogPath(), std::ios::binary);
    // The extra parentheses around the first iterator keep the compiler from reading this as a
    // function declaration.
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(line), std::string::npos) << text;
}

// --- Settings dialogs -----------------------------------------------------------------

struct DialogCase {
    uint32_t command;
    const char* title;
    const char* opened;
    const char* closed;
    // Whether LF_DIALOG is expected on the line while the dialog is open; the work report is the
    // one entry here that leaves it off.
    bool dialogFlag;
};

class SettingsDialog : public ConsoleTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(SettingsDialog, LogsItsOpeningAndClosing) {
    // INTERFACE=512 appears in the log in hexadecimal, so the General line reads (2, 200, ...),
    // with the port number in front.
    Start("[CONFIGURATION]\nINTERFACE=512\nPORT=2\n");
    Ready();
    const auto& c = GetParam();
    bool flagWhileOpen = false;
    QString title;
    QAction* a = frame->MenuAction(c.command);
    ASSERT_TRUE(EntryEnabledWhenOpened(frame, c.command));
    // Has to be arranged before the trigger: the modal dialog runs its own event loop inside
    // trigger(), which returns only after the dialog is closed. The title and the flag are
    // therefore collected while it is open and checked afterwards.
    WhileModal([&](QWidget* dlg) {
        title = dlg->windowTitle();
        flagWhileOpen = line.flags & LF_DIALOG;
    });
    a->trigger();
    Pump();
    EXPECT_EQ(title.toStdString(), c.title);
    EXPECT_EQ(flagWhileOpen, c.dialogFlag);
    EXPECT_EQ(line.flags & LF_DIALOG, 0u);
    const auto lines = Lines(LogText());
    // After the start-up window's lines, carried over into the console log view.
    const auto opened = std::find(lines.begin(), lines.end(), c.opened);
    // Also checks that a line follows the opening one, since the next line reads opened[1].
    ASSERT_TRUE(opened != lines.end() && opened + 1 != lines.end()) << LogText();
    // The closing line must come directly after the opening one: looking at a dialog and leaving
    // it may log nothing in between.
    EXPECT_EQ(opened[1], c.closed);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SettingsDialog,
    ::testing::Values(
        DialogCase{ID_MANUAL_IO, "MANUAL", "LOG > Dialog Manual I/O is opened.",
                   "LOG > Dialog Manual I/O is closed.", true},
        DialogCase{ID_GENERAL_OPTIONS, "General options", "LOG > Dialog General(2, 200, 6, 0) is opened.",
                   "LOG > Dialog General(2, 200, 6, 0) is closed.", true},
        DialogCase{ID_SETUP, "Tube length & Target", "LOG > Dialog Tube(51, 0) is opened.",
                   "LOG > Dialog Tube(51, 0) is closed.", true},
        DialogCase{ID_WORK_REPORT, "Work report", "LOG > Dialog Report(0) is opened.",
                   "LOG > Dialog Report(0) is closed.", false}));

// "Work report..." opens the work report dialog on the console's own database; only a
// member above level 0 gets Delete after a search (an empty day answers "Not found").
class WorkReportEntry : public ConsoleTest, public ::testing::WithParamInterface<int8_t> {};

TEST_P(WorkReportEntry, OpensTheBrowserWithTheDeleteRightOfTheLevel) {
    Start("[CONFIGURATION]\nINTERFACE=512\nPORT=2\n");
    Ready();
    view->Logic().Member().level = GetParam();
    ASSERT_TRUE(EntryEnabledWhenOpened(frame, ID_WORK_REPORT));
    std::vector<std::string> boxes;
    // The hook answers message boxes in place of the operator and records their texts; without an
    // answer a box would hold up the test inside the dialog.
    ui::SetAnswerHook([&](const std::string& text, const std::string&) {
        boxes.push_back(text);
        return ui::Answer::Ok;
    });
    bool browser = false, deleteEnabled = false;
    WhileModal([&](QWidget* dlg) {
        auto* report = dynamic_cast<records::ui::WorkReportDialog*>(dlg);
        browser = report != nullptr;
        // With another dialog the lambda just leaves; WhileModal still closes it, and the fatal
        // check on browser reports it after the hook is gone.
        if (!report) return;
        report->OnSearch();
        deleteEnabled = dlg->findChild<QPushButton*>("deleteButton")->isEnabled();
    });
    frame->MenuAction(ID_WORK_REPORT)->trigger();
    Pump();
    // The hook refers to the local list of boxes, so it is removed before the fatal check below
    // can end the test and leave it pointing at a destroyed object.
    ui::SetAnswerHook(nullptr);
    ASSERT_TRUE(browser);
    EXPECT_EQ(deleteEnabled, GetParam() > 0);
    // Exactly one box is expected: the empty day is reported once, and opening and closing the
    // dialog ask nothing.
    EXPECT_EQ(boxes, std::vector<std::string>{"Not found at work sheet.        \r\n"});
}

INSTANTIATE_TEST_SUITE_P(Levels, WorkReportEntry, ::testing::Values(int8_t{0}, int8_t{1}));

// Level 1 gets the whole sheet; switching to Remote Control there changes the port number,
// so the console sets the programmer link up again (which marks the remote link in use)
// and logs the new values.
TEST_F(ConsoleTest, GeneralOptionsForLevelOneSetsTheLinkUpAgainWhenThePortChanged) {
    Start("[CONFIGURATION]\nINTERFACE=0\nPORT=2\n");
    Ready();
    view->Logic().Member().level = 1;
    ASSERT_TRUE(EntryEnabledWhenOpened(frame, ID_GENERAL_OPTIONS));
    QStringList tabs;
    ui::SetAnswerHook([](const std::string&, const std::string&) { return ui::Answer::Yes; });
    WhileModal([&](QWidget* dlg) {
        auto* host = dlg->findChild<QTabWidget*>("tabs");
        // A fatal check inside the lambda leaves only the lambda. The test itself goes on, which
        // is why the tab list is checked for content again before its first element is used.
        ASSERT_NE(host, nullptr);
        for (int i = 0; i < host->count(); ++i) tabs << host->tabText(i);
        auto* remote = dlg->findChild<QRadioButton*>("remoteControl");
        ASSERT_NE(remote, nullptr);
        // Clicks near the left edge, on the round indicator. A radio button reacts only over its
        // indicator and text, so the middle of a wide one could miss.
        QTest::mouseClick(remote, Qt::LeftButton, {}, QPoint(8, remote->height() / 2));
        QTest::mouseClick(dlg->findChild<QPushButton*>("generalSave"), Qt::LeftButton);
    });
    frame->MenuAction(ID_GENERAL_OPTIONS)->trigger();
    Pump();
    ui::SetAnswerHook(nullptr);
    ASSERT_FALSE(tabs.isEmpty());
    EXPECT_EQ(tabs.first(), "General");
    // The trailing space belongs to the tab's text; contains() compares whole strings and would
    // not match without it.
    EXPECT_TRUE(tabs.contains("Times "));
    const auto lines = Lines(LogText());
    const auto opened = std::find(lines.begin(), lines.end(), "LOG > Dialog General(2, 0, 6, 0) is opened.");
    ASSERT_TRUE(opened != lines.end()) << LogText();
    // The link set up again marks the remote link in use (0x200) before the closing line.
    // (Whether its server could listen depends on the port being free on the machine.)
    const auto closed = std::find(opened, lines.end(), "LOG > Dialog General(0, 200, 6, 0) is closed.");
    ASSERT_TRUE(closed != lines.end()) << LogText();
    EXPECT_EQ(view->Logic().Running().port, 0);
    EXPECT_EQ(line.flags & LF_DIALOG, 0u);
}

TEST_F(ConsoleTest, ToolBarSetupButtonOpensTheSameDialog) {
    Start();
    Ready();
    // Brings the tool bar up to date by hand, as the idle update would. A button still disabled
    // would ignore the click and no dialog would open.
    frame->UpdateCommandUi();
    QString title;
    WhileModal([&](QWidget* dlg) { title = dlg->windowTitle(); });
    QWidget* button = frame->ToolBar()->widgetForAction(frame->ToolAction(ID_SETUP));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    Pump();
    EXPECT_EQ(title, QString("Tube length & Target"));
    EXPECT_NE(LogText().find("LOG > Dialog Tube(51, 0) is closed."), std::string::npos);
}

// --- Socket, LEDs, notices ------------------------------------------------------------

TEST_F(ConsoleTest, SocketPictureFollowsTheZifState) {
    Start();
    auto* socket = Ctl<QLabel>(IDC_SOCKET);
    EXPECT_EQ(socket->property("picture").toInt(), PIC_CHIP_GREY);
    // The order ends with the empty socket, so the return from a result to the grey chip is
    // covered. A failure and a timeout share the red chip.
    const std::pair<int32_t, PictureId> cases[] = {
        {ZIF_INSERTED, PIC_CHIP_WHITE}, {ZIF_PROGRAMMING, PIC_CHIP_HOURGLASS}, {ZIF_PASS, PIC_CHIP_GREEN},
        {ZIF_FAIL, PIC_CHIP_RED},       {ZIF_TIMEOUT, PIC_CHIP_RED},          {ZIF_EMPTY, PIC_CHIP_GREY},
    };
    for (auto [state, pic] : cases) {
        view->Logic().SetZifState(state);
        EXPECT_EQ(socket->property("picture").toInt(), pic) << state;
        EXPECT_FALSE(socket->pixmap().isNull());
    }
}

TEST_F(ConsoleTest, LedsStartGreyInTheirColours) {
    Start("[CONFIGURATION]\nPORT=3\n");  // a serial port that cannot be opened: no link at all
    auto* link = Ctl<CLed>(IDC_LINK_LED);
    auto* activity = Ctl<CLed>(IDC_ACTIVITY_LED);
    EXPECT_EQ(link->Colour(), CLed::LED_YELLOW);
    EXPECT_EQ(link->State(), CLed::LED_OFF);
    EXPECT_EQ(activity->Colour(), CLed::LED_GREEN);
    EXPECT_EQ(activity->State(), CLed::LED_OFF);
    EXPECT_EQ(activity->Shape(), CLed::LED_ROUND);
}

TEST_F(ConsoleTest, EmergencyButtonAnswersTheScanThreadsClicks) {
    Start();
    Ready();
    // Addressed to the button itself and not to the view. Posting only queues the message, so Pump
    // has to run before the check mark can be read.
    queue->Post(view->EmergencyButton(), msg::BM_CLICK);
    Pump();
    EXPECT_TRUE(Ctl<QPushButton>(IDC_EMERGENCY)->isChecked());
    queue->Post(view->EmergencyButton(), msg::BM_SETCHECK, msg::BST_UNCHECKED);
    Pump();
    EXPECT_FALSE(Ctl<QPushButton>(IDC_EMERGENCY)->isChecked());
}

class SimulationNotice : public ConsoleTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SimulationNotice, ShowsPlainlyWhenTheSimulatedCardIsChosen) {
    const std::string driver = GetParam();
    // The empty parameter writes no [IO] section at all, which covers the default driver; the
    // notice must stay hidden then, just as for comedi.
    Start(driver.empty() ? "" : "[IO]\nDriver=" + driver + "\n");
    auto* notice = frame->statusBar()->findChild<QLabel*>("statusNotice");
    ASSERT_NE(notice, nullptr);
    const bool sim = driver == "sim" || driver == "SIM";
    // isVisible() is true only if the parents are visible too, so this relies on Start having
    // shown the frame.
    EXPECT_EQ(notice->isVisible(), sim);
    if (sim) {
        EXPECT_TRUE(notice->text().startsWith("SIMULATED MACHINE"));
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, SimulationNotice, ::testing::Values("sim", "SIM", "comedi", ""));

// The message pane says "Ready" only when the handler can start; without an I/O card it
// says why nothing starts, also after a menu entry has passed under the mouse.
struct CardCase {
    const char* name;
    const char* ini;
    bool card;
};
// GoogleTest uses this to print a failing case by its name; without it the parameter would be
// shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const CardCase& c) { return os << c.name; }

class CardState : public ConsoleTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(CardState, TheStatusBarShowsWhetherTheHandlerCanStart) {
    const CardCase& c = GetParam();
    // With a real device present the search could succeed, and the case without a card would have
    // nothing to show.
    if (!c.card && std::filesystem::exists("/dev/comedi0")) GTEST_SKIP() << "this machine has a comedi device";
    // Must be set before Start, which decides there whether the real controller or the test line
    // is used.
    realLine = true;
    Start(c.ini);
    // Nothing posts the ready message here; the real controller has to report it while simulated
    // time passes. Without a card the button stays disabled, so the wait runs to its limit and the
    // checks below follow.
    clock->AdvanceUntil([&] { return Ctl<QPushButton>(IDC_START)->isEnabled(); }, 3000);
    Pump();
    EXPECT_EQ(Ctl<QPushButton>(IDC_START)->isEnabled(), c.card);
    const QString expected = c.card ? "Ready" : "No I/O card - the handler cannot start (see the log)";
    EXPECT_EQ(frame->statusBar()->currentMessage(), expected);
    // The picture is taken only when the variable names a folder, and the test result does not
    // depend on it.
    if (const char* d = std::getenv("ZORV_SCREENSHOT_DIR"))
        frame->grab().save(QString::fromStdString((std::filesystem::path(d) / ("console-" + std::string(c.name) + ".png")).string()));
    // Qt sends an empty status tip when the mouse leaves a menu entry, which normally clears the
    // status bar. The card message has to come back instead of a blank or a plain "Ready".
    QStatusTipEvent noPrompt{QString()};
    QApplication::sendEvent(frame, &noPrompt);
    EXPECT_EQ(frame->statusBar()->currentMessage(), expected);
    if (!c.card) {
        // The search's error ends its line: the next one starts on a line of its own.
        const std::string log = LogText();
        const size_t at = log.find("ERR > Not found I/O card");
        ASSERT_NE(at, std::string::npos) << log;
        // The 26 characters are the 24 of the error text, its line feed and the L that begins the
        // next log line. If the line break were lost, the next text would follow on the same line
        // and the comparison would fail.
        EXPECT_EQ(log.compare(at, 26, "ERR > Not found I/O card\nL"), 0) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, CardState,
                         ::testing::Values(CardCase{"SimulatedCard", "[IO]\nDriver=sim\n", true},
                                           CardCase{"NoCard", "[IO]\nDriver=comedi\n", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Frame ----------------------------------------------------------------------------

TEST_F(ConsoleTest, FrameIsFixedAt1024By740WithTheSystemFont) {
    Start();
    EXPECT_EQ(frame->size(), QSize(1024, 740));
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize()) << "not resizable";
}

TEST_F(ConsoleTest, ALargerSystemFontGrowsTheForm) {
    const QFont old = QApplication::font();
    QFont big = old;
    big.setPointSizeF(old.pointSizeF() * 1.5);
    // The font belongs to the whole application and must be in place before Start, since the form
    // takes its measurements while it is being built.
    QApplication::setFont(big);
    Start();
    const QSize size = frame->size();
    const QFontMetrics counts(Ctl<QLabel>(IDC_SUCCESS)->font());
    const QFontMetrics fields(Ctl<QLabel>(IDC_DEVICE)->font());
    if (const char* d = std::getenv("ZORV_SCREENSHOT_DIR"))
        frame->grab().save(QString::fromStdString((std::filesystem::path(d) / "console-large-font.png").string()));
    // Everything measured has been copied into locals by now. Restoring comes before the checks so
    // that the tests that follow get the normal font whatever their outcome.
    QApplication::setFont(old);
    EXPECT_GE(size.width(), 1024);
    EXPECT_GT(size.height(), 740) << "the form grew to keep every control readable";
    // 132 * 1.5 is 198, with 26.4 allowed either way, because font heights do not scale exactly
    // with the point size. The fields below expect 48 within 6.4.
    EXPECT_NEAR(counts.height(), 132 * 1.5, 132 * 0.2);
    EXPECT_NEAR(fields.height(), 32 * 1.5, 32 * 0.2);
}
