/*
 * Finds the remote-control library, loads it and forwards each call through a table of function
 * pointers. Bind fills the table with Look, and the forwarding methods test their entry first, so
 * an unbound object or a missing name does nothing. Unbind closes the connection, empties the
 * table and only then unloads the library. Calls that may meet the library's thread handing over a
 * line take a separate path on the UI thread, which must go on handling sent messages.
 */
#include "programmer/RemoteLib.h"

#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <unistd.h>

#include "platform/Thread.h"
#include "platform/Trace.h"
#include "platform/UiQueue.h"
#include "settings/Keys.h"

namespace programmer {

std::string ProgramFolder() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink writes no terminator, so the string is built from the returned length.
    if (n <= 0) return {};
    std::string path(buf, static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string DefaultLibraryPath(const std::string& programFolder) {
    const std::string beside = programFolder + "/libremotelb.so";
    const std::string installed = programFolder + "/../lib/zorvcons/libremotelb.so";
    std::error_code ec;
    // The error_code overloads don't throw, and a place that can't be examined counts as missing.
    // For the folder /usr/bin the second path holds "..", which weakly_canonical resolves.
    if (!std::filesystem::exists(beside, ec) && std::filesystem::exists(installed, ec))
        return std::filesystem::weakly_canonical(installed, ec).string();
    return beside;
}

}  // namespace programmer

namespace {

bool OnUiThread() {
    platform::UiQueue* q = platform::UiQueue::Current();
    return q && q->IsUiThread();
}

}  // namespace

CRemoteLib::~CRemoteLib() { Unbind(); }

std::string CRemoteLib::ConfiguredPath() {
    std::string path = settings::keys::RemoteLibrary.Read();
    return path.empty() ? programmer::DefaultLibraryPath(programmer::ProgramFolder()) : path;
}

// F is deduced from the table entry, so the cast takes the type declared in Entries. dlsym checks
// no signature, so that type must match the library's function. The dlerror call before the lookup
// clears any older error text.
template <typename F>
void CRemoteLib::Look(F& entry, const char* name) {
    ::dlerror();
    void* p = ::dlsym(handle_, name);
    if (!p) {
        const char* why = ::dlerror();
        // The cut keeps the whole message inside text: 1023 characters, 29 of fixed wording and
        // the longest name's 39 make 1091.
        std::string reason = why ? std::string(why).substr(0, 1023) : "symbol not found";
        char text[1200];
        std::snprintf(text, sizeof text, "Failed to load \"%s\" Function\n\n%s\n", name,
                      reason.c_str());
        platform::Trace(text);
        entry = nullptr;
        return;
    }
    entry = reinterpret_cast<F>(p);
}

bool CRemoteLib::Bind(const std::string& path) {
    // An earlier library is closed and unloaded first, so a failed Bind leaves the object unbound,
    // not on the old library.
    Unbind();
    bindError_.clear();
    // RTLD_NOW makes unresolved functions fail here instead of in a later call.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        bindError_ = why ? why : ("cannot load " + path);
        platform::Trace("remote control library: " + bindError_ + "\n");
        return false;
    }
    // A name that isn't found doesn't change the result: Bind still returns true.
    Look(fn_.CreateServerAndMakeListenToClients, "CreateServerAndMakeListenToClients");
    Look(fn_.ServerHasConnectedClient, "ServerHasConnectedClient");
    Look(fn_.ClientServerProcessMessages, "ClientServerProcessMessages");
    Look(fn_.SEND_CMD_ProgramDevice, "SEND_CMD_ProgramDevice");
    Look(fn_.SEND_CMD_VerifyDevice, "SEND_CMD_VerifyDevice");
    Look(fn_.SEND_CMD_EraseDevice, "SEND_CMD_EraseDevice");
    Look(fn_.SEND_CMD_Stop, "SEND_CMD_Stop");
    Look(fn_.SEND_CMD_GetProgStatus, "SEND_CMD_GetProgStatus");
    Look(fn_.SEND_CMD_LoadProject, "SEND_CMD_LoadProject");
    Look(fn_.SEND_CMD_LoadFile, "SEND_CMD_LoadFile");
    Look(fn_.SEND_CMD_ShowMainForm, "SEND_CMD_ShowMainForm");
    Look(fn_.SEND_CMD_HideMainForm, "SEND_CMD_HideMainForm");
    Look(fn_.SEND_CMD_CloseApp, "SEND_CMD_CloseApp");
    Look(fn_.MakeClientServertCloseConnectionAndFree, "MakeClientServertCloseConnectionAndFree");
    return true;
}

