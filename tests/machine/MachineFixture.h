#pragma once
// The simulated machine on the simulated clock, driven at its output lines the way the
// supply and egress sequences drive them, and read at its input lines the way the card
// reads them (bit = 0 active).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "line/IoMap.h"
#include "platform/Clock.h"
#include "sim/machine/Machine.h"

namespace machinetest {

constexpr uint16_t B(int bit) { return static_cast<uint16_t>(1u << bit); }

class MachineTest : public ::testing::Test {
public:  // the case tables reach the hands through a reference
    void SetUp() override {
        clock_ = &platform::SimClock::Install();
        t0_ = platform::NowUs();
    }
    void TearDown() override {
        m_.reset();
        platform::SimClock::Uninstall();
    }

    machine::CMachine& Make(const machine::MachineConfig& config = {}) {
        m_ = std::make_unique<machine::CMachine>(config);
        m_->Start();
        return *m_;
    }

    // A new machine on a new clock, for each case of a table.
    machine::CMachine& Remake(const machine::MachineConfig& config = {}) {
        TearDown();
        SetUp();
        outputs_ = 0;
        return Make(config);
    }

    // Milliseconds since the machine was made.
    int64_t Ms() const { return (platform::NowUs() - t0_) / 1000; }
    void At(int64_t ms) { clock_->AdvanceUs(t0_ + ms * 1000 - platform::NowUs()); }
    void Wait(int64_t ms) { clock_->Advance(ms); }

    bool In(int bit) const { return ((m_->RawInputs() >> bit) & 1u) == 0; }
    void Out(int bit, bool on) {
        outputs_ = static_cast<uint16_t>(on ? (outputs_ | B(bit)) : (outputs_ & ~B(bit)));
        m_->SetOutputs(outputs_);
    }
    void Outs(uint16_t set, uint16_t clear) {
        outputs_ = static_cast<uint16_t>((outputs_ | set) & ~clear);
        m_->SetOutputs(outputs_);
    }
    // Milliseconds until pred holds, advancing 1 ms at a time; -1 when not within maxMs.
    int MsUntil(const std::function<bool()>& pred, int maxMs = 5000) {
        for (int ms = 0; ms <= maxMs; ++ms) {
            if (pred()) return ms;
            Wait(1);
        }
        return -1;
    }
    machine::MachineSnapshot Snap() const { return m_->Snapshot(); }
    std::vector<uint32_t> Ids(machine::Place p) const { return Snap().devicesIn[static_cast<int>(p)]; }

    // Hands of the sequences, with the console's default waits.
    void FeedOne() {  // supply steps 8 and 9
        Out(DO_SLIDER, true);
        Wait(300);
        Out(DO_SLIDER, false);
        Wait(300);
    }
    void UnloadToTransfer() {  // egress steps 4, 6 and 11 without the blower
        Out(DO_GRIPPER, false);
        Wait(200);
        Out(DO_LADE, true);
        Wait(300);
        Out(DO_LADE, false);
        Wait(200);
    }
    void ReleaseOne() {  // egress steps 17 and 23
        Out(DO_RELEASE, true);
        Wait(300);
        Out(DO_RELEASE, false);
        Wait(300);
    }
    void TransferTo(bool failSide) {
        Outs(failSide ? B(DO_LTRANSFER) : B(DO_RTRANSFER),
             failSide ? B(DO_RTRANSFER) : B(DO_LTRANSFER));
        Wait(600);
    }

    platform::SimClock* clock_ = nullptr;
    int64_t t0_ = 0;
    std::unique_ptr<machine::CMachine> m_;
    uint16_t outputs_ = 0;
};

}  // namespace machinetest
