#pragma once
// The alarm trace file: what the flight recorder held when an alarm stopped the line,
// with the alarm's text. A plain text file, one sample a line (docs/operator-guide.md, "The alarm trace file"):
//
//   KOLVAR7100 IOTRACE 1
//   alarm ALM > Not found device at egress sensor.\r\n
//   alarm-ms 73120
//   columns ms in0 in1 out0 out1 supply egress
//   71000 FE FF 81 01 4 2
//   ...
//   end 1234
//
// in0/in1 are the raw input bytes as the card reads them (a 0 bit is an active line),
// out0/out1 the output bytes (a 1 bit is on), both in hex; supply and egress are the
// steps of the two sequences. In the alarm text a backslash, CR and LF are written \\,
// \r and \n. "end" with the sample count closes a whole file.
#include <cstdint>
#include <string>
#include <vector>

#include "line/IoRecorder.h"

namespace line {

struct IoTrace {
    std::string alarm;
    uint32_t alarmMs = 0;
    std::vector<IoSample> samples;
};

// "alarm-YYYYMMDD-HHMMSS.iotrace" of the local time now.
std::string IoTraceFileName();
std::string FormatIoTrace(const IoTrace& trace);
// False (with the reason) for a text that is not a whole trace.
bool ParseIoTrace(const std::string& text, IoTrace& trace, std::string* why = nullptr);
// Written beside itself and renamed into place; the folder is made when missing. False
// (with the reason) when it could not be written; nothing is then left of it.
bool WriteIoTrace(const std::string& path, const IoTrace& trace, std::string* why = nullptr);
bool ReadIoTrace(const std::string& path, IoTrace& trace, std::string* why = nullptr);

}  // namespace line
