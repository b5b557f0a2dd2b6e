// What the device journal costs per device.
//
//   BM_CommitOneDevice    one record committed (WAL, synchronous=FULL: on the disk when it
//                         returns), the work of the journal's writer thread; on an empty
//                         journal and on one holding a month of a busy line.
//   BM_UiThreadPerDevice  what the journal adds to the user-interface thread per device:
//                         the record built from the console's state and handed to the
//                         writer, and the counting once the commit is reported. The commit
//                         itself runs meanwhile on the writer thread and is not in the figure.
//   BM_UiThreadSyncCommit the same with the commit on the user-interface thread (no writer
//                         thread), for comparison: what the window would wait per device.
//
// Run on the disk of the workspace to be measured: ZORV_BENCH_DIR names a folder there
// (default: the system's temporary folder).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/console/ConsoleLogic.h"
#include "journal/DeviceJournal.h"
#include "journal/JournalWriter.h"
#include "platform/UiQueue.h"
#include "settings/IniFile.h"

namespace {

std::string NewFolder() {
    const char* base = std::getenv("ZORV_BENCH_DIR");
    std::string pattern =
        ((base && *base) ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) / "zorv-journal-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

journal::DeviceRecord Record(int64_t n) {
    journal::DeviceRecord r;
    r.utc = journal::DeviceJournal::UtcText(1797698228123 + n * 1500);
    r.handler = "line07";
    r.member = "kim";
    r.project = "A123";
    r.file = "A123-" + std::to_string(n % 120) + ".hex";
    r.device = "KV24C16";
    r.checksum = "1FE0";
    r.serial = "SN-" + std::to_string(40000 + n);
    r.operation = "program";
    r.result = n % 10 ? "pass" : "fail";
    r.resultText = n % 10 ? "oprGood" : "oprFail";
    r.insertion = n;
    r.tube = n % 10 ? 0 : 1;
    r.tubePosition = static_cast<int>(n % 51) + 1;
    r.cycleMs = 1850;
    r.stageMs[0] = 120;
    r.stageMs[1] = 410;
    r.stageMs[2] = 1320;
    r.reportFile = "A123.eprj";
    r.reportDate = "2026/12/19";
    return r;
}

void BM_CommitOneDevice(benchmark::State& state) {
    const std::string folder = NewFolder();
    journal::DeviceJournal j(folder + "/devices.db");
    if (!j.Open()) {
        state.SkipWithError("cannot open the journal");
        return;
    }
    // A day of a busy line (about 20 000 devices) already in it.
    const int64_t prefill = state.range(0);
    {
        journal::DeviceJournal bulk(folder + "/devices.db");
        bulk.Open();
        for (int64_t n = 0; n < prefill; ++n) {
            journal::DeviceRecord r = Record(n);
            bulk.Append(r);
        }
    }
    int64_t n = prefill;
    for (auto _ : state) {
        journal::DeviceRecord r = Record(n++);
        if (!j.Append(r)) state.SkipWithError("append refused");
    }
    j.Close();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CommitOneDevice)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

class NullForm : public ConsoleForm {
public:
    bool AppendLog(const std::string&, LogKind) override { return true; }
    void SetFieldText(console::ControlId, const std::string&) override {}
    void SetFieldColors(console::ControlId, console::ColorRef, console::ColorRef) override {}
    void SetFieldBkColor(console::ControlId, console::ColorRef) override {}
    void SetTubeRange(int32_t) override {}
    int32_t TubeBarPos(int) const override { return 0; }
    void SetTubeBarPos(int, int32_t) override {}
    void SetTubeBarKind(int, int32_t) override {}
    void SetupProgress(const std::string&, int16_t) override {}
    void SetProgressPos(int32_t) override {}
    int32_t ProgressPos() const override { return 0; }
    void SetSocketPicture(console::PictureId) override {}
    void SetButtonPicture(console::ControlId, console::PictureId) override {}
    void EnableControl(console::ControlId, bool) override {}
    bool IsControlEnabled(console::ControlId) const override { return true; }
    bool IsChecked(console::ControlId) const override { return false; }
    void SetChecked(console::ControlId, bool) override {}
    void SetLed(Led, bool) override {}
    void SetTitle(const std::string&) override {}
    void SetStatusNotice(const std::string&) override {}
    bool AskQuestion(const std::string&, const std::string&) override { return true; }
    platform::MessageTarget* EmergencyButton() override { return nullptr; }
};

// The console's logic with its journal in a scratch workspace, the UI queue on this thread.
struct Console {
    explicit Console(bool writerThread) : folder(NewFolder()), oldCwd(std::filesystem::current_path()) {
        // The console writes into its workspace (the socket's wear file): the scratch folder.
        std::filesystem::current_path(folder);
        settings::SetProfilePath(folder + "/ZorvCons.ini");
        queue.BindToCurrentThread();
        platform::UiQueue::SetCurrent(&queue);
        logic = std::make_unique<ConsoleLogic>(form);
        logic->Running().timings.PgmTimeout = 20;
        ok = logic->Journal().Open(folder + "/journal/devices.db", writerThread);
    }
    ~Console() {
        logic.reset();
        platform::UiQueue::SetCurrent(nullptr);
        std::filesystem::current_path(oldCwd);
        std::filesystem::remove_all(folder);
    }
    std::string folder;
    std::filesystem::path oldCwd;
    platform::UiQueue queue;
    NullForm form;
    std::unique_ptr<ConsoleLogic> logic;
    bool ok = false;
};

void UiThreadPerDevice(benchmark::State& state, bool writerThread) {
    Console c(writerThread);
    if (!c.ok) {
        state.SkipWithError("cannot open the journal");
        return;
    }
    int64_t n = 0;
    for (auto _ : state) {
        // The device's record built from the console's state and handed over, as the
        // programming cycle does at each result; then the report of the commit.
        c.logic->TakeDevice(n % 10 ? ConsoleLogic::DeviceResult::Pass : ConsoleLogic::DeviceResult::Fail,
                            n % 10 ? "oprGood" : "oprFail");
        state.PauseTiming();
        c.logic->Journal().WaitForCommits(10000);  // the writer thread's part, not the window's
        state.ResumeTiming();
        c.queue.ProcessPending();  // WMU_JOURNAL_WRITTEN: the device is counted
        ++n;
    }
    if (c.logic->Day().pass + c.logic->Day().fail != n) state.SkipWithError("not every device was counted");
}

void BM_UiThreadPerDevice(benchmark::State& state) { UiThreadPerDevice(state, true); }
void BM_UiThreadSyncCommit(benchmark::State& state) { UiThreadPerDevice(state, false); }
BENCHMARK(BM_UiThreadPerDevice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiThreadSyncCommit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
