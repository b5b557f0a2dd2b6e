// The feed's JSON: texts escaped as JSON requires, bytes that are not UTF-8 replaced, and
// numbers written the same way whatever the locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "TestSubscriber.h"
#include "journal/JournalFolder.h"
#include "fleet/Json.h"
#include "fleet/Payloads.h"

TEST(FeedJson, TextsAreEscapedAndAlwaysValidUtf8) {
    struct Case {
        const char* text;
        const char* json;
    } cases[] = {
        {"plain", R"("plain")"},
        {"quote \" and \\ backslash", R"("quote \" and \\ backslash")"},
        {"ALM > ZIF defected : 03\r\n\r\n", R"("ALM > ZIF defected : 03\r\n\r\n")"},
        {"tab\tbell\x07 del\x7F", R"("tab\tbell\u0007 del\u007f")"},
        {"\xEC\xA7\x84\xEB\x8B\xA8", "\"\xEC\xA7\x84\xEB\x8B\xA8\""},  // Korean in UTF-8 stays
        {"\xB0\xA1.hex", "\"\xEF\xBF\xBD\xEF\xBF\xBD.hex\""},             // CP949 bytes do not
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                     // an overlong '/'
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},     // a surrogate
        {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},             // a sequence cut short
    };
    for (const Case& c : cases) {
        const std::string json = fleet::JsonString(c.text);
        EXPECT_EQ(json, c.json) << c.text;
        // The string is also parsed as a member value, which catches an error in the expected text
        // itself, not only a difference from it.
        EXPECT_TRUE(fleet::test::IsJsonObject("{\"t\":" + json + "}")) << json;
    }
}

TEST(FeedJson, NumbersKeepTheirPointUnderADecimalCommaLocale) {
    // A Qt program takes the C locale from the environment; de_DE writes 96,0. Without an
    // installed one, glibc's localedef makes it in the test's folder.
    journal::test::JournalFolder folder;
    // setlocale returns null and changes nothing when the locale is not installed.
    const char* locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!locale) {
        // The output path contains a slash, so localedef writes the locale into that directory and
        // not into the system's archive. The quotes keep the path one shell word.
        const std::string make = "localedef -i de_DE -f UTF-8 '" + folder.File("de_DE.UTF-8") + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) == 0) {
            ::setenv("LOCPATH", folder.Path().c_str(), 1);
            // glibc looks at LOCPATH while setlocale runs, so the variable is needed for this call
            // alone.
            locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
            ::unsetenv("LOCPATH");
        }
    }
    if (!locale) GTEST_SKIP() << "no decimal-comma locale (glibc's locale sources are missing)";
    char shown[16];
    std::snprintf(shown, sizeof shown, "%.1f", 96.04);
    // Shows that the comma locale is really in force. Without that, the check of the JSON text
    // below would prove nothing.
    ASSERT_STREQ(shown, "96,0") << "the locale writes a decimal comma";
    fleet::JsonObject o;
    o.AddFixed("yield", 96.04, 1).AddFixed("uph", 733.5, 0).AddFixed("nan", std::nan(""), 1).Add("n", -3);
    // The locale belongs to the whole process, so the C one is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, "C");
    // 96.04 with one decimal is 96.0 and 733.5 with none rounds up to 734. JSON has no way to
    // write NaN, so it becomes null.
    EXPECT_EQ(o.Text(), R"({"yield":96.0,"uph":734,"nan":null,"n":-3})");
}

TEST(FeedJson, AnAlarmLineLosesItsTagAndLineEnds) {
    // The "ALM > " tag goes, and so do both CR LF pairs at the end, not just the last one.
    EXPECT_EQ(fleet::AlarmText("ALM > ZIF defected : 03\r\n\r\n"), "ZIF defected : 03");
    // A line end inside the text stays, but as a single LF in place of CR LF.
    EXPECT_EQ(fleet::AlarmText("ALM > pressed emergency switch.\r\npress run switch after release emergency switch "
                               "at left side.\r\n"),
              "pressed emergency switch.\npress run switch after release emergency switch at left side.");
    EXPECT_EQ(fleet::AlarmText("ALM > Remote communication failure!\r\n"), "Remote communication failure!");
}

TEST(FeedJson, ADeviceRecordCarriesEveryField) {
    journal::DeviceRecord r;
    // The sequence number and the handler together make the uid, here "line07:17".
    r.seq = 17;
    r.utc = "2026-12-19T16:30:28.123Z";
    r.handler = "line07";
    r.member = "op1";
    r.project = "demo";
    r.file = "a \"b\".hex";
    r.device = "KV24C16";
    r.checksum = "1A2B";
    r.serial = "";
    r.operation = "program";
    r.result = "pass";
    r.resultText = "OK";
    r.insertion = 4711;
    r.tube = 0;
    r.tubePosition = 3;
    r.cycleMs = 2500;
    // Only stages 0 and 2 are set. The others stay 0 and are still written, so a stage keeps its
    // place in the array: [10,0,1500,0,0].
    r.stageMs[0] = 10;
    r.stageMs[2] = 1500;
    r.reportFile = "demo.eprj";
    r.reportDate = "2026/12/19";
    const std::string json = fleet::DevicePayload(r);
    ASSERT_TRUE(fleet::test::IsJsonObject(json)) << json;
    // JsonField hands back numbers and arrays as text too, so each expected value is a string.
    const std::pair<const char*, const char*> fields[] = {
        {"uid", "line07:17"}, {"seq", "17"},         {"utc", "2026-12-19T16:30:28.123Z"},
        {"handler", "line07"}, {"member", "op1"},    {"project", "demo"},
        {"file", "a \"b\".hex"}, {"device", "KV24C16"}, {"checksum", "1A2B"},
        {"serial", ""},       {"operation", "program"}, {"result", "pass"},
        {"resultText", "OK"}, {"insertion", "4711"}, {"tube", "0"},
        {"tubePosition", "3"}, {"cycleMs", "2500"},  {"stageMs", "[10,0,1500,0,0]"},
        {"alarm", ""},        {"reportFile", "demo.eprj"}, {"reportDate", "2026/12/19"},
    };
    for (const auto& [name, value] : fields) EXPECT_EQ(fleet::test::JsonField(json, name), value) << name;
}
