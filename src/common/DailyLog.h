#pragma once
// The two daily file families in the workspace: the program log
// "logs/PGM-%d%02d%02d.txt" and the data log of refused SQL statements
// "data/%s-%d-%02d-%02d.txt". Files are opened and closed for each write; a folder that
// cannot be made or a file that cannot be opened loses that output silently.
#include <ctime>
#include <string>

namespace dailylog {

// Folder that holds "logs" and "data" (default: the working directory, the workspace).
void SetBaseFolder(const std::string& folder);
const std::string& BaseFolder();

// Local date used for the file names; tests may fix it.
void SetDateOverride(const std::tm* date);  // null: the real local date

// Appends text to today's program log. Returns 0 when fewer bytes were written than the
// text holds, else 1 (also when the file could not be opened, as the log view expects).
int AppendProgramLog(const std::string& text);
// Appends text to today's program log and tells how many of its bytes went in: -1 when the
// file could not be opened (nothing written), fewer than its size on a short write.
long WriteProgramLog(const std::string& text);
std::string ProgramLogPath();
void AppendDataLog(const std::string& tag, const std::string& line);

}  // namespace dailylog

// Appends line + "\r\n" to today's data log of the table tag ("eMEMBER", "eDATAPAGE").
void WriteDataLog(const std::string& tag, const std::string& line);
