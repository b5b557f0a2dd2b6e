#pragma once
// The windows' language. The console's own texts and Qt's standard dialog texts are
// translated; log lines and file contents never are.
#include <QLocale>
#include <QString>
#include <string>

namespace lang {

// "ko" or "en": the INI value when it names one of them, else the locale's language
// (Korean gives "ko", every other language "en").
QString Choose(const std::string& setting, const QLocale& system);

// Loads the translations of the language ("en" removes them) into the application;
// false when a translation is missing (the windows stay English).
bool Apply(const QString& language);

// At start-up: the language of [MISC] Language and the system locale, applied.
QString ApplyFromSettings();

}  // namespace lang
