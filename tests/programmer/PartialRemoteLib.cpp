// A remote-control library that lacks most names, for the binding test.
#include <cstdint>

namespace {
int g_stops = 0;
}

extern "C" {
__attribute__((visibility("default"))) int ServerHasConnectedClient() { return 1; }
__attribute__((visibility("default"))) void SEND_CMD_Stop() { ++g_stops; }
__attribute__((visibility("default"))) int PartialStopCount() { return g_stops; }
}
