#pragma once
// The simulated Kolvar7100: a model of the handler's mechanics behind the simulated I/O
// card. It sees the card's 16 output lines and drives its 16 input lines at the levels a
// PCI-1750 reads: an output is on while its bit is 1; an input is active (a sensor sees
// something, a switch is pressed, a tube is missing) while its line reads 0. The model
// keeps no debounce or inversion of its own: RawInputs() is what the card's port bytes are.
//
// The mechanics (bit names of line/IoMap.h):
//   input tube --(queueDrop, input cylinder at its input side, slider home)--> queue
//   queue --(DO_SLIDER stroke reaches its end, lade free)--> lade
//   lade --(DO_LADE down with the socket open, device not stuck)--> transfer at the pass
//          side (or the floor when the transfer is elsewhere)
//   DO_SBLOWER: each switch-on counts one blow on a stuck device
//   DO_MARKER stroke reaching its end marks the devices in the transfer at the pass side
//   DO_RTRANSFER / DO_LTRANSFER move the transfer to the pass / fail side (both or none:
//          it stays); DI_PASS_SIDE / DI_FAIL_SIDE while it stands at a side
//   DO_RELEASE open: the transfer's devices fall past the egress sensor (egressPass) into
//          the tube under it, or back up at the sensor over a full tube, or fall to the
//          floor where there is no tube
//   DO_INPUT / DO_HOME move the input cylinder; DI_INPUT_SIDE at its input side
//   DO_GRIPPER closes the socket; the lade is free only with it open, the lade cylinder
//          up and no device there
// The lamps, buzzer, vibrator, VFON and PGM RESET outputs move nothing; the snapshot
// shows them.
//
// Default travel times (MachineTimes) are chosen against the console's default timings,
// so that every motion ends before the sequence looks for it, with 50 ms or more to spare:
//   slider 200 ms: on the lade within the push time SliderWork (300);
//   gripper 200 ms closing within ZifferClose (300), 150 ms opening within ZifferOpen (200);
//   lade 150 ms: down within CylinderWork (300); up before a push of the slider started at
//     the same moment (the supply may feed as soon as it sees ZIF_EMPTY) ends (200);
//   release 150 ms plus 30 ms past the egress sensor within CylinderWork (300), where the
//     egress sequence checks the sensor is clear again;
//   transfer 400 ms within CylinderWork x 2 (600); marker 150 ms within MarkerWork (500);
//   next device at the queue 300 ms after the pull-back, far within InputWait (3000).
//
// Time: every motion runs on the platform clock (platform::NowUs, timers one-shots), so
// it is exact on platform::SimClock and real otherwise; MachineConfig::timeScale speeds
// the motions up. The timer callbacks run on the timer thread (on the advancing thread in
// simulated time); the model has no thread of its own.
//
// Connecting it to the simulated card (drivers::SimCard): machine::AttachToSimCard
// (SimCardLink.h) does the following and undoes it when its link is destroyed:
//   card.SetOutputHook([&m](const drivers::SimCard::PortWrite& w) { m.SetOutputs(w.outputs); });
//   int obs = m.AddObserver([&card](uint16_t raw) { card.SetInputLevels(raw); });
//   m.SetOutputs(card.GetOutputs());
//   m.Start();
// and before destroying either: m.Stop(); m.RemoveObserver(obs); card.SetOutputHook({}).
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "sim/machine/Agenda.h"
#include "sim/machine/Cylinder.h"
#include "sim/machine/MachineTypes.h"

namespace machine {

class CMachine {
public:
    explicit CMachine(const MachineConfig& config = {});
    ~CMachine();
    CMachine(const CMachine&) = delete;
    CMachine& operator=(const CMachine&) = delete;

    // Motion runs only between Start and Stop; outputs written meanwhile are kept and
    // acted on at the next Start. Stop freezes every cylinder where it is.
    void Start();
    void Stop();
    bool Running() const;

    // --- the card's side (any thread) ---
    // The 16 output lines, bit = 1 on; call whenever the card's outputs change.
    void SetOutputs(uint16_t outputs);
    uint16_t Outputs() const;
    // The 16 input lines as the card reads them now (bit = 0 active). Lock-free.
    uint16_t RawInputs() const { return raw_.load(std::memory_order_acquire); }

    // Observers are called once at once and then after every change, with the raw inputs
    // of that moment, one call at a time, on the thread that made the change. They must
    // not call SetOutputs, Stop, AddObserver or RemoveObserver.
    using Observer = std::function<void(uint16_t rawInputs)>;
    int AddObserver(Observer observer);
    void RemoveObserver(int id);
    uint64_t ChangeCount() const { return changes_.load(std::memory_order_acquire); }

