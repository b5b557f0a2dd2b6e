// One scan tick of the line controller: both port reads through the simulated card's
// driver, settling, the three hold detectors and, on a tick that changed the image, the
// inlet walk.
#include <benchmark/benchmark.h>

#include <atomic>

#include "drivers/SimCard.h"
#include "line/Inlets.h"
#include "line/InputScan.h"
#include "line/IoCard.h"
#include "line/IoRecorder.h"
#include "platform/Clock.h"
#include "line/IoMap.h"
#include "line/LineOutput.h"
#include "platform/Event.h"

namespace {

class NullOutput : public CLineOutput {
public:
    void Output(const std::string&, LogKind) override {}
};

struct Bench {
    drivers::SimCard sim{"PCI-1750 I/O=b800H"};
    NullOutput out;
    CIoCard card{std::make_unique<drivers::CSimIoDriver>(
                     std::vector<drivers::CSimIoDriver::Device>{{"PCI-1750 I/O=b800H", &sim}}),
                 out};
    CInletTable inlets;
    platform::Event ev;
    line::ScanState s;
    Bench(int watches) {
        card.OpenCard();
        // watches that never match: the walk looks at every one of them
        for (int i = 0; i < watches; ++i) inlets.Set(DI_LADE, 1, &ev);
        for (int i = 0; i < 10; ++i) line::ScanOnce(card, s, inlets);  // settled on the idle lines
    }
};

// The pure tick on bytes already read.
void BM_ScanTickPure(benchmark::State& st) {
    line::ScanState s;
    uint8_t image[2] = {0, 0};
    const uint8_t raw[2] = {0xFF, 0xEF};
    const bool ok[2] = {true, true};
    for (auto _ : st) {
        benchmark::DoNotOptimize(line::ScanTick(s, raw, ok, image));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScanTickPure);

// A usual tick: reads and tick, nothing settles.
void BM_ScanOnceSteady(benchmark::State& st) {
    Bench b(2);
    for (auto _ : st) benchmark::DoNotOptimize(line::ScanOnce(b.card, b.s, b.inlets));
}
BENCHMARK(BM_ScanOnceSteady);

// A tick on which a change settles, with the inlet walk over range(0) watches.
void BM_ScanOnceSettlingWithInlets(benchmark::State& st) {
    Bench b(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        b.s.settle[0] = 1;  // the change completes on this tick
        benchmark::DoNotOptimize(line::ScanOnce(b.card, b.s, b.inlets));
    }
}
BENCHMARK(BM_ScanOnceSettlingWithInlets)->Arg(0)->Arg(2)->Arg(97);

// The scan thread's whole tick: the scan and the flight recorder's sample (the program
// clock, the output word and the two steps), with the recorder off (range(1) 0) or on.
// Steady: nothing changes, so the recorder only compares. Changed: a sensor line flips
// on every tick and its change settles, so the recorder stores a sample every tick.
void ScanThreadTick(benchmark::State& st, bool changed) {
    Bench b(2);
    line::CIoRecorder recorder;
    recorder.SetEnabled(st.range(0) != 0);
    std::atomic<int32_t> supplyStep{3}, egressStep{2};
    bool level = false;
    for (auto _ : st) {
        if (changed) {
            level = !level;
            b.sim.SetInputActive(DI_EGRESS, level);
            b.s.settle[0] = 1;
        }
        const line::TickResult r = line::ScanOnce(b.card, b.s, b.inlets);
        recorder.Sample(platform::NowMs(), r.raw, b.card.OutputWord(), supplyStep.load(), egressStep.load());
        benchmark::DoNotOptimize(r);
    }
    st.counters["stored"] = static_cast<double>(recorder.Stored());
}
void BM_ScanThreadTickSteady(benchmark::State& st) { ScanThreadTick(st, false); }
void BM_ScanThreadTickChanged(benchmark::State& st) { ScanThreadTick(st, true); }
BENCHMARK(BM_ScanThreadTickSteady)->ArgName("recording")->Arg(0)->Arg(1);
BENCHMARK(BM_ScanThreadTickChanged)->ArgName("recording")->Arg(0)->Arg(1);

// Copying the full 30 s window out of the ring, as an alarm stop does.
void BM_RecorderWindowFull(benchmark::State& st) {
    line::CIoRecorder recorder;
    const uint8_t raw[2][2] = {{0xFE, 0xFF}, {0xFF, 0xFF}};
    for (uint32_t ms = 0; ms < line::CIoRecorder::kCapacity; ++ms) recorder.Sample(ms, raw[ms & 1], 0, 1, 2);
    for (auto _ : st) benchmark::DoNotOptimize(recorder.Window(line::CIoRecorder::kCapacity));
}
BENCHMARK(BM_RecorderWindowFull);

}  // namespace
