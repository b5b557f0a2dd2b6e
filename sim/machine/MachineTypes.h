#pragma once
// What the simulated Kolvar7100 is made of and what it shows: the places a device can be,
// the travel times, the faults that can be switched on, and the snapshot a window draws.
#include <cstdint>
#include <vector>

namespace machine {

// Where a device is. Every device the machine created is in exactly one place.
enum class Place : uint8_t {
    InputTube,  // waiting in the input tube
    Queue,      // at the queue sensor, ready for the slider
    Ingress,    // stuck at the ingress (a second device pushed along)
    Lade,       // in the lade (socket) position
    Transfer,   // in the transfer, on its way to a tube
    Egress,     // at the egress sensor: falling, jammed or backed up over a full tube
    PassTube,
    FailTube,
    Floor,      // dropped beside the tubes
    Removed,    // taken out of the machine with a tube
};
constexpr int kPlaceCount = 10;
const char* PlaceName(Place p);

enum class Tube : uint8_t { Pass = 0, Fail = 1 };

enum class Switch : uint8_t { Run, Emergency, InputHome };

// Travel and fall times in milliseconds at time scale 1. Each stays a little below the
// console's default wait for the same motion, so the default sequences see every sensor
// change in time (the reasoning is in Machine.h).
struct MachineTimes {
    uint32_t slider = 200;         // either way; the push waits SliderWork (300)
    uint32_t gripperClose = 200;   // ZifferClose (300)
    uint32_t gripperOpen = 150;    // ZifferOpen (200)
    uint32_t lade = 150;           // either way; CylinderWork (300) down, CylinderWork / 2 up
    uint32_t release = 150;        // the fall is over before CylinderWork (300)
    uint32_t transfer = 400;       // one side to the other; CylinderWork x 2 (600)
    uint32_t marker = 150;         // down stroke; MarkerWork (500)
    uint32_t inputCylinder = 300;  // between home and input side
    uint32_t queueDrop = 100;      // the next device slides from the input tube to the queue
    uint32_t ingressDrop = 100;    // a device at the ingress slides onto a free lade
    // Not scaled: the card's scan needs 5 ms to take a level, whatever the speed.
    uint32_t egressPass = 30;      // a falling device covers the egress sensor this long
    uint32_t bounceStep = 1;       // length of each level while a contact bounces
    uint32_t bounces = 2;          // returns to the old level before a bouncing contact settles
};

// A stuck device that no number of blower pulses frees.
constexpr int kStuckForGood = -1;

// Faults, each switchable at any moment; all off by default.
struct Faults {
    // Devices on the lade do not move off until blown this many times (kStuckForGood:
    // never). Setting it also applies to the device on the lade now; 0 frees it.
    int ladeStuckBlows = 0;
    bool egressJam = false;       // a device at the egress sensor stays there
    bool unseenFall = false;      // released devices reach the tube without passing the sensor
    bool transferStall = false;   // the transfer stops short of either side sensor
    bool doubleFeed = false;      // each push brings the next device along to the ingress
    bool feedMiss = false;        // the slider's push leaves the device at the queue (it catches)
    uint16_t coveredMask = 0;     // inputs held active by something in front of the sensor
                                  // (a hand over the egress sensor; bit = input number)
    uint16_t bounceMask = 0;      // inputs whose every change bounces (bit = input number)
};

struct MachineConfig {
    int inputDevices = 20;   // devices in the input tube at the start
    int passCapacity = 51;   // devices a tube physically holds
    int failCapacity = 51;
    MachineTimes times;
    double timeScale = 1.0;  // > 1 runs every motion and slide faster (for a quick demo)
};

struct DeviceRecord {
    uint32_t id = 0;  // 1, 2, ... in the order the devices were created
    Place place = Place::InputTube;
    int marks = 0;    // marker strokes that hit the device
};

struct MachineSnapshot {
    int64_t timeUs = 0;
    uint64_t changeCount = 0;
    uint16_t outputs = 0;       // as last written (bit = 1: on)
    uint16_t rawInputs = 0;     // as the card reads them (bit = 0: active)
    uint16_t activeInputs = 0;  // bit = 1: active, without contact bounce
    // Cylinder positions from 0 (rest end) to 1 (work end). Transfer: 0 pass side,
    // 1 fail side. Input cylinder: 0 home side, 1 input side.
    double slider = 0, lade = 0, gripper = 0, release = 0, marker = 0, transfer = 0,
           inputCylinder = 0;
    bool runPressed = false, emergencyPressed = false, inputHomePressed = false;
    bool passTubePresent = true, failTubePresent = true;
    int passCapacity = 0, failCapacity = 0;
    // Device ids in each place (index: Place), in physical order: the input tube from its
    // bottom, the output tubes from their bottom.
    std::vector<uint32_t> devicesIn[kPlaceCount];
    std::vector<DeviceRecord> devices;  // the ledger, by id
    int created = 0;
    int marked = 0;        // devices marked at least once
    int blowerPulses = 0;  // switch-ons of the blower
    int sliderStrokes = 0; // pushes that reached the work end
    Faults faults;
    bool running = false;

    int Count(Place p) const { return static_cast<int>(devicesIn[static_cast<int>(p)].size()); }
};

}  // namespace machine
