#pragma once
// The debug trace channel (OutputDebugString stand-in). Off by default; switched on by
// the environment variable ZORV_TRACE ("stderr", or a file path) or the command-line
// option --trace[=FILE]. Texts carry their own line ends.
#include <string>

namespace platform {

void TraceOpen(const std::string& where);  // "stderr", a path, or "" to switch off
bool TraceEnabled();
void Trace(const std::string& text);
void Tracef(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Tests capture traces with a hook (called under the channel's lock).
void TraceSetHook(void (*hook)(const std::string&));
// Each line written to the channel begins with the monotonic clock ("12345.678901 "), the
// same clock as CLOCK_MONOTONIC in every process: ZORV_TRACE_TIMES=1 switches it on at the
// start. The hook sees the texts without it.
void TraceSetTimes(bool on);

}  // namespace platform