void CRemoteLib::Unbind() {
    if (!handle_) return;
    // The close runs code inside the library, so it must come before the table is emptied and the
    // library unloaded.
    MakeClientServertCloseConnectionAndFree();
    fn_ = Entries{};
    ::dlclose(handle_);
    // The null handle makes a further Unbind, such as the destructor's, return at once.
    handle_ = nullptr;
}

bool CRemoteLib::CreateServerAndMakeListenToClients(RemoteTextFn text, RemoteCountFn count,
                                                    RemoteVoidFn connected,
                                                    RemoteVoidFn disconnected,
                                                    const char* service) {
    if (!fn_.CreateServerAndMakeListenToClients) return false;
    return fn_.CreateServerAndMakeListenToClients(text, count, connected, disconnected,
                                                  service) != 0;
}

int CRemoteLib::ServerHasConnectedClient() const {
    return fn_.ServerHasConnectedClient ? fn_.ServerHasConnectedClient() : 0;
}

void CRemoteLib::ClientServerProcessMessages() const {
    Call(fn_.ClientServerProcessMessages);
    // ProcessSent belongs to the UI thread, so other callers skip it. It comes after the library's
    // own processing, so lines queued during that call are handled too.
    if (OnUiThread()) platform::UiQueue::Current()->ProcessSent();
}

void CRemoteLib::SEND_CMD_ProgramDevice() const { Call(fn_.SEND_CMD_ProgramDevice); }
void CRemoteLib::SEND_CMD_VerifyDevice() const { Call(fn_.SEND_CMD_VerifyDevice); }
void CRemoteLib::SEND_CMD_EraseDevice() const { Call(fn_.SEND_CMD_EraseDevice); }
void CRemoteLib::SEND_CMD_Stop() const { Call(fn_.SEND_CMD_Stop); }
void CRemoteLib::SEND_CMD_GetProgStatus() const { Call(fn_.SEND_CMD_GetProgStatus); }
void CRemoteLib::SEND_CMD_LoadProject(const char* path) const {
    if (fn_.SEND_CMD_LoadProject) fn_.SEND_CMD_LoadProject(path);
}
void CRemoteLib::SEND_CMD_LoadFile(const char* path) const {
    if (fn_.SEND_CMD_LoadFile) fn_.SEND_CMD_LoadFile(path);
}
void CRemoteLib::SEND_CMD_ShowMainForm() const { Call(fn_.SEND_CMD_ShowMainForm); }
void CRemoteLib::SEND_CMD_HideMainForm() const { Call(fn_.SEND_CMD_HideMainForm); }
void CRemoteLib::SEND_CMD_CloseApp() const { Call(fn_.SEND_CMD_CloseApp); }

// Leaves the table and handle as they are, so Unbind calls the library's close again even if
// CRemoteLink's destructor has already done so.
void CRemoteLib::MakeClientServertCloseConnectionAndFree() const {
    VoidCall f = fn_.MakeClientServertCloseConnectionAndFree;
    if (!f) return;
    if (!OnUiThread()) {
        f();
        return;
    }
    // The library's thread may be blocked handing a line to this (UI) thread; a platform
    // thread's join keeps handling sent messages, so the close can finish.
    platform::Thread closer;
    closer.Start([f] { f(); }, platform::Priority::Normal, "remote-close");
    closer.Join();
}
