#pragma once
// The egress sequencer: unloads a programmed device and sorts it into the pass or fail
// tube. Its steps are added to the frame's step table here (ExecuteStep); none exists yet.
#include "line/Sequencer.h"

class CEgest : public CSequencer {
public:
    CEgest();
    ~CEgest() override;

protected:
    bool ExecuteStep(int32_t step) override;
    void RestOutputs() override;
};
