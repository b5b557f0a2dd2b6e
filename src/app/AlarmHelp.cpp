/*
 * Turns JSON alarm texts into a searchable list and finds the entry for a logged line. The
 * constructor normalises each entry's line with LogKey and builds a pattern from it. Find puts the
 * logged line through the same LogKey, so both sides compare in one form.
 */
#include "app/AlarmHelp.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "resources/Artwork.h"

namespace app {

namespace {
// printf's conversions in an alarm line: %d, %02d, %.2f and the like.
const QRegularExpression kConversion(QStringLiteral("%[-+ 0#]*[0-9]*(?:\\.[0-9]+)?([dfu])"));

// The entry's line as a pattern: its text literally, each conversion matching a number.
QRegularExpression PatternOf(const QString& log) {
    QString pattern;
    qsizetype at = 0;
    auto it = kConversion.globalMatch(log);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        pattern += QRegularExpression::escape(log.mid(at, m.capturedStart() - at));
        // Width and precision are ignored, so %02d accepts 3, 03 and 123; only f allows a
        // fraction.
        pattern += m.captured(1) == QLatin1String("f") ? QStringLiteral("-?[0-9]+(?:\\.[0-9]+)?")
                                                       : QStringLiteral("-?[0-9]+");
        at = m.capturedEnd();
    }
    pattern += QRegularExpression::escape(log.mid(at));
    // Anchored at both ends, so a line with extra text before or after does not match.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}
}  // namespace

const AlarmHelp& AlarmHelp::Catalogue() {
    static const AlarmHelp help = [] {
        resources::InitHelp();
        QFile f(QString::fromLatin1(resources::kAlarmHelpFile));
        f.open(QIODevice::ReadOnly);
        return AlarmHelp(f.readAll());
    }();
    return help;
}

AlarmHelp::AlarmHelp(const QByteArray& json, QString* error) {
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.object().value(QStringLiteral("alarms")).isArray()) {
        if (error) *error = parse.error != QJsonParseError::NoError ? parse.errorString() : QStringLiteral("no alarms");
        return;
    }
    for (const QJsonValue& v : doc.object().value(QStringLiteral("alarms")).toArray()) {
        const QJsonObject o = v.toObject();
        AlarmEntry e{LogKey(o.value(QStringLiteral("log")).toString()), o.value(QStringLiteral("where")).toString(),
                     o.value(QStringLiteral("cause")).toString(), o.value(QStringLiteral("remedy")).toString()};
        if (e.log.isEmpty() || e.cause.isEmpty() || e.remedy.isEmpty()) {
            // A faulty entry is skipped and the rest still load; with several, error names the
            // last.
            if (error) *error = QStringLiteral("an entry without its line, cause or remedy: ") + e.log;
            continue;
        }
        // Must run before the move below takes e.log away. Both lists grow together, so
        // patterns_[i] belongs to entries_[i].
        patterns_.push_back(PatternOf(e.log));
        entries_.push_back(std::move(e));
    }
}

const AlarmEntry* AlarmHelp::Find(const QString& logLine) const {
    const QString key = LogKey(logLine);
    if (key.isEmpty()) return nullptr;
    // The first match in the array's order wins. The plain comparison also finds an entry by its
    // own line, where %02d is not a number.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].log == key || patterns_[i].match(key).hasMatch()) return &entries_[i];
    return nullptr;
}

QString AlarmHelp::LogKey(const QString& logLine) {
    QString key = logLine;
    // "03\r\n\r\n" becomes "03\n\n" here, and the loop below trims it to "03".
    key.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (key.endsWith(QLatin1Char('\n')) || key.endsWith(QLatin1Char('\r'))) key.chop(1);
    return key;
}

QString AlarmHelp::Display(const QString& log) {
    QString shown = log;
    shown.replace(kConversion, QStringLiteral("nn"));
    return shown;
}

// The text itself is the lookup key; without a translation tr returns it unchanged.
QString AlarmHelp::Translated(const QString& text) { return tr(text.toUtf8().constData()); }

}  // namespace app
