// The handler console. Runs in its workspace (the working directory, or --workspace DIR):
// ZorvCons.ini, DB/, logs/, data/ and the voice folder live there.
#include "app/CZorvConsApp.h"

int main(int argc, char** argv) { return CZorvConsApp::Main(argc, argv); }
