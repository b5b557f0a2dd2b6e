#pragma once
// The console's operator logic without widgets, for the work project and work report
// tests: a form that remembers what it was told, a line controller the test sets, a work
// project dialog stand-in, a scratch folder and, on request, a provisioned SQLite records
// database. The UI queue runs on the test's thread; the clock is simulated.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CycleTestSupport.h"
#include "app/console/ConsoleLogic.h"
#include "platform/Clock.h"
#include "platform/UiQueue.h"
#include "programmer/WorkProjectSource.h"
#include "records/Query.h"

namespace worktest {

// The form that remembers every field, check box and log line (shared with the
// programming cycle tests).
using RecordingForm = cycletest::Form;

class RecordingLine : public LineStatus {
public:
    int32_t State() const override { return state; }
    uint32_t Flags() const override { return flags; }
    bool GetInput(int) const override { return false; }
    void SetFlags(uint32_t mask, bool on) override { flags = on ? (flags | mask) : (flags & ~mask); }
    void LoadProjectResult(bool ok) override { loadResults.push_back(ok); }
    void SetTubeLength(int32_t length) override { tubeLength = length; }

    int32_t state = LINE_READY;
    uint32_t flags = 0;
    int32_t tubeLength = 0;
    std::vector<bool> loadResults;
};

// What the console reads from the work project dialog at Apply.
class TestDialog : public programmer::WorkProjectSource {
public:
    std::string GetFolder() const override { return folder; }
    std::string FileExtension() const override { return extension; }
    bool ProjectMode() const override { return projectMode; }
    bool Repeat() const override { return repeat; }
    int32_t TubeLength() const override { return tubeLength; }
    int ItemCount() const override { return static_cast<int>(items.size()); }
    std::vector<programmer::WorkProjectItem> Items() const override { return items; }

    std::string folder;
    std::string extension = "hex";
    bool projectMode = false;
    bool repeat = true;
    int32_t tubeLength = 51;
    std::vector<programmer::WorkProjectItem> items;
};

// One row of work_report as a test reads it back.
struct ReportRow {
    int32_t total = -1, pass = -1, fail = -1, times = -1;
    std::string worker, chksum;
};

class ConsoleLogicTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The records database: a fresh SQLite file with both tables, connected to the logic.
    void UseDatabase();
    // The same on a server of the test's choice (an empty schema there gets both tables).
    void UseDatabase(const std::string& serverConnection);
    // The row of a key, or nullopt-like total -1 when there is none.
    ReportRow Row(const std::string& device, const std::string& eprjFile, const std::string& date);
    int RowCount();
    // Lines of today's data log of refused work_report statements.
    std::vector<std::string> DataLogLines() const;

    // The remote-control link in use (bit 0x200) and the programmer's device known.
    void LinkWithDevice(const std::string& device = "KV24C16");
    // Applies a work project as the dialog's Apply does (WMU_WORK_PROJECT, sent).
    intptr_t Apply(const TestDialog& d);
    // A result as the programming cycle takes it: pass or fail counted, counts changed.
    void Result(bool pass);
    // Handles what is queued on the UI queue.
    void Pump() { queue->ProcessPending(); }

    std::filesystem::path dir, oldCwd;
    platform::SimClock* clock = nullptr;
    std::unique_ptr<platform::UiQueue> queue;
    RecordingForm form;
    RecordingLine line;
    std::unique_ptr<ConsoleLogic> logic;
    console::SettableDateSource* dates = nullptr;
    std::string connection;
    std::unique_ptr<records::CQuery> query;
};

}  // namespace worktest
