#pragma once
// The line on the simulated machine, for the sequence tests and the cycle bench: the
// line controller on the default simulated card ([IO] Driver=sim) with the simulated
// machine attached, on the simulated clock, with the UI queue on a plain UI thread and
// the console host of ConsoleHost.h; and the operator's hands.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleHost.h"
#include "drivers/SimCard.h"
#include "egest/Egest.h"
#include "platform/Clock.h"
#include "sequences/Sequences.h"
#include "sim/machine/SimCardLink.h"
#include "supply/Supply.h"

namespace seqtest {

// One debug trace piece with the program time it was written at.
struct TracePiece {
    uint32_t atMs;
    std::string text;
};

class CSequenceRig {
public:
    // Simulated clock, UI thread, a fresh workspace folder named after name (with its
    // INI file and a voice map that names every prompt after its number), trace capture.
    void Begin(const std::string& name);
    void End();
    // End, then Begin again with a fresh console host and operator record.
    void Restart(const std::string& name);

    // Builds the machine (attached to the simulated card), the line controller and its
    // sequencers, opens it and runs until it has reported ready. Options go in first.
    // False (with the reason in why) when it did not get there.
    bool StartUp(const machine::MachineConfig& config, std::string* why = nullptr);
    void DestroyLine();

    // The operator's hands on the console.
    int Start();  // the Start button: CLiner::StartOrPause
    void PressTubeEnd();
    void PressCycleEnd();
    // As an operator empties a tube: pulls it, waits a second, puts in an empty one and
    // waits a second (so the presence watch sees both). Keeps the devices taken out.
    void EmptyTube(machine::Tube tube);

    bool RunUntil(const std::function<bool()>& pred, int64_t maxMs, int64_t stepMs = 10);
    // A run has ended since the last Start.
    bool RunUntilEnded(int64_t maxMs = 600000) {
        return RunUntil([&] { return host.Count(msg::WMU_RUN_ENDED) > endedBefore_; }, maxMs);
    }
    bool Stopped() const { return liner->GetState() == LINE_STOP; }
    bool Idle() const { return liner->Supply()->IsBusy() == 0 && liner->Egest()->IsBusy() == 0; }
    // After an alarm: runs until both sequencers are idle, then presses Start.
    int RestartAfterAlarm();
    void Advance(int64_t ms) { clock->Advance(ms); }
    void OnUi(const std::function<void()>& fn) { ui->Invoke(fn); }
    uint32_t Now() const { return platform::NowMs(); }
    static bool Out(int bit) { return drivers::SimCard::Default().GetOutput(bit); }

    std::vector<int> Voices() const;
    std::vector<TracePiece> Traces() const;
    // Everything observable of the run so far, one item a line with its program time:
    // traces, messages to the console, log lines, prompts, load requests and insertions,
    // the machine's ledger and counters, and the program clock.
    std::string Recording() const;

    CSupply& Supply() { return *sequences::SupplyOf(*liner); }
    CEgest& Egress() { return *sequences::EgressOf(*liner); }
    machine::MachineSnapshot Snap() const { return machine->Snapshot(); }

    platform::SimClock* clock = nullptr;
    std::unique_ptr<platform::PlainUiThread> ui;
    CConsoleHost host;
    CRecordingPlayer* player = nullptr;
    std::unique_ptr<machine::CMachine> machine;
    std::unique_ptr<machine::CSimCardLink> link;
    std::unique_ptr<CLiner> liner;
    std::filesystem::path dir;
    std::vector<uint32_t> emptied[2];  // devices the operator took out with each tube
    std::vector<uint32_t> starts;      // times of the operator's Start presses
    // Runs once the machine is attached, before the line controller opens the card.
    std::function<void()> beforeOpen;
    // Runs once the line controller exists, before it opens the card.
    std::function<void()> afterCreate;

private:
    int endedBefore_ = 0;
};

}  // namespace seqtest
