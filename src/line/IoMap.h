#pragma once
// The map of the handler's I/O card: bit b of the outputs or inputs lives in port b / 8
// at position b % 8. The names follow the labels of the manual I/O dialog.
//
// Active levels: an output is on when its bit is 1 in the byte written to the card. An
// input is on (active) when its line reads 0 at the card; the line controller's input
// image holds the complement of the raw bytes, so bit = 1 there means on. The two tube
// sensors are read inversely by their users: a tube is present while its input is off.
#include <cstdint>

// Outputs.
constexpr int DO_INPUT = 0;       // "INPUT": input cylinder to its input side (opposite of DO_HOME)
constexpr int DO_HOME = 1;        // "HOME": input cylinder to its home side
constexpr int DO_MARKER = 2;      // "MARKER": marks a passed device
constexpr int DO_SLIDER = 3;      // "SLIDER": pushes the next device from the queue to the lade
constexpr int DO_LADE = 4;        // "LADE": lade cylinder down, pushes the device off the lade
constexpr int DO_RELEASE = 5;     // "RELEASE": releases the device from the transfer into a tube
constexpr int DO_GRIPPER = 6;     // "GRIPPER": closes (on) or opens (off) the socket
constexpr int DO_VFON = 7;        // "VFON": switched on once at start-up and left on
constexpr int DO_LAMP1 = 8;       // "LAMP 1": tower lamp 1
constexpr int DO_LAMP2 = 9;       // "LAMP 2": tower lamp 2
constexpr int DO_VIBRATOR = 10;   // "VIBRATOR": on while the slider pushes
constexpr int DO_RTRANSFER = 11;  // "R-TRANSFER": transfer to the pass side (its rest side)
constexpr int DO_LTRANSFER = 12;  // "L-TRANSFER": transfer to the fail side
constexpr int DO_SBLOWER = 13;    // "SBLOWER": frees a device stuck at the lade
constexpr int DO_BUZZER = 14;     // "BUZZER"
constexpr int DO_PGMRESET = 15;   // "PGM RESET": manual dialog only

// Inputs (4, 10, 11 and 15 are reserve lines).
constexpr int DI_QUEUE = 0;        // "QUEUE": a device waits at the queue sensor
constexpr int DI_INGRESS = 1;      // "INGRESS": a device is at the ingress
constexpr int DI_LADE = 2;         // "LADE": a device is in the lade (socket) position
constexpr int DI_EGRESS = 3;       // "EGRESS": a device passes the egress sensor into a tube
constexpr int DI_INPUT_SIDE = 5;   // input cylinder at its input side
constexpr int DI_PASS_SIDE = 6;    // transfer at the pass side
constexpr int DI_FAIL_SIDE = 7;    // transfer at the fail side
constexpr int DI_PASS_TUBE = 8;    // "PASS": pass tube sensor (tube present while off)
constexpr int DI_FAIL_TUBE = 9;    // "FAIL": fail tube sensor (tube present while off)
constexpr int DI_RUN = 12;         // "RUN": run switch pressed
constexpr int DI_EMER = 13;        // "EMER.": emergency switch pressed
constexpr int DI_INPUT_HOME = 14;  // "INPUT/HOME": input/home switch pressed

namespace line {

constexpr int kIoBits = 16;
constexpr int PortOf(int bit) { return bit / 8; }
constexpr uint8_t MaskOf(int bit) { return static_cast<uint8_t>(1u << (bit % 8)); }

}  // namespace line
