#include "platform/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex g_traceLock;
FILE* g_out = nullptr;
bool g_ownsFile = false;
void (*g_hook)(const std::string&) = nullptr;

// The environment switches the channel on before main runs.
struct EnvInit {
    EnvInit() {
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

void TraceSetHook(void (*hook)(const std::string&)) {
    std::lock_guard<std::mutex> lk(g_traceLock);
    g_hook = hook;
}

}  // namespace platform
