// Work projects: applying the dialog's list, the current file through the passes, the
// load requests to the programmer and the project log eprj.log.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../SmallTmpfs.h"
#include "WorkTestSupport.h"
#include "settings/Keys.h"

namespace fs = std::filesystem;
using namespace worktest;
using console::kFileDone;
using console::kFileToDo;

namespace {

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string kSeparator = [] {
    std::string s;
    for (int i = 0; i < 16; ++i) s += "\xA6\xA1";
    return s + "\r\n";
}();

class WorkProjectTest : public ConsoleLogicTest {
protected:
    // A dialog listing names (a leading '+' ticks the row) in the folder dir/ws/<project>.
    TestDialog Dialog(const std::vector<std::string>& rows, const std::string& project = "A123") {
        TestDialog d;
        d.folder = (dir / "ws" / project).string();
        fs::create_directories(d.folder);
        for (const std::string& r : rows) {
            const bool ticked = r[0] == '+';
            d.items.push_back({ticked ? r.substr(1) : r, ticked});
        }
        return d;
    }
    // The programmer's pass of the current file, as the programming cycle reports it.
    void Pass() {
        logic->AdvanceWorkFile();
        Pump();
    }
    fs::path Log(const std::string& project = "A123") const { return dir / "ws" / project / "eprj.log"; }
};

TEST_F(WorkProjectTest, ProjectNameIsTheFoldersLastComponent) {
    struct Case {
        std::string folder, name;
    } cases[] = {{"/data/work/A123", "A123"}, {"A123", "A123"}, {"/data/work/A123/", "A123"},
                 {"/x/" + std::string(60, 'p'), std::string(49, 'p')}};
    for (const Case& c : cases) EXPECT_EQ(console::ProjectNameOf(c.folder), c.name) << c.folder;

    LinkWithDevice();
    EXPECT_EQ(Apply(Dialog({"a.hex"})), 1);
    EXPECT_EQ(logic->Project().projectName, "A123");
    EXPECT_EQ(logic->Project().projectLogName, "A123.eprj");
    EXPECT_EQ(form.Field(console::IDC_PROJECT), "A123");
    EXPECT_NE(form.LogText().find("LOG > A123.\r\n"), std::string::npos);
    EXPECT_TRUE(logic->ProjectLoaded());
}

TEST_F(WorkProjectTest, AnEmptyListAppliesNothing) {
    LinkWithDevice();
    EXPECT_EQ(Apply(Dialog({})), 0);
    EXPECT_EQ(logic->Project().projectName, "");
    EXPECT_FALSE(logic->ProjectLoaded());
}

TEST_F(WorkProjectTest, ApplyBeforeADeviceIsKnownLoadsNothing) {
    EXPECT_EQ(Apply(Dialog({"a.hex"})), 1);
    EXPECT_FALSE(logic->ProjectLoaded());
    EXPECT_EQ(logic->WorkFiles().currentFile, "a.hex");
}

TEST_F(WorkProjectTest, ListHoldsCountPlusTwoEntriesAndItsEndMark) {
    LinkWithDevice();
    Apply(Dialog({"a.hex", "+b.hex", "c.hex"}));
    const console::WorkFileList& f = logic->WorkFiles();
    EXPECT_EQ(f.count, 3);
    ASSERT_EQ(f.names.size(), 5u);
    EXPECT_EQ(f.names[3], "|||END|||");
    EXPECT_EQ(f.names[4], "");
    EXPECT_EQ(f.done, (std::vector<uint8_t>{kFileToDo, kFileDone, kFileToDo, kFileToDo, kFileToDo}));
    EXPECT_EQ(f.folder, (dir / "ws" / "A123").string());
    EXPECT_EQ(f.fileExtension, "hex");
    EXPECT_EQ(f.projectMode, 0);
}

// The current file through a list's passes: after each pass the next file to do; at the
// end of the list the first file again, with Cycle End checked (and its command handled)
// unless the list repeats.
TEST_F(WorkProjectTest, CurrentFileThroughThePasses) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        bool repeat;
        std::string start;
        std::vector<std::string> afterPasses;
        int cycleEndAfter;  // pass number (1-based) that checks Cycle End, 0 never
    } cases[] = {
        {"first ticked, no repeat", {"+f1.hex", "f2.hex", "f3.hex"}, false, "f2.hex", {"f3.hex", "f1.hex", "f2.hex"}, 2},
        {"first ticked, repeat", {"+f1.hex", "f2.hex", "f3.hex"}, true, "f2.hex",
         {"f3.hex", "f1.hex", "f2.hex", "f3.hex"}, 0},
        {"middle ticked", {"f1.hex", "+f2.hex", "f3.hex"}, false, "f1.hex", {"f3.hex", "f1.hex", "f2.hex"}, 2},
        {"every file ticked", {"+f1.hex", "+f2.hex"}, false, "f1.hex", {"f2.hex", "f1.hex"}, 2},
        {"last ticked", {"f1.hex", "f2.hex", "+f3.hex"}, false, "f1.hex", {"f2.hex", "f1.hex", "f2.hex", "f3.hex"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logic = std::make_unique<ConsoleLogic>(form);
        logic->SetLineStatus(&line);
        line.state = LINE_RUN;
        line.flags = 0;
        form.checked.clear();
        LinkWithDevice();
        Apply(Dialog(c.rows));
        logic->WorkFiles().repeat = c.repeat;
        EXPECT_EQ(logic->WorkFiles().currentFile, c.start);
        for (std::size_t i = 0; i < c.afterPasses.size(); ++i) {
            Pass();
            EXPECT_EQ(logic->WorkFiles().currentFile, c.afterPasses[i]) << "after pass " << i + 1;
            const bool cycleEnd = c.cycleEndAfter != 0 && static_cast<int>(i) + 1 >= c.cycleEndAfter;
            EXPECT_EQ(form.IsChecked(console::IDC_CYCLE_END), cycleEnd) << "after pass " << i + 1;
            EXPECT_EQ((line.flags & LF_CYCLE_END) != 0, cycleEnd) << "after pass " << i + 1;
        }
    }
}

TEST_F(WorkProjectTest, EveryFileTickedStartsAtTheFirstWithEveryFileToDo) {
    LinkWithDevice();
    Apply(Dialog({"+f1.hex", "+f2.hex", "+f3.hex"}));
    EXPECT_EQ(logic->WorkFiles().currentFile, "f1.hex");
    EXPECT_EQ(logic->WorkFiles().currentIndex, 0);
    for (uint8_t flag : logic->WorkFiles().done) EXPECT_EQ(flag, kFileToDo);
}

TEST_F(WorkProjectTest, TheEndOfTheListUnchecksTubeEnd) {
    line.state = LINE_RUN;
    LinkWithDevice();
    Apply(Dialog({"f1.hex"}));
    logic->WorkFiles().repeat = 0;
    form.checked[console::IDC_TUBE_END] = true;
    Pass();
    EXPECT_FALSE(form.IsChecked(console::IDC_TUBE_END));
    EXPECT_TRUE(form.IsChecked(console::IDC_CYCLE_END));
}

TEST_F(WorkProjectTest, NoProjectLoadedNoAdvance) {
    Apply(Dialog({"f1.hex", "f2.hex"}));  // no device: not loaded
    Pass();
    EXPECT_EQ(logic->WorkFiles().currentFile, "f1.hex");
    EXPECT_FALSE(fs::exists(Log()) && fs::file_size(Log()) > 0);
}

// eprj.log: emptied and headed at list position 0, appended after.
TEST_F(WorkProjectTest, ProjectLogIsRecreatedAtPositionZeroAndAppendedAfter) {
    LinkWithDevice();  // checksum 1FE0
    TestDialog d = Dialog({"f1.hex", "f2.hex", "f3.hex"});
    std::ofstream(Log(), std::ios::binary) << "old text\r\n";
    Apply(d);
    dates->Set({2024, 5, 14, 18, 7, 9}, 9 * 3600);  // local; UTC is 09:07:09
    Pass();
    EXPECT_EQ(ReadBytes(Log()), "2024/05/14 - 09:07:09\r\n" + kSeparator + "f1.hex\r\n");
    EXPECT_NE(form.LogText().find("SAV : f1.hex(1FE0)\r\n\r\n"), std::string::npos);
    Pass();
    EXPECT_EQ(ReadBytes(Log()), "2024/05/14 - 09:07:09\r\n" + kSeparator + "f1.hex\r\nf2.hex\r\n");
    Pass();  // f3, then the list starts again
    clock->Advance(3000);
    Pass();  // f1 again: a new log
    EXPECT_EQ(ReadBytes(Log()), "2024/05/14 - 09:07:12\r\n" + kSeparator + "f1.hex\r\n");
}

TEST_F(WorkProjectTest, ProjectLogHoldsNamesInCodePage949) {
    LinkWithDevice();
    // "한" is C7 D1 in code page 949; an invalid UTF-8 byte is kept as it is.
    Apply(Dialog({"\xED\x95\x9C.hex", "x\xFF.hex"}));
    Pass();
    Pass();
    const std::string bytes = ReadBytes(Log());
    EXPECT_NE(bytes.find(kSeparator + "\xC7\xD1.hex\r\nx\xFF.hex\r\n"), std::string::npos);
}

TEST_F(WorkProjectTest, AProjectLogThatCannotBeOpenedCostsTheEntry) {
    LinkWithDevice();
    TestDialog d = Dialog({"f1.hex", "f2.hex"});
    fs::create_directories(Log());  // a folder where the file should be
    Apply(d);
    Pass();
    EXPECT_NE(form.LogText().find("...\r\n"), std::string::npos);
    EXPECT_EQ(form.LogText().find("SAV : "), std::string::npos);
    EXPECT_EQ(logic->WorkFiles().currentFile, "f2.hex");  // the run goes on
}

// LoadCurrentFile: which paths are sent to the programmer, and how.
TEST_F(WorkProjectTest, LoadRequestsFollowTheExtensionTest) {
    struct Case {
        const char* what;
        std::string extension;
        bool projectMode;
        std::string file;
        bool sent;
    } cases[] = {
        {"hex file", "hex", false, "a.hex", true},
        {"upper-case extension", "HEX", false, "A.Hex", true},
        {"extension not in the path", "hex", false, "a.bin", false},
        {"extension only in the folder", "a123", false, "a.bin", true},
        {"project file", "eprj", true, "demo.eprj", true},
        {"name of 255 characters", "hex", false, std::string(251, 'n') + ".hex", true},
        {"name of 256 characters", "hex", false, std::string(252, 'n') + ".hex", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, bool>> requests;
        logic->SetProjectLoader([&](const std::string& path, bool asProject) {
            requests.emplace_back(path, asProject);
            return 1;
        });
        LinkWithDevice();
        TestDialog d = Dialog({c.file});
        d.extension = c.extension;
        d.projectMode = c.projectMode;
        Apply(d);
        logic->LoadCurrentFile();
        if (c.sent) {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].first, d.folder + "/" + c.file);
            EXPECT_EQ(requests[0].second, c.projectMode);
            EXPECT_EQ(logic->WorkFiles().loading, 1);
        } else {
            EXPECT_TRUE(requests.empty());
            EXPECT_EQ(logic->WorkFiles().loading, 0);
        }
    }
}

