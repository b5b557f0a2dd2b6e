#pragma once
// The texts the console's logic hands to the windows (the status bar, the title, the
// progress caption) are English, as the logic and its tests know them; the windows show
// them in the operator's language. A text is translated whole, or piece by piece between
// its " · " marks, each piece whole or by the pattern it follows ("Socket 93 % worn").
#include <QCoreApplication>
#include <QString>
#include <string>

namespace app {

class ConsoleTexts {
    Q_DECLARE_TR_FUNCTIONS(ConsoleTexts)

public:
    // The text in the operator's language; an unknown text comes back as it is.
    static QString Shown(const std::string& english);
};

}  // namespace app
