#pragma once
// The fixture of the supply, egress and end-to-end tests: the rig of SequenceRig.h, one
// per test, and the check that every device ended where its result sends it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SequenceRig.h"

namespace seqtest {

class SequenceFixture : public ::testing::Test, public CSequenceRig {
public:  // the case tables reach the fixture through a reference
    void SetUp() override;
    void TearDown() override { End(); }
    void StartUp(const machine::MachineConfig& config = {});

    // Every device the machine made that was programmed lies in the tube of its result
    // (or was emptied from it), marked exactly when it passed and marking was on; none is
    // anywhere else; the tube counts of the line controller and of the console's display
    // equal the devices in the tubes.
    void ExpectSorted(bool marking) const;

    // Runs run on a fresh rig, with the simulated clock passing idle scan ticks or
    // waking for every one, and as the tests run it or as the soak does (the console on
    // the clock's thread, the sequences' timed steps done in their threads' place), and
    // returns the rig's recording.
    std::string Recorded(bool skipIdleTicks, const std::function<void()>& run, bool asTheSoak = false);
    // Runs run both ways and expects the same recording, and ticks passed only when
    // skipping.
    void ExpectSameCourseWithAndWithoutSkipping(const std::function<void()>& run);
    // Runs run as the tests run it and as the soak does, and expects the same recording.
    void ExpectSameCourseAsTheSoakRunsIt(const std::function<void()>& run);
};

// The first line at which two recordings differ, with its number; empty when equal.
std::string FirstDifference(const std::string& a, const std::string& b);

}  // namespace seqtest