TEST_F(WorkProjectTest, LoadResultReachesTheSupplyOnlyForARequestOut) {
    int answer = 1;
    logic->SetProjectLoader([&](const std::string&, bool) { return answer; });
    LinkWithDevice();
    Apply(Dialog({"a.hex"}));

    logic->OnLoadResult("/w/A123/a.hex", true);  // nothing asked: logged only
    EXPECT_TRUE(line.loadResults.empty());
    EXPECT_NE(form.LogText().find("LOG > a.hex... SUCCES.\r\n"), std::string::npos);

    logic->LoadCurrentFile();
    logic->OnLoadResult("/w/A123/a.hex", false);
    EXPECT_EQ(line.loadResults, std::vector<bool>{false});
    EXPECT_NE(form.LogText().find("LOG > a.hex... ERROR.\r\n"), std::string::npos);
    EXPECT_EQ(logic->WorkFiles().loading, 0);

    answer = 0;  // the client could not send it: no result is awaited
    logic->LoadCurrentFile();
    EXPECT_EQ(logic->WorkFiles().loading, 0);
    logic->OnLoadResult("/w/A123/a.hex", true);
    EXPECT_EQ(line.loadResults.size(), 1u);
}

// Over the serial line alone there is nothing to load: the supply hears "loaded" at once,
// with or without a work project, and the programmer client is not asked.
TEST_F(WorkProjectTest, WithoutTheRemoteLinkTheLoadIsDoneAtOnce) {
    int requests = 0;
    logic->SetProjectLoader([&](const std::string&, bool) { return ++requests; });
    logic->Running().options &= ~OPT_REMOTE_LINK;
    logic->LoadCurrentFile();
    Apply(Dialog({"a.hex"}));
    logic->LoadCurrentFile();
    EXPECT_EQ(line.loadResults, (std::vector<bool>{true, true}));
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(logic->WorkFiles().loading, 0);
}

