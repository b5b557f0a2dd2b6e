#pragma once
// What the console's operator logic asks of its form. The Qt form (CZorvView)
// implements it; tests implement it without widgets. The logic decides what is shown;
// the form only draws it.
#include <cstdint>
#include <string>

#include "app/console/BannerState.h"
#include "app/console/ConsoleIds.h"
#include "common/Types.h"
#include "settings/TubeValues.h"

namespace platform {
class MessageTarget;
}
namespace settings {
struct RunningSettings;
}
class LineStatus;

class ConsoleForm {
public:
    virtual ~ConsoleForm() = default;

    // The current log view: the start-up window's until the form is first shown, then the
    // form's own. False when there is none (the line is dropped).
    virtual bool AppendLog(const std::string& text, LogKind kind) = 0;

    // Coloured text fields: 1801, 1802, 1807, 1808, 1811, 1812, 1813, 1820, 1821, 1825.
    virtual void SetFieldText(console::ControlId field, const std::string& text) = 0;
    virtual void SetFieldColors(console::ControlId field, console::ColorRef text, console::ColorRef bk) = 0;
    virtual void SetFieldBkColor(console::ControlId field, console::ColorRef bk) = 0;

    // Tube bars: tube 1 is the pass tube (1804), tube 2 the fail tube (1805).
    virtual void SetTubeRange(int32_t maximum) = 0;  // both bars, 0 to maximum
    virtual int32_t TubeBarPos(int tube) const = 0;
    virtual void SetTubeBarPos(int tube, int32_t position) = 0;
    virtual void SetTubeBarKind(int tube, int32_t kind) = 0;

    // The programming progress bar (1826).
    virtual void SetupProgress(const std::string& caption, int16_t maximum) = 0;
    virtual void SetProgressPos(int32_t position) = 0;
    virtual int32_t ProgressPos() const = 0;

    // Pictures: the socket (1803) and the buttons 1814-1819 and 1827.
    virtual void SetSocketPicture(console::PictureId picture) = 0;
    virtual void SetButtonPicture(console::ControlId button, console::PictureId picture) = 0;

    // Buttons and check boxes.
    virtual void EnableControl(console::ControlId control, bool enable) = 0;
    virtual bool IsControlEnabled(console::ControlId control) const = 0;
    virtual bool IsChecked(console::ControlId checkBox) const = 0;
    virtual void SetChecked(console::ControlId checkBox, bool checked) = 0;

    // LEDs: the programmer link (1810, yellow) and the serial activity (1809, green).
    enum class Led { Link, Activity };
    virtual void SetLed(Led led, bool lit) = 0;

    // The main frame's title.
    virtual void SetTitle(const std::string& title) = 0;
    // A plain notice in the status bar that stays (empty: none).
    virtual void SetStatusNotice(const std::string& notice) = 0;
    // The message pane's text while it shows no figures or prompt ("Ready").
    virtual void SetStatusIdleText(const std::string& /*text*/) {}
    // The production figures in the status bar, beside the notice (empty: none).
    virtual void SetStatusFigures(const std::string& /*figures*/) {}
    // The socket and tube warnings in the status bar, in a pane of their own (empty: none).
    virtual void SetStatusWarnings(const std::string& /*warnings*/) {}
    // The state banner: the machine's state, the alarm that stands (with its help) and the
    // simulated machine's mark. Called when any of them changes.
    virtual void ShowBanner(const console::BannerState& /*banner*/) {}

    // Runs the work project dialog modally with the file extension, the receiver of its
    // WMU_WORK_PROJECT (the console) and the running tube length. Returns the dialog's
    // Repeat state when it has closed; false when there is no dialog to run.
    virtual bool RunWorkProjectDialog(const std::string& /*fileExt*/, platform::MessageTarget* /*console*/,
                                      int32_t /*tubeLength*/, bool& /*repeat*/) {
        return false;
    }

    // Runs the setup sheet "General options" modally: all its pages when allPages (level 1),
    // the General page alone otherwise. Its pages edit running and operation in place.
    virtual void RunSetupSheet(bool /*allPages*/, settings::RunningSettings& /*running*/, int32_t& /*operation*/) {}

    // Runs the manual I/O dialog modally on the line controller's card operations.
    virtual void RunManualIoDialog(LineStatus& /*line*/) {}

    // Runs the tube length and target dialog modally on values and leaves in them what
    // the dialog stored. False when there is no dialog to run (values stay as they were).
    virtual bool RunTubeDialog(settings::TubeValues& /*values*/) { return false; }

    // Runs the work report dialog modally; mayDelete enables its Delete.
    virtual void RunWorkReportDialog(bool /*mayDelete*/) {}

    // A modal yes/no box with the question icon and the exact text; true for Yes.
    virtual bool AskQuestion(const std::string& text, const std::string& caption) = 0;
    // The Emergency button as the line controller's scan thread works it (BM_CLICK,
    // BM_SETCHECK).
    virtual platform::MessageTarget* EmergencyButton() = 0;
};
