// One scan tick of the line controller: both port reads through the simulated card's
// driver, settling, the three hold detectors and, on a tick that changed the image, the
// inlet walk.
#include <benchmark/benchmark.h>

#include "drivers/SimCard.h"
#include "line/Inlets.h"
#include "line/InputScan.h"
#include "line/IoCard.h"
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

}  // namespace
