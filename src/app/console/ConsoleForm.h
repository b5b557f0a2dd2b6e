#pragma once
// What the console's operator logic asks of its form. The Qt form (CZorvView)
// implements it; tests implement it without widgets.
#include <string>

#include "common/Types.h"

class ConsoleForm {
public:
    virtual ~ConsoleForm() = default;
    // The current log view: the start-up window's until the form is first shown, then the
    // form's own. False when there is none (the line is dropped).
    virtual bool AppendLog(const std::string& text, LogKind kind) = 0;
};
