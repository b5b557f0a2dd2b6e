#include "platform/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <time.h>

namespace platform {
namespace {

std::mutex g_traceLock;
FILE* g_out = nullptr;
bool g_ownsFile = false;
void (*g_hook)(const std::string&) = nullptr;
// ZORV_TRACE_TIMES=1: each line in the channel begins with the monotonic clock, so that the
// time between two points can be read off a trace (the hook sees the bare texts).
bool g_times = false;
bool g_atLineStart = true;

void WriteTime(FILE* out) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::fprintf(out, "%lld.%06ld ", static_cast<long long>(ts.tv_sec), ts.tv_nsec / 1000);
}

// The environment switches the channel on before main runs.
struct EnvInit {
    EnvInit() {
        if (const char* t = std::getenv("ZORV_TRACE_TIMES"); t && *t && std::string(t) != "0") g_times = true;
        if (const char* v = std::getenv("ZORV_TRACE"); v && *v) TraceOpen(v);
    }
} g_envInit;

}  // namespace

void TraceOpen(const std::string& where) {
    std::lock_guard<std::mutex> lk(g_traceLock);
    if (g_ownsFile && g_out) std::fclose(g_out);
    g_out = nullptr;
    g_ownsFile = false;
    if (where.empty()) return;
    if (where == "stderr" || where == "1") {
        g_out = stderr;
    } else {
        g_out = std::fopen(where.c_str(), "ab");
        g_ownsFile = g_out != nullptr;
    }
}

bool TraceEnabled() {
    std::lock_guard<std::mutex> lk(g_traceLock);
    return g_out != nullptr || g_hook != nullptr;
}

void Trace(const std::string& text) {
    std::lock_guard<std::mutex> lk(g_traceLock);
    if (g_hook) g_hook(text);
    if (g_out) {
        // A text may be the start or the rest of a line: only a line's start is stamped.
        if (g_times && g_atLineStart && !text.empty()) WriteTime(g_out);
        if (!text.empty()) g_atLineStart = text.back() == '\n';
        std::fwrite(text.data(), 1, text.size(), g_out);
        std::fflush(g_out);
    }
}

void Tracef(const char* fmt, ...) {
    if (!TraceEnabled()) return;  // formatting costs nothing while the channel is off
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    Trace(buf);
}

void TraceSetTimes(bool on) {
    std::lock_guard<std::mutex> lk(g_traceLock);
    g_times = on;
}

void TraceSetHook(void (*hook)(const std::string&)) {
    std::lock_guard<std::mutex> lk(g_traceLock);
    g_hook = hook;
}

}  // namespace platform
