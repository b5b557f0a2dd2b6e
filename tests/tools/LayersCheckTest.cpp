// The layer check (tools/check-layers.py with tools/layers.txt) on small trees in a scratch
// folder: each case writes a few files, runs the check as CI runs it and reads its verdict.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/ShellRun.h"

namespace fs = std::filesystem;

namespace {

using CheckRun = testshell::ShellRun;

CheckRun Check(const fs::path& top, const fs::path& layers) {
    return testshell::Shell("python3 '" ZORV_SOURCE "/tools/check-layers.py' '" + top.string() + "' --layers '" +
                            layers.string() + "' 2>&1");
}

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

const char* const kLayers =
    "order: app -> dialogs -> widgets -> logic -> core -> drivers -> base -> platform\n"
    "app: src/app\n"
    "dialogs: src/records/ui\n"
    "widgets: src/widgets\n"
    "logic: src/app/console\n"
    "core: src/line sim/machine\n"
    "drivers: src/drivers remotelib\n"
    "base: src/common\n"
    "platform: src/platform\n";

// A tree whose includes all point down or sideways.
const std::vector<std::pair<std::string, std::string>> kCleanTree = {
    {"src/platform/UiQueue.h", "#pragma once\n#include <cstdint>\n"},
    {"src/platform/UiQueue.cpp", "#include \"platform/UiQueue.h\"\n#include \"Local.h\"\n"},
    {"src/platform/Local.h", "#pragma once\n"},
    {"src/common/Messages.h", "#include \"platform/UiQueue.h\"\n"},
    {"src/common/Version.cpp", "#include \"common/Version.h\"\n"},  // generated: not in the tree
    {"src/drivers/IoDriver.cpp", "#include \"common/Messages.h\"\n"},
    {"remotelib/Lib.cpp", "#include \"common/Messages.h\"\n"},
    {"src/line/Liner.h", "#include \"drivers/IoDriver.cpp\"\n#include \"remotelib/Lib.cpp\"\n"},
    {"sim/machine/Machine.cpp", "#include \"line/Liner.h\"\n#include \"sim/machine/Machine.h\"\n"},
    {"sim/machine/Machine.h", "#pragma once\n"},
    {"src/app/console/Logic.cpp", "#include \"line/Liner.h\"\n"},
    {"src/widgets/Led.cpp", "#include \"app/console/Logic.cpp\"\n"},
    {"src/records/ui/Dialog.cpp", "#include \"widgets/Led.cpp\"\n// #include \"app/Frame.h\" in a comment\n"},
    {"src/app/Frame.cpp", "#include \"records/ui/Dialog.cpp\"\n#include \"platform/UiQueue.h\"\n"},
};

class LayersCheck : public ::testing::Test {
protected:
    void SetUp() override {
        top = fs::temp_directory_path() / ("zlayers-" + std::to_string(getpid()));
        fs::remove_all(top);
        for (const auto& [path, text] : kCleanTree) Write(top / path, text);
        Write(top / "layers.txt", kLayers);
    }
    void TearDown() override { fs::remove_all(top); }
    fs::path top;
};

TEST_F(LayersCheck, PassesATreeWhoseIncludesPointDown) {
    const CheckRun r = Check(top, top / "layers.txt");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "");
}

// Each case adds one file to the clean tree; the check must fail and name the file, the
// line and what it names (both layers with their folders, or the folder without a layer).
TEST_F(LayersCheck, FailsOnAnIncludeThatPointsUpOrAFolderWithoutALayer) {
    struct Case {
        const char* path;
        const char* text;
        const char* said;
    };
    const Case cases[] = {
        // The platform's queue reading the program's message catalogue.
        {"src/platform/Timers.cpp", "#include <map>\n\n#include \"common/Messages.h\"\n",
         "src/platform/Timers.cpp:3: includes \"common/Messages.h\": platform (src/platform) -> base "
         "(src/common) points up a layer"},
        // The console's logic reading a dialog folder.
        {"src/app/console/Tubes.h", "#include \"records/ui/Dialog.cpp\"\n",
         "src/app/console/Tubes.h:1: includes \"records/ui/Dialog.cpp\": logic (src/app/console) -> "
         "dialogs (src/records/ui) points up a layer"},
        // A relative path is followed to the folder it reaches.
        {"src/line/Scan.cpp", "#include \"line/Liner.h\"\n#include \"../widgets/Led.cpp\"\n",
         "src/line/Scan.cpp:2: includes \"../widgets/Led.cpp\": core (src/line) -> widgets (src/widgets) "
         "points up a layer"},
        // The simulated machine reaching into the operator logic.
        {"sim/machine/Rig.cpp", "  #  include \"app/console/Logic.cpp\"\n",
         "sim/machine/Rig.cpp:1: includes \"app/console/Logic.cpp\": core (sim/machine) -> logic "
         "(src/app/console) points up a layer"},
        // A new folder is refused until the layer file names it.
        {"src/fresh/New.cpp", "#include \"platform/UiQueue.h\"\n", "src/fresh: folder has no layer"},
        // An include of a folder with sources but no layer.
        {"src/line/Odd.cpp", "#include \"src/fresh/New.h\"\n", "of src/fresh, a folder with no layer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Write(top / c.path, c.text);
        if (std::string(c.path) == "src/line/Odd.cpp") Write(top / "src/fresh/New.h", "#pragma once\n");
        const CheckRun r = Check(top, top / "layers.txt");
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        fs::remove(top / c.path);
        fs::remove_all(top / "src/fresh");
    }
    // And the tree is clean again.
    EXPECT_EQ(Check(top, top / "layers.txt").code, 0);
}

// A layer file that cannot be read as one is an error of its own, not a pass.
TEST_F(LayersCheck, RefusesAFaultyLayerFile) {
    const std::pair<const char*, const char*> files[] = {
        {"no order", "app: src/app\n"},
        {"unknown layer", "order: app -> platform\napp: src/app\nlogic: src/app/console\n"},
        {"folder twice", "order: app -> platform\napp: src/app\nplatform: src/app\n"},
        {"no colon", "order: app -> platform\nsrc/app\n"},
    };
    for (const auto& [what, text] : files) {
        SCOPED_TRACE(what);
        Write(top / "bad.txt", text);
        const CheckRun r = Check(top, top / "bad.txt");
        EXPECT_EQ(r.code, 2) << r.out;
    }
}

// The project's own tree with its own layer file.
TEST(LayersOfTheTree, PointOneWay) {
    const CheckRun r = Check(ZORV_SOURCE, ZORV_SOURCE "/tools/layers.txt");
    EXPECT_EQ(r.code, 0) << r.out;
}

}  // namespace
