#pragma once
// The fixture of the supply, egress and end-to-end tests: the rig of SequenceRig.h, one
// per test, and the check that every device ended where its result sends it.
#include <gtest/gtest.h>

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
};

}  // namespace seqtest
