#pragma once
// The two daily file families in the workspace: the program log
// "logs/PGM-%d%02d%02d.txt" and the data log of refused SQL statements
// "data/%s-%d-%02d-%02d.txt". Files are opened and closed for each write; a folder that
// cannot be made or a file that cannot be opened loses that output silently. A text goes
// in whole or not at all (a full disk leaves no half line behind), and it starts on a
// line of its own when the file's last line was left unfinished by a failed or killed
// writer; a line that this program left open on purpose (a text continued by the next)
// is continued.
#include <ctime>
#include <string>

namespace dailylog {

// Folder that holds "logs" and "data" (default: the working directory, the workspace).
void SetBaseFolder(const std::string& folder);
const std::string& BaseFolder();

// Local date used for the file names; tests may fix it.
void SetDateOverride(const std::tm* date);  // null: the real local date

// Appends text to today's program log. Returns 0 when the text could not be written
// (nothing of it is in the file; error, if given, gets the reason as an errno value),
// else 1 (also when the file could not be opened, as the log view expects).
int AppendProgramLog(const std::string& text, int* error = nullptr);
// Appends text to today's program log and tells how many of its bytes went in: -1 when the
// file could not be opened, 0 when the write failed (error: the errno value), else all.
long WriteProgramLog(const std::string& text, int* error = nullptr);
std::string ProgramLogPath();
void AppendDataLog(const std::string& tag, const std::string& line);

}  // namespace dailylog

// Appends line + "\r\n" to today's data log of the table tag ("eMEMBER", "eDATAPAGE").
void WriteDataLog(const std::string& tag, const std::string& line);
