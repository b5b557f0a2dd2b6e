#pragma once
// What the console reads of the line controller and the flags it sets there. The line
// controller (CLiner) is connected through an adapter (LinerHostImpl.h) that forwards
// to its state, flags, inputs and commands; until one is set the console sees
// NoLineController: no state, no inputs, and flag changes and commands go nowhere.
#include <cstdint>
#include <string>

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

    // The console's commands to the line controller (UI thread). Without a line
    // controller they do nothing and StartOrPause refuses.
    // 1 when the line was started, paused or its egress sequence resumed, 0 when refused.
    virtual int StartOrPause() { return 0; }
    virtual void UserEmergency() {}
    virtual void ToggleInputHome() {}
    virtual void StopWithAlarm(int /*voice*/) {}
    // Posts WMU_LINER_RESET to the line controller's window.
    virtual void Reset() {}
    virtual void LoadProjectResult(bool /*ok*/) {}
    // The console has set the socket state (fast hand-off: a result wakes the egress).
    virtual void SocketStateChanged(int32_t /*state*/) {}
    // Output tubes by the console's numbers: 1 the pass tube, 2 the fail tube.
    virtual int32_t TubeCount(int /*tube*/) const { return 0; }
    virtual void SetTubeCount(int /*tube*/, int32_t /*count*/) {}
    // The running tube length the line controller compares the counts with.
    virtual void SetTubeLength(int32_t /*length*/) {}
    // The card operations of the manual I/O dialog: the input image and output shadow
    // bytes of port 0 or 1, and one output bit (0-15) switched, which writes its port.
    virtual uint8_t GetInputByte(int /*port*/) const { return 0; }
    virtual uint8_t GetOutputByte(int /*port*/) const { return 0; }
    virtual void SetOutput(int /*bit*/, bool /*on*/) {}
    // A voice prompt (spoken with option "Voice"), and the text of the alarm that the next
    // alarm stop is for (its flight recorder trace carries it).
    virtual void Speak(int /*voice*/) {}
    virtual void NoteAlarmText(const std::string& /*text*/) {}
    // False when the line controller found no I/O card: it never gets ready, nothing starts.
    virtual bool CardOpen() const { return true; }
    // The supply or the egress sequence is still at work (after an alarm: not yet at rest).
    virtual bool SequencesBusy() const { return false; }
};

class NoLineController final : public LineStatus {
public:
    int32_t State() const override { return 0; }
    uint32_t Flags() const override { return 0; }
    bool GetInput(int) const override { return false; }
    void SetFlags(uint32_t, bool) override {}
    bool CardOpen() const override { return false; }
};
