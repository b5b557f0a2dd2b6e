#pragma once
// Binding of the remote-control library (libremotelb.so): loaded at run time and bound
// by function name. A name the library lacks leaves its entry empty; calling an empty
// entry does nothing (and answers 0).
#include <string>

#include "remotelib/remotelb.h"

namespace programmer {

// Folder of the running program (/proc/self/exe), where the library and the programmer
// application are looked for by default. Empty when it cannot be read.
std::string ProgramFolder();

// The library's place when the INI file names none: beside the program (the build
// folder), else in the package's private library folder, ../lib/zorvcons from the
// program's folder (/usr/bin -> /usr/lib/zorvcons). When neither holds it, the place
// beside the program, so the load error names that.
std::string DefaultLibraryPath(const std::string& programFolder);

}  // namespace programmer

class CRemoteLib {
public:
    CRemoteLib() = default;
    ~CRemoteLib();  // unbinds
    CRemoteLib(const CRemoteLib&) = delete;
    CRemoteLib& operator=(const CRemoteLib&) = delete;

    // [REMOTELIB] Library of the INI file; empty or missing: DefaultLibraryPath(ProgramFolder()).
    static std::string ConfiguredPath();

    // Loads the library and looks up every name. False when the library cannot be loaded
    // (BindError() then holds the loader's text); the console then shows
    // "Load remote control error!" and ends. Missing names go to the trace channel.
    bool Bind(const std::string& path);
    bool BindConfigured() { return Bind(ConfiguredPath()); }
    bool IsBound() const { return handle_ != nullptr; }
    const std::string& BindError() const { return bindError_; }
    // Closes the library's connection and server, then unloads it. On the UI thread the
    // wait for the library's thread keeps handling sent messages, so a reply line that the
    // library is handing over at that moment cannot deadlock the unbinding.
    void Unbind();

    // The library's functions. Each does nothing when its entry is empty.
    bool CreateServerAndMakeListenToClients(RemoteTextFn text, RemoteCountFn count,
                                            RemoteVoidFn connected, RemoteVoidFn disconnected,
                                            const char* service);
    int ServerHasConnectedClient() const;
    // Lets the library handle pending traffic. On the UI thread it also handles the reply
    // lines the library's thread is waiting to hand over (they are sent messages).
    void ClientServerProcessMessages() const;
    void SEND_CMD_ProgramDevice() const;
    void SEND_CMD_VerifyDevice() const;
    void SEND_CMD_EraseDevice() const;
    void SEND_CMD_Stop() const;
    void SEND_CMD_GetProgStatus() const;
    void SEND_CMD_LoadProject(const char* path) const;
    void SEND_CMD_LoadFile(const char* path) const;
    void SEND_CMD_ShowMainForm() const;
    void SEND_CMD_HideMainForm() const;
    void SEND_CMD_CloseApp() const;
    void MakeClientServertCloseConnectionAndFree() const;

private:
    using VoidCall = void (*)();
    using PathCall = void (*)(const char*);
    struct Entries {
        int (*CreateServerAndMakeListenToClients)(RemoteTextFn, RemoteCountFn, RemoteVoidFn,
                                                  RemoteVoidFn, const char*) = nullptr;
        int (*ServerHasConnectedClient)() = nullptr;
        VoidCall ClientServerProcessMessages = nullptr;
        VoidCall SEND_CMD_ProgramDevice = nullptr;
        VoidCall SEND_CMD_VerifyDevice = nullptr;
        VoidCall SEND_CMD_EraseDevice = nullptr;
        VoidCall SEND_CMD_Stop = nullptr;
        VoidCall SEND_CMD_GetProgStatus = nullptr;
        PathCall SEND_CMD_LoadProject = nullptr;
        PathCall SEND_CMD_LoadFile = nullptr;
        VoidCall SEND_CMD_ShowMainForm = nullptr;
        VoidCall SEND_CMD_HideMainForm = nullptr;
        VoidCall SEND_CMD_CloseApp = nullptr;
        VoidCall MakeClientServertCloseConnectionAndFree = nullptr;
    };
    template <typename F>
    void Look(F& entry, const char* name);
    static void Call(VoidCall f) {
        if (f) f();
    }

    void* handle_ = nullptr;
    Entries fn_;
    std::string bindError_;
};
