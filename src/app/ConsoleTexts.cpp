#include "app/ConsoleTexts.h"

#include <QRegularExpression>
#include <vector>

namespace app {

namespace {

// The logic's fixed texts.
[[maybe_unused]] const char* const kFixed[] = {
    QT_TRANSLATE_NOOP("ConsoleTexts", "Kolvar7100 control software"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "Admin."),
    QT_TRANSLATE_NOOP("ConsoleTexts", "Worker"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "Ready"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "Programming"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "SIMULATED MACHINE - no I/O card ([IO] Driver=sim)"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "WORK REPORT BEHIND - retrying"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "No I/O card - the handler cannot start (see the log)"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "DEVICE JOURNAL NOT WRITING"),
    // The line's question before a pilot run goes through the message boxes.
    QT_TRANSLATE_NOOP("MessageBox", "Empty Queue & Ingress. \n\nRun Pilot mode ?\n\n"),
};

// The texts with figures in them: %1, %2 ... stand for the parts that are kept as they
// are (numbers, names), or translated themselves when they are one of the fixed texts.
// The first pattern a piece matches is taken.
const char* const kPatterns[] = {
    QT_TRANSLATE_NOOP("ConsoleTexts", "%1 - [%2 / %3 (%4)]"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "Run %1"),
    // Before "%1 /h", which it would match too.
    QT_TRANSLATE_NOOP("ConsoleTexts", "last %1: %2 /h"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "%1 /h"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "target %1"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "Socket worn out %1/%2"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "Socket %1 % worn"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "PASS full %1/%2"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "PASS nearly full %1/%2"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "FAIL full %1/%2"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "FAIL nearly full %1/%2"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "Input nearly empty %1/%2"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "JOURNAL DISK LOW - %1 MB left"),
    QT_TRANSLATE_NOOP("ConsoleTexts", "%1 %"),
};

struct Pattern {
    QRegularExpression english;
    const char* source;
};

const std::vector<Pattern>& Patterns() {
    static const std::vector<Pattern> patterns = [] {
        std::vector<Pattern> out;
        static const QRegularExpression place(QStringLiteral("%([1-9])"));
        for (const char* source : kPatterns) {
            const QString text = QString::fromUtf8(source);
            QString re;
            qsizetype at = 0;
            auto it = place.globalMatch(text);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                re += QRegularExpression::escape(text.mid(at, m.capturedStart() - at)) + QStringLiteral("(.+?)");
                at = m.capturedEnd();
            }
            re += QRegularExpression::escape(text.mid(at));
            out.push_back({QRegularExpression(QRegularExpression::anchoredPattern(re),
                                              QRegularExpression::DotMatchesEverythingOption),
                           source});
        }
        return out;
    }();
    return patterns;
}

QString Fixed(const QString& english) {
    const QByteArray utf8 = english.toUtf8();
    return ConsoleTexts::tr(utf8.constData());
}

QString Piece(const QString& english) {
    const QString fixed = Fixed(english);
    if (fixed != english) return fixed;
    for (const Pattern& p : Patterns()) {
        const QRegularExpressionMatch m = p.english.match(english);
        if (!m.hasMatch()) continue;
        QString shown = ConsoleTexts::tr(p.source);
        QStringList parts;
        for (int i = 1; i <= m.lastCapturedIndex(); ++i) parts << Fixed(m.captured(i));
        // All at once, so that a part's own "%" is not taken for a place.
        QString out;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (shown[i] == u'%' && i + 1 < shown.size() && shown[i + 1].isDigit()) {
                const int n = shown[i + 1].digitValue();
                if (n >= 1 && n <= parts.size()) {
                    out += parts[n - 1];
                    ++i;
                    continue;
                }
            }
            out += shown[i];
        }
        return out;
    }
    return english;
}

}  // namespace

QString ConsoleTexts::Shown(const std::string& english) {
    const QString text = QString::fromStdString(english);
    if (text.isEmpty()) return text;
    // The status bar's pieces: " · " between figures and warnings, three spaces between notices.
    for (const QString& mark : {QStringLiteral(" \u00B7 "), QStringLiteral("   ")}) {
        if (!text.contains(mark)) continue;
        QStringList pieces = text.split(mark);
        for (QString& piece : pieces) piece = Piece(piece);
        return pieces.join(mark);
    }
    return Piece(text);
}

}  // namespace app
