#pragma once
// The line writers shared by the line controller and the sequencers. Each class decides
// where its Output goes; the writers add the tag. Texts carry their own line ends.
#include <string>

#include "common/Types.h"

class CLineOutput {
public:
    virtual ~CLineOutput() = default;
    virtual void Output(const std::string& text, LogKind kind) = 0;

    // "LOG > %s", kind 3. Pieces shorter than 3 characters go out as they are, so that
    // several writes can build one line (the dots of the rest state, "\r\n").
    void Log(const std::string& text) {
        Output(text.size() < 3 ? text : "LOG > " + text, LOG_NOTIFY);
    }
    // "ERR > %s", kind 2.
    void Err(const std::string& text) { Output("ERR > " + text, LOG_ERROR); }
    // "ALM > %s", kind 1.
    void Alm(const std::string& text) { Output("ALM > " + text, LOG_ALARM); }
};
