// The console in Korean: every window and dialog walked as the operator sees it, with no
// English text left but names, units and the log; the alarm help and the keys' table in
// Korean; and the log and the files the console writes byte for byte as in English.
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "ConsoleWindows.h"
#include "EnglishWalk.h"
#include "app/AlarmHelp.h"
#include "app/ConsoleKeys.h"
#include "app/HelpWindow.h"
#include "app/ConsoleTexts.h"
#include "app/FormStyle.h"
#include "programmer/ui/ButtonArt.h"
#include "app/Language.h"
#include "widgets/MessageBox.h"

#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace {

namespace fs = std::filesystem;
using namespace console;
using windowwalk::WindowCase;

// What stays English on purpose: the log (other programs read the lines) and the alarm's
// line as the log has it (the alarm help is found by it), also in the alarm trace's title.
const QSet<QString> kKeptEnglish = {"log", "stateDetail", "traceTitle"};

class KoreanWalk : public windowwalk::WindowWalk, public ::testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override {
        windowwalk::WindowWalk::SetUp();
        // As main() does before any window, for a Korean locale or [MISC] Language=ko.
        ASSERT_TRUE(lang::Apply("ko"));
        check = [](QWidget* w) { return entest::EnglishTexts(w, kKeptEnglish); };
        checkText = [](const QString& text) {
            return entest::IsEnglish(text) ? QStringList{"drawn \"" + text + "\""} : QStringList();
        };
    }
    void TearDown() override {
        windowwalk::WindowWalk::TearDown();
        lang::Apply("en");
    }
};

