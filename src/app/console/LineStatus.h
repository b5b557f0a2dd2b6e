#pragma once
// What the console reads of the line controller and the flags it sets there. The line
// controller (CLiner) is connected through an adapter that forwards to GetState,
// GetFlags, GetInput and SetFlags; until one is set the console sees NoLineController:
// no state, no inputs, and flag changes go nowhere.
#include <cstdint>

class LineStatus {
public:
    virtual ~LineStatus() = default;
    // LINE_READY, LINE_RUN, LINE_STOP, LINE_EMERGENCY (single bits); 0 before the line
    // controller has initialised or when there is none.
    virtual int32_t State() const = 0;
    // The line flags (LF_*).
    virtual uint32_t Flags() const = 0;
    // Input bit 0-15 of the card (DI_*), true when on.
    virtual bool GetInput(int bit) const = 0;
    // Sets or clears the flags of mask (LF_CYCLE_END, LF_TUBE_END, LF_DIALOG).
    virtual void SetFlags(uint32_t mask, bool on) = 0;
};

class NoLineController final : public LineStatus {
public:
    int32_t State() const override { return 0; }
    uint32_t Flags() const override { return 0; }
    bool GetInput(int) const override { return false; }
    void SetFlags(uint32_t, bool) override {}
};
