// zorv-soak: a long production run on the simulated machine and clock, with a fault
// about every M devices, each cleared as an operator would, and the accounting at the
// end: every device the machine took out of the input tube is in the PASS or FAIL tube,
// on the floor, in the operator's hands (taken out with a tube) or still in the machine,
// and the console's counts equal the tubes'.
//
// Usage: zorv-soak [--devices N] [--seed S] [--fault-every M] [--progress P]
//                  [--step MS] [--every-tick] [--all-cpus] [--console-thread]
//                  [--steps-on-threads]
// The simulated clock runs one thread at a time, so the hand-offs between the threads
// cost least on one CPU: the soak keeps itself on the CPU it starts on unless --all-cpus.
// The console's side runs on the thread that moves the clock (its window timers and
// messages cost no hand-off) unless --console-thread, and the clock does the sequences'
// timed steps in their threads' place unless --steps-on-threads.
// Exit code 0 when nothing is lost and the counts agree, 1 otherwise, 2 for a bad option.
#include <malloc.h>
#include <sched.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "SoakOperator.h"
#include "common/Version.h"
#include "platform/Trace.h"

using namespace soak;

namespace {

// The last trace lines with their program time, for the report when the run gets stuck
// (a long run keeps no more). A ring whose strings keep their storage: a line costs no
// allocation and no formatting until the report.
constexpr size_t kTraceTail = 80;
std::mutex g_tailLock;
std::array<std::pair<int64_t, std::string>, kTraceTail> g_tail;
size_t g_tailNext = 0;  // lines kept so far; the oldest is at g_tailNext % kTraceTail
void KeepTail(const std::string& text) {
    const int64_t at = platform::NowUs();
    std::lock_guard<std::mutex> lk(g_tailLock);
    auto& slot = g_tail[g_tailNext++ % kTraceTail];
    slot.first = at;
    slot.second.assign(text);
}
void PrintTail() {
    std::lock_guard<std::mutex> lk(g_tailLock);
    for (size_t n = g_tailNext > kTraceTail ? g_tailNext - kTraceTail : 0; n < g_tailNext; ++n) {
        const auto& [at, text] = g_tail[n % kTraceTail];
        std::printf("  %10.3f %s", at / 1e6, text.c_str());
    }
}

constexpr const char* kUsage =
    "usage: zorv-soak [--devices N] [--seed S] [--fault-every M] [--progress P] [--step MS] "
    "[--every-tick] [--all-cpus] [--console-thread] [--steps-on-threads]\n";

constexpr const char* kHelp =
    "A long production run on the simulated machine and clock, with faults cleared as an\n"
    "operator would, and the accounting of every device at the end.\n"
    "  --devices N      devices to run (default 2000)\n"
    "  --seed S         start of the fault generator\n"
    "  --fault-every M  a fault about every M devices (default 50; 0: none)\n"
    "  --progress P     a progress line every P devices (default: a tenth of the run)\n"
    "  --step MS        how often the operator looks at the line, in program time (default 250)\n"
    "  --every-tick     wake the scan for every simulated tick (no skipping of idle ticks)\n"
    "  --all-cpus       do not keep the run on one CPU\n"
    "  --console-thread the console's side on a thread of its own, not on the clock's\n"
    "  --steps-on-threads  every timed step of the sequences woken on its own thread\n"
    "                   (the clock does not do them in the threads' place)\n"
    "Exit code 0 when nothing is lost and the counts agree, 1 otherwise, 2 for a bad option.\n";

// -1 to go on, else the exit code (--help, --version).
int InfoOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("zorv-soak %s\n", zorv::kVersion);
            return 0;
        }
    }
    return -1;
}

