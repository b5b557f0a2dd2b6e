#pragma once
// The window messages the platform itself knows, with their Windows numbers: the timer
// message the UI queue delivers for window timers, and the first number that is free for a
// program's own messages. A program's catalogue of messages builds on these; the platform
// knows nothing of it.
#include <cstdint>

namespace platform {

constexpr uint32_t WM_TIMER = 0x0113;  // wParam: timer id
constexpr uint32_t WM_USER = 0x400;

}  // namespace platform