TEST_F(WorkProjectTest, ADifferentTubeLengthIsTakenAndSaved) {
    LinkWithDevice();
    TestDialog d = Dialog({"a.hex"});
    d.tubeLength = 40;
    Apply(d);
    EXPECT_EQ(logic->Running().tubeLength, 40);
    EXPECT_EQ(line.tubeLength, 40);
    EXPECT_EQ(form.Field(console::IDC_TUBE_LENGTH), "40");
    EXPECT_EQ(settings::keys::TubeLength.Read(), 40);
}

TEST_F(WorkProjectTest, DeviceAndChecksumAreKeptAndShown) {
    logic->OnDeviceReported("KV24C16");
    logic->OnChecksumReported(0x00ABCDEF);
    EXPECT_EQ(logic->Project().deviceName, "KV24C16");
    EXPECT_EQ(logic->Project().checksumText, "ABCDEF");
    EXPECT_EQ(form.Field(console::IDC_DEVICE), "KV24C16");
    EXPECT_EQ(form.Field(console::IDC_CHECKSUM), "ABCDEF");
}

}  // namespace

// On a full disk a write of eprj.log that fails leaves the file byte for byte as it was
// (no half entry for the next one to be glued to), and costs the entry as any failed
// write does.
TEST_F(WorkProjectTest, AFailedProjectLogWriteOnAFullDiskLeavesTheLogAsItWas) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;  // the first row not ticked is written
    } cases[] = {
        {"appended entry", {"+f1.hex", std::string(200, 'n') + ".hex"}},
        {"new log at the first file", {"f1.hex"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallTmpfs fs("16k");
        if (!fs.Mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
        LinkWithDevice();
        TestDialog d = Dialog(c.rows);
        d.folder = fs.Dir() + "/A123";
        fs::create_directories(d.folder);
        const fs::path log = fs::path(d.folder) / "eprj.log";
        // An old log just short of one page: the next entry needs a second one.
        std::string old = "2024/05/14 - 09:07:09\r\n" + kSeparator;
        while (old.size() < 4096 - 100) old += "older.hex\r\n";
        std::ofstream(log, std::ios::binary) << old;
        Apply(d);
        const std::string before = ReadBytes(log);
        ASSERT_TRUE(fs.Fill());
        const std::size_t savedBefore = form.LogText().size();

        Pass();
        EXPECT_EQ(ReadBytes(log), before);
        const std::string shown = form.LogText().substr(savedBefore);
        EXPECT_NE(shown.find("...\r\n"), std::string::npos);
        EXPECT_EQ(shown.find("SAV : "), std::string::npos);
    }
}

// A folder named like a data file fails to load as a missing file does, and is never
// sent to the programmer.
TEST_F(WorkProjectTest, AFolderNamedLikeADataFileFailsToLoad) {
    std::vector<std::string> requests;
    logic->SetProjectLoader([&](const std::string& path, bool) {
        requests.push_back(path);
        return 1;
    });
    LinkWithDevice();
    TestDialog d = Dialog({"x.hex", "y.hex"});
    fs::create_directories(fs::path(d.folder) / "x.hex");
    std::ofstream(fs::path(d.folder) / "y.hex") << ":00000001FF\r\n";
    Apply(d);
    logic->LoadCurrentFile();
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(line.loadResults, std::vector<bool>{false});
    EXPECT_NE(form.LogText().find("LOG > x.hex... ERROR.\r\n"), std::string::npos);
    EXPECT_EQ(logic->WorkFiles().loading, 0);

    Pass();  // a regular file is sent as before
    logic->LoadCurrentFile();
    EXPECT_EQ(requests, std::vector<std::string>{d.folder + "/y.hex"});
}