    // --- the operator's and the tests' hands (any thread) ---
    void SetSwitch(Switch s, bool pressed);
    // Pressed now and released holdMs later (operator time, not scaled).
    void PressSwitch(Switch s, uint32_t holdMs);
    // Puts count new devices on top of those in the input tube.
    void LoadInputTube(int count);
    // Takes every device out of the input tube (to Removed); returns how many.
    int EmptyInputTube();
    // Takes a tube away with its devices (to Removed), or puts in an empty one.
    void SetTubePresent(Tube tube, bool present);
    void SetTubeCapacity(Tube tube, int capacity);
    void SetFaults(const Faults& faults);
    Faults GetFaults() const;

    MachineSnapshot Snapshot() const;
    std::vector<DeviceRecord> Ledger() const;
    // The ids in one place in physical order, and how many are in each place, without
    // copying the whole ledger (a long run has many devices in it).
    std::vector<uint32_t> DevicesIn(Place p) const;
    std::array<int, kPlaceCount> PlaceCounts() const;
    // When the next motion, slide, fall or switch release is due (program clock, us), -1
    // when none is under way. Each has its one-shot timer armed, so the simulated clock,
    // which stops at every timer, never jumps past one.
    int64_t NextEventUs() const;

private:
    enum Cyl { kSlider, kLade, kGripper, kRelease, kMarker, kTransfer, kInput, kCylCount };

    struct Device {  // 4 bytes: a long run keeps one for every device it made
        Place place = Place::InputTube;
        uint8_t marks = 0;      // marker strokes that hit it, up to 255
        int16_t blowsLeft = 0;  // blower pulses still needed to free it on the lade; -1 never
    };
    static int16_t Blows(int n) { return static_cast<int16_t>(n < -1 ? -1 : n > 32767 ? 32767 : n); }
    struct EgressItem {
        uint32_t id;
        int tube;          // 0 pass, 1 fail
        int64_t readyUs;   // when it has passed the sensor
    };
    struct OutputTube {
        bool present = true;
        int capacity = 51;
        std::vector<uint32_t> devices;
    };
    // A gravity slide that takes its time and happens only if its condition holds all along.
    struct Flow {
        bool pending = false;
        uint32_t gen = 0;
    };

    // Mechanics (MachineMechanics.cpp); all under m_.
    static int TargetOf(Cyl c, uint16_t outputs);
    void Drive(Cyl c, int64_t t);
    void ApplyOutputs(int64_t t, uint16_t before, uint16_t after);
    void OnArrived(Cyl c, int64_t t);
    void Flows(int64_t t);
    void UpdateFlow(Flow& flow, bool condition, int64_t t, int64_t delayUs,
                    void (CMachine::*complete)(int64_t));
    void DropIntoQueue(int64_t t);
    void DropOntoLade(int64_t t);
    void Feed(int64_t t);
    void PutOnLade(uint32_t id);
    void PushOffLade(int64_t t);
    void Fall(int64_t t, uint32_t id);
    void PassEgress(int64_t t);
    void Mark();
    bool LadeFree() const;
    uint16_t ComputeActive() const;
    void StartBounce(int bit, int64_t t);
    void Commit(int64_t t);
    void Move(uint32_t id, Place p) { devices_[id - 1].place = p; }
    std::vector<uint32_t> PlaceLocked(Place p) const;
    uint32_t NewDevice();

    // Time and timers (Machine.cpp); all under m_.
    int64_t Us(uint32_t ms) const;
    void Schedule(int64_t t, CAgenda::Action action);
    void ArmTimer(int64_t t);
    void OnTimer(uint64_t key);
    int64_t CatchUp();  // runs what is due, returns now
    void Notify();

    mutable std::mutex m_;
    MachineConfig config_;
    bool running_ = false;
    uint16_t outputs_ = 0;
    std::array<CCylinder, kCylCount> cyl_;
    bool switches_[3] = {false, false, false};
    Faults faults_;

    std::vector<Device> devices_;  // index id - 1
    std::deque<uint32_t> inputTube_;
    uint32_t queue_ = 0, ingress_ = 0, lade_ = 0;  // 0: none
    std::vector<uint32_t> transfer_;
    std::deque<EgressItem> egress_;
    OutputTube tubes_[2];
    std::vector<uint32_t> floor_;
    int removed_ = 0;  // devices taken out with a tube; the ledger knows which (id order)
    Flow queueFlow_, ingressFlow_;
    int blowerPulses_ = 0, sliderStrokes_ = 0;

    uint16_t lastActive_ = 0;
    uint16_t overlay_ = 0;  // bounce: lines shown at their old level for the moment
    uint32_t bounceGen_[16] = {};

    CAgenda agenda_;
    std::map<uint64_t, uint32_t> timers_;  // key -> timer id, one-shots not yet run
    uint64_t timerKey_ = 0;

    std::atomic<uint16_t> raw_{0xFFFF};
    std::atomic<uint64_t> changes_{0};

    std::mutex notifyMutex_;  // serialises observer calls; never taken under m_
    std::map<int, Observer> observers_;
    int nextObserver_ = 1;
};

}  // namespace machine
