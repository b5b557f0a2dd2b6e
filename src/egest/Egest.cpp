#include "egest/Egest.h"

namespace {
const FrameTexts kEgestTexts{"egester allocate with %x\r\n", "____ EGEST : Shutdown(0) ____\r\n",
                             "____ EGEST : Shutdown(delay) ____\r\n", "____ EGEST : Shutdown(scan) ____\r\n"};
}  // namespace

CEgest::CEgest() : CSequencer(kEgestSubSteps, kEgestTexts) {}

CEgest::~CEgest() { StopThread(); }

bool CEgest::ExecuteStep(int32_t) { return false; }

void CEgest::RestOutputs() {}
