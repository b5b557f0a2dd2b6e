#pragma once
// The operator's help for the console's alarms: cause and remedy of each, read from the
// program's resources (alarms.json, the one place of these texts). An alarm is found by
// its log line as the console logged it; "%02d" and "%.2f" in a help entry's line stand
// for the number the line carries.
#include <QCoreApplication>
#include <QRegularExpression>
#include <QString>
#include <vector>

namespace app {

struct AlarmEntry {
    QString log;     // the alarm line without its line ends, "\n" between its lines
    QString where;   // the part of the machine: Supply, Egress, Machine, Programmer, Serial line
    QString cause;
    QString remedy;
};

class AlarmHelp {
    Q_DECLARE_TR_FUNCTIONS(AlarmHelp)

public:
    // The help in the program's resources, read once.
    static const AlarmHelp& Catalogue();
    // The help from a file's text; error (when given) says what is wrong with it.
    explicit AlarmHelp(const QByteArray& json, QString* error = nullptr);

    const std::vector<AlarmEntry>& Entries() const { return entries_; }
    // The entry of an alarm line as logged ("ALM > ZIF defected : 03\r\n\r\n"); null when
    // none has help.
    const AlarmEntry* Find(const QString& logLine) const;
    // A log line as the entries hold it: the trailing line ends dropped, each "\r\n" a "\n".
    static QString LogKey(const QString& logLine);
    // An entry's line for people to read: the tag kept, each number's place shown as "nn".
    static QString Display(const QString& log);

    // The texts in the operator's language (the translations' context is "AlarmHelp").
    static QString Translated(const QString& text);

private:
    std::vector<AlarmEntry> entries_;
    std::vector<QRegularExpression> patterns_;  // one per entry
};

}  // namespace app
