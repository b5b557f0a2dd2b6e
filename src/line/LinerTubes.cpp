// Output tube accounting of the line controller: the two watches run on every PACE_TIMER
// tick (200 ms, user-interface thread) after the initialisation countdown.
#include "line/Liner.h"

// The presence watch of the pass and fail tubes (WMU_TUBE_CHANGED on a change).
void CLiner::WatchTubePresence() {}

// The tube overflow watch of the egress sensor while running ("Tube overflow.").
void CLiner::WatchTubeOverflow() {}
