/*
 * Sets up a simulated line in a temporary folder, runs it in real time and takes it down again.
 * The constructor joins machine, card and controller; Open then brings the controller to ready,
 * Start begins the run and Sorted reports progress. Once built, the controller is changed only on
 * the UI thread, while its state is polled from the caller's.
 */
#include "bench/rig/RunningLine.h"

#include <unistd.h>

#include <cstdio>

#include "drivers/SimCard.h"
#include "platform/Clock.h"
#include "sequences/Sequences.h"
#include "settings/IniFile.h"

namespace bench {

RunningLine::RunningLine(int devices, uint32_t programMs, uint32_t options) {
    // The process id keeps benches running at the same time out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() / ("zorv-bench-line-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    settings::SetProfilePath((dir_ / "ZorvCons.ini").string());
    ui_ = std::make_unique<platform::PlainUiThread>();
    host_.options = options;
    host_.programMs = programMs;
    machine::MachineConfig config;
    config.inputDevices = devices;
    // One place more than there are devices, so 40 devices all sorted to one tube still leave it
    // short of its 41.
    config.passCapacity = config.failCapacity = devices + 1;
    machine_ = std::make_unique<machine::CMachine>(config);
    link_ = machine::AttachToSimCard(*machine_);
    liner_ = std::make_unique<CLiner>(host_, std::make_unique<drivers::CSimIoDriver>(),
                                      std::make_unique<seqtest::CRecordingPlayer>());
    liner_->SetProgramFolder(dir_.string());
    sequences::Install(*liner_);
    host_.Attach(liner_.get(), machine_.get());
}

RunningLine::~RunningLine() {
    // The controller goes first, on the UI thread, while the host, machine and queue it works with
    // still exist.
    if (liner_) ui_->Invoke([&] { liner_.reset(); });
    host_.Attach(nullptr, nullptr);
    link_.reset();
    machine_.reset();
    ui_.reset();
    std::filesystem::remove_all(dir_);
}

bool RunningLine::Open() {
    int opened = 0, started = 0;
    ui_->Invoke([&] {
        opened = liner_->Open();
        started = liner_->StartTask();
    });
    if (opened != 1 || started != 1) {
        std::fprintf(stderr, "the line controller did not start\n");
        return false;
    }
    // Polls for at most 50 x 100 ms, about 5 s.
    for (int i = 0; i < 50 && liner_->GetState() != LINE_READY; ++i) platform::SleepMs(100);
    if (liner_->GetState() != LINE_READY) {
        std::fprintf(stderr, "the line controller did not get ready\n");
        return false;
    }
    ui_->Invoke([&] { liner_->SetTubeLength(machine_->Snapshot().created + 1000); });
    return true;
}

bool RunningLine::Start() {
    int rc = 0;
    ui_->Invoke([&] { rc = liner_->StartOrPause(); });
    return rc == 1 && (liner_->GetState() & LINE_RUN) != 0;
}

int RunningLine::Sorted() const {
    // One snapshot serves both counts, so a device arriving between them cannot skew the sum.
    const machine::MachineSnapshot s = machine_->Snapshot();
    return s.Count(machine::Place::PassTube) + s.Count(machine::Place::FailTube);
}

}  // namespace bench
