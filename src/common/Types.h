#pragma once
// Types shared by the console, the line controller and the sequencers.
#include <cstdint>

// Socket state.
enum ZifState : int32_t {
    ZIF_EMPTY = 1,
    ZIF_INSERTED = 2,
    ZIF_PROGRAMMING = 4,
    ZIF_PASS = 8,
    ZIF_FAIL = 16,
    ZIF_TIMEOUT = 32,
};
constexpr int32_t ZIF_RESULT_MASK = ZIF_PASS | ZIF_FAIL | ZIF_TIMEOUT;

// Kind of a text appended to a log view; chooses its colour and underline.
using LogKind = uint8_t;
constexpr LogKind LOG_PLAIN = 0;
constexpr LogKind LOG_ALARM = 1;
constexpr LogKind LOG_ERROR = 2;
constexpr LogKind LOG_NOTIFY = 3;
constexpr LogKind LOG_FAULT = 4;
constexpr LogKind LOG_DATABASE = 5;
constexpr LogKind LOG_GREEN = 6;

// Line controller states (single bits, tested with masks).
constexpr int32_t LINE_RUN = 2;
constexpr int32_t LINE_STOP = 4;
constexpr int32_t LINE_EMERGENCY = 8;
constexpr int32_t LINE_READY = 0x40;

// Line flags.
constexpr uint32_t LF_RUNNING = 0x1;
constexpr uint32_t LF_STOPPED = 0x2;
constexpr uint32_t LF_TUBE_END = 0x10;
constexpr uint32_t LF_CYCLE_END = 0x20;
constexpr uint32_t LF_PILOT = 0x40;
constexpr uint32_t LF_DIALOG = 0x80;
constexpr uint32_t LF_SUPPLY_DONE = 0x1000000;
constexpr uint32_t LF_EGEST_DONE = 0x2000000;

// Option bits of the INTERFACE word (also copied into the line flags at Start).
constexpr uint32_t OPT_REMOTE_LINK = 0x200;  // console state: remote-control link in use
constexpr uint32_t OPT_ALARM_QUEUE = 0x400;
constexpr uint32_t OPT_SKIP_PROGRAM = 0x800;
constexpr uint32_t OPT_PILOT = 0x1000;
constexpr uint32_t OPT_SKIP_BLOWER = 0x2000;
constexpr uint32_t OPT_UNCHECK_EGRESS = 0x4000;
constexpr uint32_t OPT_CHECK_OVERFLOW = 0x8000;
constexpr uint32_t OPT_EXEC_PG4UW = 0x10000;
constexpr uint32_t OPT_VOICE = 0x20000;
constexpr uint32_t OPT_MAKING = 0x40000;
constexpr uint32_t OPT_VIBRATOR = 0x80000;
constexpr uint32_t OPT_LOCK_HOME = 0x100000;
// Fast hand-off: each hand-off between the console and the sequences wakes its receiver
// at once (the freed socket the supply's look, an inserted device the programming start,
// a result the egress) instead of waiting for the receiver's next poll. Off by default.
constexpr uint32_t OPT_FAST_HANDOFF = 0x200000;
// The bits Start copies from the option word into the line flags (0x10000 is not one).
constexpr uint32_t OPT_LINE_COPIED = OPT_ALARM_QUEUE | OPT_SKIP_PROGRAM | OPT_PILOT |
                                     OPT_SKIP_BLOWER | OPT_UNCHECK_EGRESS | OPT_CHECK_OVERFLOW |
                                     OPT_VOICE | OPT_MAKING | OPT_VIBRATOR | OPT_LOCK_HOME |
                                     OPT_FAST_HANDOFF;