TEST_P(KoreanWalk, NoEnglishTextIsLeft) {
    const QStringList english = GetParam().walk(*this);
    EXPECT_TRUE(english.isEmpty()) << GetParam().name << ": " << english.size() << " English texts\n  "
                                   << english.join("\n  ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, KoreanWalk, ::testing::ValuesIn(windowwalk::Windows()),
                         [](const ::testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

// The walk itself: it finds English among Korean, and lets names, units and keys pass.
TEST(EnglishWalk, TellsEnglishFromKeptWords) {
    struct Case {
        const char* text;
        bool english;
    } cases[] = {
        {"Start", true},
        {"\xec\x8b\x9c\xec\x9e\x91(&S)", false},                 // 시작(&S)
        {"\xed\x8a\x9c\xeb\xb8\x8c \xea\xb8\xb8\xec\x9d\xb4 (mm)", false},  // 튜브 길이 (mm)
        {"PG4UW \xec\x97\xb0\xea\xb2\xb0", false},                 // PG4UW 연결
        {"F5", false},
        {"ZorvCons 1.2.3", false},
        {"Cylinder Control", true},
        {"\xec\x8b\xa4\xeb\xa6\xb0\xeb\x8d\x94 Control", true},   // 실린더 Control
        {"ZorvCons.ini", false},
        {"DI12", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(entest::IsEnglish(QString::fromUtf8(c.text)), c.english) << c.text;
}

// The Help window: its tables' headings, the alarms' part, cause and remedy and the keys'
// buttons and what they do all in Korean; the alarm's line itself as the log has it.
TEST_F(KoreanWalk, TheHelpWindowAndItsTablesAreKorean) {
    StartConsole();
    QAction* help = nullptr;
    for (QAction* a : frame->findChildren<QAction*>())
        if (a->shortcut() == app::ConsoleKeys::HelpKey()) help = a;
    ASSERT_NE(help, nullptr);
    help->trigger();
    Pump();
    app::HelpWindow* window = frame->HelpWindow();
    ASSERT_NE(window, nullptr);
    QStringList english = check(window);
    for (auto* tab : {"alarmTable", "keyTable"}) {
        auto* t = window->findChild<QTableWidget*>(tab);
        ASSERT_NE(t, nullptr) << tab;
        ASSERT_GT(t->rowCount(), 0) << tab;
        for (int row = 0; row < t->rowCount(); ++row)
            for (int col = 0; col < t->columnCount(); ++col) {
                if (QLatin1String(tab) == QLatin1String("alarmTable") && col == 1) continue;  // the log line
                const QString text = t->item(row, col) ? t->item(row, col)->text() : QString();
                EXPECT_FALSE(text.isEmpty()) << tab << " " << row << " " << col;
                if (entest::IsEnglish(text)) english << QStringLiteral("%1 %2,%3: %4").arg(tab).arg(row).arg(col).arg(text);
            }
    }
    EXPECT_TRUE(english.isEmpty()) << english.join("\n  ").toStdString();
    const QTableWidget* alarms = window->findChild<QTableWidget*>("alarmTable");
    EXPECT_EQ(alarms->item(0, 1)->text(), app::AlarmHelp::Display(app::AlarmHelp::Catalogue().Entries()[0].log));
    window->close();
}

// Every alarm of the help has its cause and remedy in Korean, and the part of the machine.
TEST(AlarmHelpKorean, EveryCauseAndRemedyIsTranslated) {
    ConsoleTestApp();  // the translations are the application's
    ASSERT_TRUE(lang::Apply("ko"));
    const auto& entries = app::AlarmHelp::Catalogue().Entries();
    ASSERT_FALSE(entries.empty());
    for (const app::AlarmEntry& e : entries)
        for (const QString* text : {&e.where, &e.cause, &e.remedy}) {
            const QString ko = app::AlarmHelp::Translated(*text);
            EXPECT_FALSE(entest::IsEnglish(ko)) << e.log.toStdString() << ": " << ko.toStdString();
        }
    ASSERT_TRUE(lang::Apply("en"));
    EXPECT_EQ(app::AlarmHelp::Translated(entries[0].cause), entries[0].cause);
}


// The View and Handler menus get the windows' entries in Korean too (they were looked for
// by their English titles).
TEST_F(KoreanWalk, TheWindowsEntriesAreInTheMenusInKorean) {
    StartConsole();
    for (const char* entry : {"showProductionWindow", "showMachineWindow", "openAlarmTrace", "socketChanged"}) {
        QAction* a = frame->findChild<QAction*>(entry);
        ASSERT_NE(a, nullptr) << entry;
        EXPECT_FALSE(entest::IsEnglish(a->text())) << entry << ": " << a->text().toStdString();
    }
}

// The logic's texts for the status bar and the title, shown in Korean piece by piece;
// an unknown text and every text in English stay as they are.
TEST(ConsoleTextsKorean, TheLogicsTextsAreShownInKorean) {
    struct Case {
        const char* english;
        const char* korean;
    } cases[] = {
        {"Ready", "\xec\xa4\x80\xeb\xb9\x84"},  // 준비
        {"Run 12 \xC2\xB7 310 /h \xC2\xB7 last 12: 305 /h \xC2\xB7 91.7 %",
         "\xec\x9a\xb4\xec\xa0\x84 12\xea\xb0\x9c \xC2\xB7 310 /h \xC2\xB7 \xec\xb5\x9c\xea\xb7\xbc 12\xea\xb0\x9c: 305 /h "
         "\xC2\xB7 91.7 %"},  // 운전 12개 · 310 /h · 최근 12개: 305 /h · 91.7 %
        {"Socket 93 % worn \xC2\xB7 PASS nearly full 48/51",
         "\xec\x86\x8c\xec\xbc\x93 \xeb\xa7\x88\xeb\xaa\xa8 93 % \xC2\xB7 \xec\x96\x91\xed\x92\x88 \xed\x8a\x9c\xeb\xb8\x8c "
         "\xea\xb1\xb0\xec\x9d\x98 \xec\xb0\xb8 48/51"},  // 소켓 마모 93 % · 양품 튜브 거의 참 48/51
        {"Kolvar7100 control software - [op1 / Operator One (Worker)]",
         "Kolvar7100 \xec\xa0\x9c\xec\x96\xb4 \xec\x86\x8c\xed\x94\x84\xed\x8a\xb8\xec\x9b\xa8\xec\x96\xb4 - [op1 / Operator "
         "One (\xec\x9e\x91\xec\x97\x85\xec\x9e\x90)]"},  // Kolvar7100 제어 소프트웨어 - [... (작업자)]
        {"not a text of the console", "not a text of the console"},
    };
    ConsoleTestApp();
    ASSERT_TRUE(lang::Apply("ko"));
    for (const Case& c : cases)
        EXPECT_EQ(app::ConsoleTexts::Shown(c.english).toStdString(), c.korean) << c.english;
    ASSERT_TRUE(lang::Apply("en"));
    for (const Case& c : cases) EXPECT_EQ(app::ConsoleTexts::Shown(c.english).toStdString(), c.english);
}

// The log and the project log file are the same bytes in Korean as in English: other
// programs read them, and the alarm help is found by the logged alarm line.
class SameFilesInBothLanguages : public ConsoleTest {
protected:
    struct Written {
        std::string log;      // the log view's lines
        std::string eprjLog;  // the project folder's eprj.log
        std::vector<std::string> boxes;  // the message boxes' texts as the hook saw them
    };

    Written RunOnce(const char* language) {
        EXPECT_TRUE(lang::Apply(language));
        const fs::path folder = dir / "ws" / "projects" / "P77";
        fs::create_directories(folder);
        for (const char* name : {"a.hex", "b.hex"}) std::ofstream(folder / name) << ":00000001FF\n";
        // Any free port for the remote control: tests run side by side.
        Start("[MISC]\nWorkProjectFolder=" + folder.string() + "\nFileExt=hex\n[REMOTELIB]\nADDRESS=127.0.0.1\nPORT=0\n");
        view->Logic().OnDeviceReported("KV24C16");
        Written w;
        ui::SetAnswerHook([&w](const std::string& text, const std::string&) {
            w.boxes.push_back(text);
            return ui::Answer::Ok;
        });
        records::test::ModalDriver<programmer::ui::CWorkProjectDlg> dialog([&](programmer::ui::CWorkProjectDlg* d) {
            auto* list = d->findChild<QTableWidget*>();
            ASSERT_NE(list, nullptr);
            list->item(0, 0)->setCheckState(Qt::Checked);
            d->ApplyWorkProjects();
            d->done(0);
        });
        Post(msg::WM_COMMAND, ID_LOAD_PROJECT);
        EXPECT_TRUE(dialog.Ran());
        // A device passed: the project log gets its entry (at a time of the test's own).
        CivilTime at;
        at.year = 2026, at.month = 12, at.day = 19, at.hour = 8;
        view->Logic().SetDateSource(std::make_unique<SettableDateSource>(at));
        view->Logic().AdvanceWorkFile();
        // An alarm line as the line controller logs it.
        view->Logic().LogLine("ALM > Device jam egress!\r\n\r\n");
        Pump();
        ui::SetAnswerHook(nullptr);
        w.log = LogText();
        std::ifstream in(folder / "eprj.log", std::ios::binary);
        w.eprjLog.assign(std::istreambuf_iterator<char>(in), {});
        view->OnDestroyWindow();
        app.reset();
        frame = nullptr;
        view = nullptr;
        fs::remove_all(dir / "ws" / "projects");
        return w;
    }
    void TearDown() override {
        ConsoleTest::TearDown();
        lang::Apply("en");
    }
};

TEST_F(SameFilesInBothLanguages, TheLogAndTheProjectLogAreTheSameBytes) {
    const Written en = RunOnce("en");
    const Written ko = RunOnce("ko");
    ASSERT_FALSE(en.eprjLog.empty());
    ASSERT_NE(en.log.find("LOG > P77."), std::string::npos) << en.log;
    ASSERT_NE(en.log.find("ALM > Device jam egress!"), std::string::npos) << en.log;
    EXPECT_EQ(ko.eprjLog, en.eprjLog);
    EXPECT_EQ(ko.boxes, en.boxes);
    // The lines as they are, but for what differs from one start to the next: the times and
    // the addresses of the scan's task interfaces.
    static const std::regex varying("[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)?|open at [0-9a-f]+");
    EXPECT_EQ(std::regex_replace(ko.log, varying, "*"), std::regex_replace(en.log, varying, "*"));
}

}  // namespace

namespace {

// The words drawn in the pictures: the button and socket pictures carry the word in the
// operator's language under an unchanged drawing; the dialogs' picture buttons too.
TEST(PictureWordsKorean, TheWordUnderEachPictureIsRedrawnInKorean) {
    struct Case {
        int picture;
        int bandTop;  // where the word's band begins
    } cases[] = {{PIC_START, 40},      {PIC_PAUSE, 40},       {PIC_CYCLE_END, 40}, {PIC_TUBE_END, 40},
                 {PIC_HOME, 40},       {PIC_INPUT, 40},       {PIC_PROJECT, 40},   {PIC_EMERGENCY, 40},
                 {PIC_EXIT, 40},       {PIC_CHIP_GREY, 100},  {PIC_CHIP_GREEN, 100}, {PIC_CHIP_RED, 100},
                 {PIC_CHIP_WHITE, 100}, {PIC_CHIP_HOURGLASS, 100}};
    ConsoleTestApp();
    for (const Case& c : cases) {
        ASSERT_TRUE(lang::Apply("en"));
        const QImage en = formstyle::LoadPicture(c.picture).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_TRUE(lang::Apply("ko"));
        const QImage ko = formstyle::LoadPicture(c.picture).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(en.isNull()) << c.picture;
        ASSERT_EQ(en.size(), ko.size()) << c.picture;
        EXPECT_EQ(en.copy(0, 0, en.width(), c.bandTop), ko.copy(0, 0, ko.width(), c.bandTop))
            << c.picture << ": the drawing stays as it is";
        const int band = en.height() - c.bandTop;
        EXPECT_NE(en.copy(0, c.bandTop, en.width(), band), ko.copy(0, c.bandTop, ko.width(), band))
            << c.picture << ": the word is Korean";
    }
    for (auto picture : {programmer::ui::ButtonPicture::Apply, programmer::ui::ButtonPicture::Update,
                         programmer::ui::ButtonPicture::Close}) {
        ASSERT_TRUE(lang::Apply("en"));
        const QImage en = programmer::ui::DrawButtonPicture(picture).toImage();
        ASSERT_TRUE(lang::Apply("ko"));
        EXPECT_NE(programmer::ui::DrawButtonPicture(picture).toImage(), en) << int(picture);
    }
    ASSERT_TRUE(lang::Apply("en"));
}

}  // namespace
