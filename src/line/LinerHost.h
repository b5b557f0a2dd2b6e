#pragma once
// What the line controller needs of the console. The console implements it; the line
// controller shows no window or dialog of its own and reaches the console only here.
//
// Messages go to MessageTarget() and EmergencyButton() through platform::UiQueue (the
// console handles them on its user-interface thread):
//   posted: WMU_LINER_READY, WMU_RUN_ENDED, WM_COMMAND IDC_INPUT_HOME (1816);
//   sent:   WM_COMMAND IDC_START (1815), by a sender thread of the line controller: the
//           scan goes on while the console handles it (and asks its pilot question);
//   sent without waiting (UiQueue::SendNotify): WMU_TOWER_LAMP (lamp bits, blink bits);
//   posted to the Emergency button: BM_CLICK when the EMER. switch is held on,
//           BM_SETCHECK BST_UNCHECKED when it has been released.
// The getters are called on the user-interface thread (Start). ConsoleLog and the
// forwarded calls come from any thread (sequencers, scan thread): the console brings
// what it must do onto its own thread.
#include <cstdint>
#include <string>

#include "common/Types.h"
#include "settings/RunningSettings.h"

namespace platform {
class MessageTarget;
}

// The pilot-mode question of Start: a yes/no box with the question icon.
inline constexpr const char* kPilotQuestionText = "Empty Queue & Ingress. \n\nRun Pilot mode ?\n\n";
inline constexpr const char* kPilotQuestionCaption = "ZorvCons";

class CLinerHost {
public:
    virtual ~CLinerHost() = default;

    virtual platform::MessageTarget* MessageTarget() = 0;
    virtual platform::MessageTarget* EmergencyButton() = 0;

    // Read at Start.
    virtual uint32_t OptionsWord() = 0;  // INTERFACE with the console's own bits
    virtual settings::TimingSettings Timings() = 0;
    virtual bool IsEmergencyChecked() = 0;
    virtual bool IsCycleEndChecked() = 0;
    virtual bool IsTubeEndChecked() = 0;
    // Asks kPilotQuestionText; true for Yes.
    virtual bool AskPilotQuestion() = 0;

    // Appends a text to the console's log (texts carry their own tags and line ends).
    virtual void ConsoleLog(const std::string& text, LogKind kind) = 0;

    // Forwarded from the sequencers.
    virtual void RequestProjectLoad() = 0;
    virtual void ReportDeviceOverflow() = 0;
    virtual int32_t GetZifState() = 0;
    virtual void SetZifState(int32_t state) = 0;
};
