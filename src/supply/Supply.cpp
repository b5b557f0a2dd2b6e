#include "supply/Supply.h"

namespace {
const FrameTexts kSupplyTexts{"supplier allocate with %x\r\n", "____ SUPPLY : Shutdown ____\r\n", "", ""};
}  // namespace

CSupply::CSupply() : CSequencer(kSupplySubSteps, kSupplyTexts) {}

CSupply::~CSupply() { StopThread(); }

void CSupply::LoadProjectEvent(bool) {}

bool CSupply::ExecuteStep(int32_t) { return false; }

void CSupply::RestOutputs() {}