bool ParseArgs(int argc, char** argv, Plan& plan) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](int64_t& out) {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            const long long v = std::strtoll(argv[++i], &end, 10);
            if (!end || *end || v < 0) return false;
            out = v;
            return true;
        };
        int64_t start = 0;
        if (a == "--devices" ? !value(plan.devices)
            : a == "--fault-every" ? !value(plan.faultEvery)
            : a == "--progress" ? !value(plan.progressEvery)
            : a == "--step" ? !value(plan.stepMs)
            : a == "--seed" ? !(value(start) && ((plan.randomStart = static_cast<uint64_t>(start)), true))
            : a == "--every-tick" ? !((plan.skipIdleTicks = false), true)
            : a == "--all-cpus" ? !((plan.oneCpu = false), true)
            : a == "--console-thread" ? !((plan.consoleThread = true), true)
            : a == "--steps-on-threads" ? !((plan.stepsOnThreads = true), true)
            : true) {
            std::fprintf(stderr, "zorv-soak: bad option %s\n", a.c_str());
            return false;
        }
    }
    if (plan.devices < 1 || plan.stepMs < 1) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int code = InfoOption(argc, argv); code >= 0) return code;
    Plan plan;
    if (!ParseArgs(argc, argv, plan)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (plan.oneCpu) {
        cpu_set_t one;
        CPU_ZERO(&one);
        const int here = sched_getcpu();
        CPU_SET(here >= 0 ? here : 0, &one);
        sched_setaffinity(0, sizeof one, &one);  // before any thread starts; they inherit it
    }
    const long rssStart = RssKb();
    const auto wallStart = std::chrono::steady_clock::now();

    seqtest::CSequenceRig rig;
    rig.consoleOnClockThread = !plan.consoleThread;
    rig.workInPlace = !plan.stepsOnThreads;
    rig.Begin("soak");
    platform::TraceSetHook(&KeepTail);  // a long run keeps only the last lines
    rig.clock->SetSkipIdleTicks(plan.skipIdleTicks);
    rig.host.keepRecords = false;
    rig.host.options = OPT_MAKING;
    COperator op(rig, plan);
    rig.host.verdict = [&op](uint32_t id) { return op.Verdict(id); };
    machine::MachineConfig config;
    config.inputDevices = static_cast<int>(std::min<int64_t>(plan.devices, 100));
    std::string why;
    const int64_t simStartUs = platform::NowUs();
    bool ok = rig.StartUp(config, &why);
    const long rssLineUp = RssKb();  // the line is up: what grows from here grows with the run
    const size_t heapLineUp = mallinfo2().uordblks;
    ok = ok && op.Run(&why);
    const long rssEnd = RssKb();
    const size_t heapEnd = mallinfo2().uordblks;
    if (!ok) {
        std::printf("soak: stopped: %s; last alarm %s; supply busy %d step %d resume %d, egress busy %d step %d "
                    "resume %d, socket %d, line state %d flags %#x; the last traces:\n",
                    why.c_str(), rig.host.LastAlarm().c_str(), rig.Supply().IsBusy(), rig.Supply().Current(),
                    rig.Supply().ResumeStep(), rig.Egress().IsBusy(), rig.Egress().Current(),
                    rig.Egress().ResumeStep(), rig.host.zif.load(), rig.liner->GetState(), rig.liner->GetFlags());
        PrintTail();
    }
    const double simS = (platform::NowUs() - simStartUs) / 1e6;
    const int64_t passedTicks = rig.clock->SkippedTicks();
    const int64_t wakeUps = rig.clock->WakeUps();
    const int64_t clockTicks = rig.clock->TicksRunByClock();
    const int64_t passedLooks = rig.clock->LooksPassed();
    const int64_t stepsInPlace = rig.clock->WorkDoneInPlace();

    // The accounting, from the machine's ledger.
    const machine::MachineSnapshot s = rig.Snap();
    auto n = [&s](machine::Place p) { return static_cast<int64_t>(s.Count(p)); };
    using P = machine::Place;
    const int64_t notTaken = n(P::InputTube) + n(P::Queue);
    const int64_t inMachine = n(P::Ingress) + n(P::Lade) + n(P::Transfer) + n(P::Egress);
    // Every device the machine removed went with a tube the operator took out.
    const int64_t takenOut = op.TakenOut(0) + op.TakenOut(1);
    const int64_t lost = n(P::Removed) - takenOut;
    int64_t misSorted = op.misSortedTakenOut;
    for (const P tubePlace : {P::PassTube, P::FailTube})
        for (uint32_t id : s.devicesIn[static_cast<int>(tubePlace)])
            if ((op.Verdict(id) == ZIF_PASS) != (tubePlace == P::PassTube)) ++misSorted;
    misSorted = std::max<int64_t>(0, misSorted - rig.host.overflows.load());  // overflows fail unprogrammed
    const int64_t counted[2] = {rig.host.Count(msg::WMU_TUBE_COUNT, 1), rig.host.Count(msg::WMU_TUBE_COUNT, 2)};
    const int64_t inTube[2] = {n(P::PassTube) + op.TakenOut(0), n(P::FailTube) + op.TakenOut(1)};
    const bool countsAgree = counted[0] == inTube[0] && counted[1] == inTube[1] &&
                             rig.host.ShownCount(1) == n(P::PassTube) && rig.host.ShownCount(2) == n(P::FailTube) &&
                             rig.liner->TubeCount(CLiner::kPassTube) == n(P::PassTube) &&
                             rig.liner->TubeCount(CLiner::kFailTube) == n(P::FailTube);
    const int64_t accounted = notTaken + inMachine + inTube[0] + inTube[1] + n(P::Floor) + lost;

    std::string alarms;
    int64_t alarmTotal = 0;
    for (const auto& [text, count] : rig.host.AlarmCounts()) {
        std::string t = text.substr(text.rfind("ALM > ", 0) == 0 ? 6 : 0);
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
        for (char& c : t)
            if (c == '\r' || c == '\n') c = ' ';
        alarms += (alarms.empty() ? "" : "; ") + t + " x" + std::to_string(count);
        alarmTotal += count;
    }
    std::string faults;
    for (int f = 0; f < static_cast<int>(Fault::kCount); ++f)
        faults += (f ? " " : "") + std::string(FaultName(static_cast<Fault>(f))) + "=" + std::to_string(op.injected[f]);
    const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    rig.End();

    const bool good = ok && lost == 0 && accounted == s.created && countsAgree && misSorted == 0;
    std::printf("soak: faults injected: %s; tubes emptied %lld, restarts %lld (%lld after a Start that only "
                "stopped a busy sequence); scan ticks passed %lld of %.0f\n",
                faults.c_str(), static_cast<long long>(op.tubesEmptied), static_cast<long long>(op.restarts),
                static_cast<long long>(op.extraStarts),
                static_cast<long long>(passedTicks), simS * 1000);
    // How often the run handed over to another thread, and what the clock did in place.
    std::printf("soak: thread wake-ups %lld (%.1f a device); done by the clock in the waiting thread's place: "
                "scan ticks %lld, supply looks %lld, sequence steps %lld\n",
                static_cast<long long>(wakeUps), s.created > 0 ? static_cast<double>(wakeUps) / s.created : 0.0,
                static_cast<long long>(clockTicks), static_cast<long long>(passedLooks),
                static_cast<long long>(stepsInPlace));
    std::printf("soak: alarms %lld: %s\n", static_cast<long long>(alarmTotal), alarms.c_str());
    std::printf("soak: %s: devices %d (in input tube %lld, in the machine %lld, floor %lld), lost %lld, "
                "mis-sorted %lld, counted PASS %lld / tube+taken out %lld, FAIL %lld / %lld, alarms %lld, "
                "wall %.1f s, simulated %.0f s (%.0f devices/hour), RSS at start %ld kB, line up %ld kB, end %ld kB "
                "(heap in use %+ld kB), %s\n",
                good ? "OK" : "FAILED", s.created, static_cast<long long>(notTaken),
                static_cast<long long>(inMachine), static_cast<long long>(n(P::Floor)), static_cast<long long>(lost),
                static_cast<long long>(misSorted), static_cast<long long>(counted[0]),
                static_cast<long long>(inTube[0]), static_cast<long long>(counted[1]),
                static_cast<long long>(inTube[1]), static_cast<long long>(alarmTotal), wallS, simS,
                simS > 0 ? s.created * 3600.0 / simS : 0.0, rssStart, rssLineUp, rssEnd,
                (static_cast<long>(heapEnd) - static_cast<long>(heapLineUp)) / 1024,
                plan.skipIdleTicks ? "idle ticks passed" : "every tick");
    return good ? 0 : 1;
}
