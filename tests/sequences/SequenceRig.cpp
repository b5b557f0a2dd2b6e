/*
 * Runs the line controller against a simulated machine on simulated time, and turns what happened
 * into text by which two runs can be compared. Begin prepares the clock, the UI side, the folder
 * and the trace capture; StartUp then builds machine, card link and line and opens the line; End
 * takes everything down again. The calling thread moves the clock, while operator actions reach
 * the line through OnUi. The UI side is either a thread of its own or a queue that the clock
 * pumps.
 */
#include "SequenceRig.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

#include "drivers/SimCard.h"
#include "platform/TimerService.h"
#include "platform/Trace.h"
#include "settings/IniFile.h"

namespace seqtest {
namespace {

// Guards g_traces, which is global because the trace hook is a plain function without a rig to
// refer to.
std::mutex g_traceLock;
std::vector<TracePiece> g_traces;
void CollectTrace(const std::string& text) {
    // The time is taken before the lock, so another thread may get its piece in first: g_traces is
    // not strictly in time order, and Recording sorts it.
    const uint32_t at = platform::NowMs();
    std::lock_guard<std::mutex> lk(g_traceLock);
    g_traces.push_back({at, text});
}

// What the posted calls are queued for: a call still queued when it goes is dropped.
class CallTarget : public platform::MessageTarget {
public:
    intptr_t OnMessage(const platform::Message&) override { return 0; }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Fixture

void CSequenceRig::Begin(const std::string& testName) {
    clock = &platform::SimClock::Install();
    clock->SetWorkInPlace(workInPlace);
    // Exactly one of clockQueue and ui exists after this; OnUi and End tell the two modes apart by
    // it.
    if (consoleOnClockThread) {
        clockQueue = std::make_unique<platform::UiQueue>();
        clockQueue->BindToCurrentThread();
        platform::UiQueue::SetCurrent(clockQueue.get());
        platform::UiQueue* q = clockQueue.get();
        // Its turn as the console's own thread would have it: when its messages come.
        clock->SetPump([q] { return q->ProcessPending() > 0; }, &q->Pending());
    } else {
        ui = std::make_unique<platform::PlainUiThread>();
    }
    std::string name = testName;
    for (char& ch : name)
        if (ch == '/') ch = '_';  // parameterised tests
    // The process id keeps test processes running side by side out of each other's folders.
    dir = std::filesystem::temp_directory_path() / ("zorv-seq-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    settings::SetProfilePath((dir / "ZorvCons.ini").string());
    // Every voice speaks a file named after its number.
    std::ofstream map(dir / "map.ini");
    for (int n = 1; n <= 23; ++n) {
        char line[40];
        // For n = 7 this writes voice_007=v07.wav; Voices gets the 7 back from the file name.
        std::snprintf(line, sizeof line, "voice_%03d=v%02d.wav\r\n", n, n);
        map << line;
    }
    {
        std::lock_guard<std::mutex> lk(g_traceLock);
        g_traces.clear();
    }
    platform::TraceSetHook(&CollectTrace);
    host.options = OPT_VOICE;
}

void CSequenceRig::End() {
    // The line goes first, because its destruction runs through OnUi and still needs the UI side
    // and the clock.
    DestroyLine();
    ui.reset();
    if (clockQueue) {
        // The pump holds a bare pointer to clockQueue, so it is taken off the clock before the
        // queue is destroyed.
        clock->SetPump(nullptr);
        platform::UiQueue::SetCurrent(nullptr);
        clockQueue.reset();
    }
    platform::SimClock::Uninstall();
    platform::TraceSetHook(nullptr);
    std::filesystem::remove_all(dir);
}

void CSequenceRig::Restart(const std::string& name) {
    End();
    host.Clear();
    for (auto& bin : emptied) bin.clear();
    starts.clear();
    // A run that needs beforeOpen has to set it again after a restart; afterCreate stays as it is.
    beforeOpen = nullptr;
    endedBefore_ = 0;
    Begin(name);
}

bool CSequenceRig::StartUp(const machine::MachineConfig& config, std::string* why) {
    auto fail = [why](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    // The host's count may include earlier start-ups: with 1 before, the wait below is for 2.
    const int readyBefore = host.Count(msg::WMU_LINER_READY);
    machine = std::make_unique<machine::CMachine>(config);
    link = machine::AttachToSimCard(*machine);
    if (beforeOpen) beforeOpen();
    auto p = std::make_unique<CRecordingPlayer>();
    // The line takes over the player, so this pointer, and Voices which uses it, may be used only
    // while liner lives.
    player = p.get();
    // The driver the INI setting [IO] Driver=sim chooses: the default simulated card.
    liner = std::make_unique<CLiner>(host, std::make_unique<drivers::CSimIoDriver>(), std::move(p));
    liner->SetProgramFolder(dir.string());
    sequences::Install(*liner);
    host.Attach(liner.get(), machine.get());
    if (afterCreate) afterCreate();

    // Open waits on the UI thread (the rest state) while this thread moves the clock.
    std::atomic<bool> done{false};
    int rc = -1;
    CallTarget target;
    Queue().PostCall(&target, [&] {
        rc = liner->Open();
        // Set after rc, so that once this thread sees done it also sees the result of Open. The
        // limits of the waits are in simulated milliseconds.
        done = true;
    });
    if (!clock->AdvanceUntil([&] { return done.load(); }, 10000)) return fail("Open did not return");
    if (rc != 1) return fail("Open failed");
    OnUi([&] { rc = liner->StartTask(); });
    if (rc != 1) return fail("StartTask failed");
    if (!clock->AdvanceUntil([&] { return host.Count(msg::WMU_LINER_READY) == readyBefore + 1; }, 3000))
        return fail("the line controller did not report ready");
    return true;
}

// Can be called again, or before any StartUp, without effect. The host lets go of its pointers
// before the machine is destroyed, and the link goes before the machine it was attached to.
void CSequenceRig::DestroyLine() {
    if (liner) {
        OnUi([&] { liner.reset(); });
        host.Attach(nullptr, nullptr);
    }
    link.reset();
    machine.reset();
}

void CSequenceRig::OnUi(const std::function<void()>& fn) {
    if (ui) {
        ui->Invoke(fn);
        return;
    }
    // Callers such as Start read what fn wrote into their locals, so fn has to run before this
    // returns: Settle gives the pump its turn, and target must live until then.
    CallTarget target;
    clockQueue->PostCall(&target, fn);
    clock->Settle();
}

int CSequenceRig::Start() {
    int rc = -1;
    starts.push_back(Now());
    // Taken before the press, so that even a run which ends at once is noticed: with 2 ends so
    // far, RunUntilEnded waits for the third.
    endedBefore_ = host.Count(msg::WMU_RUN_ENDED);
    OnUi([&] { rc = liner->StartOrPause(); });
    return rc;
}

void CSequenceRig::PressTubeEnd() {
    host.tubeEndChecked = true;
    OnUi([&] { liner->SetFlags(LF_TUBE_END, true); });
}

void CSequenceRig::PressCycleEnd() {
    host.cycleEndChecked = true;
    OnUi([&] { liner->SetFlags(LF_CYCLE_END, true); });
}

void CSequenceRig::EmptyTube(machine::Tube tube) {
    const machine::Place place = tube == machine::Tube::Pass ? machine::Place::PassTube : machine::Place::FailTube;
    // Read while the tube is still in place, since devices that leave with it no longer count as
    // lying there.
    const std::vector<uint32_t> inside = Snap().devicesIn[static_cast<int>(place)];
    // Bin 0 is the pass tube and bin 1 the fail tube, as ExpectSorted reads them; emptying a tube
    // again adds to its bin.
    auto& bin = emptied[static_cast<int>(tube)];
    bin.insert(bin.end(), inside.begin(), inside.end());
    machine->SetTubePresent(tube, false);
    Advance(1000);
    machine->SetTubePresent(tube, true);
    Advance(1000);
}

bool CSequenceRig::RunUntil(const std::function<bool()>& pred, int64_t maxMs, int64_t stepMs) {
    return clock->AdvanceUntil(pred, maxMs, stepMs);
}

int CSequenceRig::RestartAfterAlarm() {
    // When the sequencers stay busy for 20 simulated seconds, Start is not pressed and starts gets
    // no entry.
    if (!RunUntil([&] { return Idle(); }, 20000)) return -1;
    return Start();
}

std::vector<int> CSequenceRig::Voices() const {
    std::vector<int> v;
    for (const std::string& p : player->Played()) {
        // In a path ending in /v07.wav, the number begins two characters after the last "/v", and
        // atoi stops at the dot and gives 7. Paths without "/v" are left out.
        const auto at = p.rfind("/v");
        if (at != std::string::npos) v.push_back(std::atoi(p.c_str() + at + 2));
    }
    return v;
}

namespace {

// Event and thread handles are addresses, which differ from run to run, and two
// sequencers woken by the same scan tick may take their inlet entries in either order:
// the handles are left out, so that two runs compare by what happened when.
std::string WithoutHandles(const std::string& text) {
    // Only hex digits right after one of these four prefixes are replaced, and the prefix is kept:
    // event(1A2B) becomes event(#). Other numbers stay and still count in a comparison.
    static const std::regex handle(R"(((?:Handle|event)\(|open at |allocate with )[0-9A-Fa-f]+)");
    return std::regex_replace(text, handle, "$1#");
}

}  // namespace

std::string CSequenceRig::Recording() const {
    std::ostringstream r;
    // Lines of different threads at the same millisecond may come in either order: each
    // kind is listed in time order, and at the same time in text order.
    auto timed = [&r](const char* kind, std::vector<std::pair<uint32_t, std::string>> lines) {
        std::sort(lines.begin(), lines.end());
        for (const auto& [at, text] : lines) r << kind << " " << at << " " << WithoutHandles(text) << "\n";
    };
    std::vector<std::pair<uint32_t, std::string>> traces;
    for (const TracePiece& t : Traces()) traces.emplace_back(t.atMs, t.text);
    timed("trace", std::move(traces));
    std::vector<std::pair<uint32_t, std::string>> msgs;
    for (const CConsoleHost::Msg& m : host.Messages())
        msgs.emplace_back(m.atMs, std::to_string(m.id) + " " + std::to_string(m.w) + " " + std::to_string(m.l));
    timed("msg", std::move(msgs));
    timed("log", host.TimedLog());
    // Prompts carry no time, so they are listed in the order played, and a changed order shows as
    // a difference.
    for (int v : Voices()) r << "voice " << v << "\n";
    for (uint32_t at : host.LoadRequests()) r << "load " << at << "\n";
    for (const CConsoleHost::Insertion& i : host.Insertions())
        r << "insert " << i.atMs << " " << i.device << " " << i.verdict << "\n";
    // Before StartUp, or after DestroyLine, there is no machine, and the recording leaves this
    // part out.
    if (machine) {
        const machine::MachineSnapshot s = Snap();
        for (const machine::DeviceRecord& d : s.devices)
            r << "device " << d.id << " " << machine::PlaceName(d.place) << " " << d.marks << "\n";
        for (int p = 0; p < machine::kPlaceCount; ++p) {
            r << "place " << p << ":";
            // The ids are written in the order the snapshot gives them, so the same devices in
            // another order make the recordings differ.
            for (uint32_t id : s.devicesIn[p]) r << " " << id;
            r << "\n";
        }
        r << "machine " << s.created << " " << s.marked << " " << s.blowerPulses << " " << s.sliderStrokes << " "
          << s.changeCount << " " << s.outputs << " " << s.rawInputs << "\n";
    }
    // The closing time is in microseconds: two equal recordings also took exactly the same
    // simulated time.
    r << "now " << platform::NowUs() << "\n";
    return r.str();
}

std::vector<TracePiece> CSequenceRig::Traces() const {
    // Returns a copy made under the lock, so that the caller can go through it while other threads
    // still write traces.
    std::lock_guard<std::mutex> lk(g_traceLock);
    return g_traces;
}

}  // namespace seqtest
