#include "app/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "settings/Keys.h"

namespace lang {
namespace {

// The two translators in use, removed again when the language changes.
std::unique_ptr<QTranslator>& Ours() {
    static std::unique_ptr<QTranslator> t;
    return t;
}
std::unique_ptr<QTranslator>& Qts() {
    static std::unique_ptr<QTranslator> t;
    return t;
}

void Remove(std::unique_ptr<QTranslator>& t) {
    if (t) QCoreApplication::removeTranslator(t.get());
    t.reset();
}

}  // namespace

QString Choose(const std::string& setting, const QLocale& system) {
    const QString s = QString::fromStdString(setting).trimmed().toLower();
    if (s == "ko" || s == "en") return s;
    // The messages' language: LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as the desktop does.
    const QStringList ui = system.uiLanguages();
    const QLocale first = ui.isEmpty() ? system : QLocale(ui.first());
    return first.language() == QLocale::Korean ? QStringLiteral("ko") : QStringLiteral("en");
}

bool Apply(const QString& language) {
    Remove(Ours());
    Remove(Qts());
    if (language == "en") return true;
    auto ours = std::make_unique<QTranslator>();
    // Built into the program (a resource), so an installed program always has it.
    if (!ours->load(":/i18n/zorvcons_" + language + ".qm")) return false;
    QCoreApplication::installTranslator(ours.get());
    Ours() = std::move(ours);
    // Qt's own texts (the standard buttons OK, Cancel, Yes, No) from Qt's translations.
    auto qt = std::make_unique<QTranslator>();
    if (qt->load("qtbase_" + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        Qts() = std::move(qt);
    }
    return true;
}

QString ApplyFromSettings() {
    const QString language = Choose(settings::keys::Language.Read(), QLocale::system());
    return Apply(language) ? language : QStringLiteral("en");
}

}  // namespace lang
