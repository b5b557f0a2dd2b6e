// What the unattended run does while the line runs, from what it sees of the line: the
// empty input tube's alarm is answered with TUBE END and START only once both sequencers
// have come to rest, since a Start before that only pauses the line again.
#include <gtest/gtest.h>

#include "app/AutoRun.h"
#include "common/Types.h"

namespace {

using autorun::NextRunAction;
using autorun::RunAction;
using autorun::RunSight;

struct Case {
    const char* what;
    RunSight sight;
    RunAction expected;
};

TEST(AutoRunStep, TheEmptyTubeIsAnsweredOnceTheSequencersRest) {
    const Case cases[] = {
        {"running", {LINE_RUN, false, false, false, false}, RunAction::Running},
        {"ready before it ran", {LINE_READY, false, false, false, false}, RunAction::Wait},
        {"ready after it ran", {LINE_READY, true, true, false, false}, RunAction::Finish},
        {"stopped by the queue alarm, at rest", {LINE_STOP, true, false, true, false}, RunAction::TubeEndAndStart},
        // The stop shows while the supply still finishes its alarm step (or the egress
        // has not yet seen the stop): START then would pause the line for good.
        {"stopped by the queue alarm, a sequencer still busy", {LINE_STOP, true, false, true, true},
         RunAction::Wait},
        {"TUBE END and START pressed", {LINE_STOP, true, true, true, false}, RunAction::Wait},
        {"stopped by another alarm", {LINE_STOP, true, false, false, false}, RunAction::Fail},
        {"stopped by another alarm, a sequencer still busy", {LINE_STOP, true, false, false, true}, RunAction::Fail},
        {"emergency", {LINE_EMERGENCY, true, false, true, false}, RunAction::Fail},
    };
    for (const Case& c : cases) EXPECT_EQ(NextRunAction(c.sight), c.expected) << c.what;
}

}  // namespace
