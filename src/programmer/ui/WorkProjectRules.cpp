/*
 * Holds the dialog's text rules as functions without state. In the log text, bytes kept raw stand
 * as characters from kLogRawByteBase on, so LogFileNames() compares through FileCode() and
 * IsLineBreak() to judge blanks and line ends as in the file.
 */
#include "programmer/ui/WorkProjectRules.h"

#include "programmer/ProjectLogText.h"

namespace programmer {
namespace {

// The code a character had in the file: a raw byte counts as that byte.
uint32_t FileCode(QChar c) {
    const char32_t u = c.unicode();
    if (u >= kLogRawByteBase && u <= kLogRawByteBase + 0xFF) return u - kLogRawByteBase;
    return u;
}

bool IsLineBreak(QChar c) { return c == u'\n' || c.unicode() == kLogLoneLineFeed; }

}  // namespace

std::string FormatFileSize(uint64_t size) {
    const std::string digits = std::to_string(static_cast<uint32_t>(size));
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // For "1234" the comma falls at i = 1, where three digits remain; i > 0 prevents a leading
        // comma for "123".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

bool MatchesExtension(const QString& fileName, const QString& ext) {
    if (ext.isEmpty()) return !fileName.contains(u'.');
    return fileName.endsWith(u'.' + ext, Qt::CaseInsensitive);
}

QStringList LogFileNames(const QString& logText, const QString& ext) {
    const QString text = logText.toLower();
    const QString dotExt = u'.' + ext.toLower();
    QStringList names;
    qsizetype i = 0;
    while (i <= text.size()) {
        qsizetype end = i;
        while (end < text.size() && !IsLineBreak(text[end])) ++end;
        qsizetype start = i;
        while (start < end && FileCode(text[start]) < 33) ++start;
        const QString line = text.mid(start, end - start);
        const qsizetype at = line.indexOf(dotExt);
        if (at >= 0) {
            // With "hex", the line "a.hex_1 ok" gives "a.hex_1": the cut is at the first blank
            // after the extension.
            qsizetype cut = at + dotExt.size();
            while (cut < line.size() && FileCode(line[cut]) >= 33) ++cut;
            names << line.left(cut);
        }
        i = end + 1;
    }
    return names;
}

}  // namespace programmer
