// The windows' language: chosen from [MISC] Language and the locale, and the Korean
// translation complete and in use; the English texts stay as they are.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QXmlStreamReader>

#include "app/CMainFrame.h"
#include "app/Language.h"

namespace {

// An explicit en or ko beats the locale, and " KO " shows that case and outer spaces do not
// matter. The unknown fr follows the locale, as an empty setting does.
TEST(Language, ChosenFromTheSettingOrTheLocale) {
    struct Case {
        const char* setting;
        const char* locale;
        const char* want;
    } cases[] = {
        {"", "ko_KR", "ko"},  {"auto", "ko_KR", "ko"}, {"", "en_US", "en"}, {"", "de_DE", "en"},
        {"", "C", "en"},      {"en", "ko_KR", "en"},   {"ko", "en_US", "ko"}, {" KO ", "C", "ko"},
        {"fr", "ko_KR", "ko"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lang::Choose(c.setting, QLocale(c.locale)).toStdString(), c.want) << c.setting << " " << c.locale;
}

TEST(Language, TheKoreanTranslationHasEveryText) {
    QFile f(ZORV_TS_FILE);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    int messages = 0;
    while (!xml.atEnd()) {
        // False also means an end tag, so only atEnd ends the loop; a parse error sets that too.
        if (!xml.readNextStartElement()) continue;
        if (xml.name() == u"translation") {
            ++messages;
            EXPECT_NE(xml.attributes().value("type"), u"unfinished");
            // This also consumes the end tag. A child element, such as a plural form, would raise
            // a parse error and end the loop early.
            EXPECT_FALSE(xml.readElementText().isEmpty());
        }
    }
    // Without this floor, a parse that stopped early could pass with little or nothing checked.
    EXPECT_GT(messages, 200);
}

TEST(Language, TheMenusFollowTheLanguage) {
    ASSERT_TRUE(lang::Apply("ko"));
    {
        CMainFrame frame;
        const QList<QAction*> menus = frame.menuBar()->actions();
        ASSERT_GE(menus.size(), 4);
        EXPECT_EQ(menus[0]->text(), QString::fromUtf8("파일(&F)"));
        EXPECT_EQ(menus[1]->text(), QString::fromUtf8("핸들러(&A)"));
        // Qt's own standard buttons come in Korean too.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("취소"));
    }
    // The Korean frame is already destroyed; the new one is built after the switch.
    ASSERT_TRUE(lang::Apply("en"));
    CMainFrame frame;
    EXPECT_EQ(frame.menuBar()->actions()[0]->text(), "&File");
}

}  // namespace

int main(int argc, char** argv) {
    // Must exist before the tests create widgets.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
