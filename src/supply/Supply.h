#pragma once
// The supply sequencer: brings one device at a time from the input tube into the socket.
// Its steps are added to the frame's step table here (ExecuteStep); none exists yet.
#include "line/Sequencer.h"

class CSupply : public CSequencer {
public:
    CSupply();
    ~CSupply() override;

    // The console's answer to a project load, passed on by the line controller.
    virtual void LoadProjectEvent(bool ok);

protected:
    bool ExecuteStep(int32_t step) override;
    void RestOutputs() override;
};
