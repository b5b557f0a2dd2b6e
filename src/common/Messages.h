#pragma once
// The catalogue of notification messages, window timers and command ids. The numbers
// are the message identities; every sender uses exactly these numbers and parameters.
#include <cstdint>

#include "platform/WindowMessages.h"

namespace msg {

// The UI queue's own: the timer message and the base of the numbers below.
using platform::WM_TIMER;  // wParam: timer id
using platform::WM_USER;

// Platform messages kept with their Windows numbers.
constexpr uint32_t WM_COMMAND = 0x0111;  // wParam: control id (no notification code)
constexpr uint32_t BM_SETCHECK = 0x00F1; // wParam: check state
constexpr uint32_t BM_CLICK = 0x00F5;
constexpr uint32_t WM_APP_EXIT = 0x0010; // the application-exit command to the main window (WM_CLOSE)
constexpr uintptr_t BST_UNCHECKED = 0;
constexpr uintptr_t BST_CHECKED = 1;

// Received by the console.
constexpr uint32_t WMU_SERIAL_RX = WM_USER + 0x66;     // sent: byte, port number n of COMn
constexpr uint32_t WMU_WORK_PROJECT = WM_USER + 0x68;  // sent: file list, dialog
constexpr uint32_t WMU_RUN_ENDED = WM_USER + 0x6C;     // posted
constexpr uint32_t WMU_TUBE_CHANGED = WM_USER + 0x76;  // posted: tube 1/2, present 1/0
constexpr uint32_t WMU_TOWER_LAMP = WM_USER + 0x78;    // sent: lamp bits, blink bits
constexpr uint32_t WMU_LOG_LINE = WM_USER + 0x7A;      // sent: LogKind, const char*
constexpr uint32_t WMU_TUBE_COUNT = WM_USER + 0x7E;    // sent or posted: tube, count
constexpr uint32_t WMU_LINER_READY = WM_USER + 0x80;   // posted
constexpr uint32_t WMU_REMOTE_LINE = WM_USER + 0x7D1;  // sent: length, const char*
constexpr uint32_t WMU_ZIF_HANDOFF = WM_USER + 0x7D2;  // posted (fast hand-off): a device is in the socket
constexpr uint32_t WMU_JOURNAL_WRITTEN = WM_USER + 0x7D3;  // posted: a device's record is committed

// Sent by the console to the line controller's window.
constexpr uint32_t WMU_LINER_RESET = WM_USER + 0x74;   // posted

// The console's window timers and the line controller's pacing timer.
constexpr uint32_t SERIALINTERVAL_TIMER = 2;   // 1000 ms, one expiry
constexpr uint32_t PACE_TIMER = 4;             // 200 ms, on the line controller's window
constexpr uint32_t CYCLE_TIMER = 8;            // 250 ms
constexpr uint32_t REMOTEINTERVAL_TIMER = 12;  // 1000 ms, one expiry

// Command ids (controls and menu entries) that messages name.
constexpr uint32_t ID_LOAD_PROJECT = 507;
constexpr uint32_t IDC_LOG = 1806;
constexpr uint32_t IDC_EXIT = 1814;
constexpr uint32_t IDC_START = 1815;
constexpr uint32_t IDC_INPUT_HOME = 1816;
constexpr uint32_t IDC_CYCLE_END = 1817;
constexpr uint32_t IDC_EMERGENCY = 1819;

}  // namespace msg
