// The exported functions of libremotelb.so: one server per process, commands written as
// lines of the protocol in Wire.h.
#include <sodium.h>

#include <mutex>
#include <string>

#include "remotelib/Handshake.h"
#include "remotelib/RemoteServer.h"
#include "remotelib/Wire.h"
#include "remotelib/remotelb.h"
#include "settings/Keys.h"

namespace {

remotelib::RemoteServer& Server() {
    static remotelib::RemoteServer server;
    return server;
}
std::mutex& StartLock() {
    static std::mutex m;
    return m;
}

void SendCommand(std::string_view command) { Server().SendLine(command); }

void SendWithPath(std::string_view command, const char* path) {
    std::string line(command);
    line += ' ';
    line += remotewire::EncodeArg(path ? path : "");
    Server().SendLine(line);
}

}  // namespace

extern "C" {

int CreateServerAndMakeListenToClients(RemoteTextFn text, RemoteCountFn count,
                                       RemoteVoidFn connected, RemoteVoidFn disconnected,
                                       const char* service) {
    std::lock_guard<std::mutex> lock(StartLock());
    if (Server().Running()) return 1;
    // The workspace's INI file names where the programmer application may reach us. The
    // default is the loopback interface: the programmer's replies decide what passes, so
    // nothing from another machine may speak to us unless someone configures it.
    settings::IniFile ini("ZorvCons.ini");
    std::string address = settings::keys::RemoteAddress.Read(ini);
    if (address.empty()) address = settings::LoopbackName();
    std::string port = ini.HasKey("REMOTELIB", "PORT") ? settings::keys::RemotePort.Read(ini) : "";
    if (port.empty()) port = (service && *service) ? service : settings::keys::RemotePort.def;

    remotelib::Notifications n{text, count, connected, disconnected};
    std::string error;
    // The workspace's key, which the programmer application must prove it knows; made
    // here when the workspace has none yet.
    remoteauth::Key key;
    if (!remoteauth::ReadOrMakeKey(remoteauth::kKeyFileName, key, error)) {
        if (text) text(("infoline:Remote control cannot use its key: " + error).c_str());
        return 0;
    }
    bool started = Server().Start(n, address, port, key, error);
    sodium_memzero(key.data(), key.size());
    if (started) return 1;
    // The one place where the reason can reach the operator's log: an information line
    // of the kind the programmer itself sends.
    if (text) text(("infoline:Remote control " + error).c_str());
    return 0;
}

int ServerHasConnectedClient(void) { return Server().HasClient() ? 1 : 0; }

void ClientServerProcessMessages(void) { Server().Flush(); }

void SEND_CMD_ProgramDevice(void) { SendCommand(remotewire::kProgram); }
void SEND_CMD_VerifyDevice(void) { SendCommand(remotewire::kVerify); }
void SEND_CMD_EraseDevice(void) { SendCommand(remotewire::kErase); }
void SEND_CMD_Stop(void) { SendCommand(remotewire::kStop); }
void SEND_CMD_GetProgStatus(void) { SendCommand(remotewire::kStatus); }
void SEND_CMD_LoadProject(const char* path) { SendWithPath(remotewire::kLoadProject, path); }
void SEND_CMD_LoadFile(const char* path) { SendWithPath(remotewire::kLoadFile, path); }
void SEND_CMD_ShowMainForm(void) { SendCommand(remotewire::kShow); }
void SEND_CMD_HideMainForm(void) { SendCommand(remotewire::kHide); }
void SEND_CMD_CloseApp(void) { SendCommand(remotewire::kClose); }

void MakeClientServertCloseConnectionAndFree(void) {
    std::lock_guard<std::mutex> lock(StartLock());
    Server().Stop();
}

}  // extern "C"
