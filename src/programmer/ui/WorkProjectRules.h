#pragma once
// The small rules of the work project dialog that need no widgets: the size column, which
// files a listing takes, and the file names that the project log names.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

namespace programmer {

// The low 32 bits of size as decimal with a comma before every group of three digits
// from the right: 1234 -> "1,234", 123456 -> "123,456", 999 -> "999".
std::string FormatFileSize(uint64_t size);

// Whether a listing with extension ext (lower case) takes the file: its name ends in
// "." + ext, without regard to case; with an empty ext, a name without a dot.
bool MatchesExtension(const QString& fileName, const QString& ext);

// The file names the log text names for the filter: the text in lower case, cut into lines
// at each line feed, each line from its first character of code 33 or more; of each line
// that holds "." + ext, the part up to that occurrence and the non-blank characters that
// follow it. In the order of the lines.
QStringList LogFileNames(const QString& logText, const QString& ext);

}  // namespace programmer
