#pragma once
/* The remote-control library's interface: the functions the console binds by name.
 * Texts are zero-terminated 8-bit strings. The console loads the library at run time
 * (dlopen/dlsym); nothing links against it. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(REMOTELB_BUILD)
#define REMOTELB_API __attribute__((visibility("default")))
#else
#define REMOTELB_API
#endif

/* Notification functions, in the order CreateServerAndMakeListenToClients takes them:
 * text  - each reply line of the programmer application, without its line feed;
 * count - the number of connected programmer applications (0 or 1) after each change;
 * connected, disconnected - a programmer application came or went. */
typedef void (*RemoteTextFn)(const char* text);
typedef void (*RemoteCountFn)(int32_t count);
typedef void (*RemoteVoidFn)(void);

/* Starts listening for the programmer application. The address and the service come from
 * [REMOTELIB] ADDRESS (default localhost) and PORT of ZorvCons.ini in the working
 * directory; when PORT is missing or empty the service argument is used. Returns 1 when
 * listening (also when already listening), 0 when nothing could be bound; the reason then
 * reaches the text function as one "infoline:" line. */
REMOTELB_API int CreateServerAndMakeListenToClients(RemoteTextFn text, RemoteCountFn count,
                                                    RemoteVoidFn connected,
                                                    RemoteVoidFn disconnected,
                                                    const char* service);
REMOTELB_API int ServerHasConnectedClient(void);
REMOTELB_API void ClientServerProcessMessages(void);
REMOTELB_API void SEND_CMD_ProgramDevice(void);
REMOTELB_API void SEND_CMD_VerifyDevice(void);
REMOTELB_API void SEND_CMD_EraseDevice(void);
REMOTELB_API void SEND_CMD_Stop(void);
REMOTELB_API void SEND_CMD_GetProgStatus(void);
REMOTELB_API void SEND_CMD_LoadProject(const char* path);
REMOTELB_API void SEND_CMD_LoadFile(const char* path);
REMOTELB_API void SEND_CMD_ShowMainForm(void);
REMOTELB_API void SEND_CMD_HideMainForm(void);
REMOTELB_API void SEND_CMD_CloseApp(void);
/* Closes the connection and the listening sockets and ends the library's thread; waits
 * until a notification in progress has returned. Harmless when nothing runs. */
REMOTELB_API void MakeClientServertCloseConnectionAndFree(void);

#ifdef __cplusplus
}
#endif
