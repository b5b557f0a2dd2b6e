#pragma once
// The console's keys. Each button key works exactly as a click on its button, and only
// while the button is enabled and shown; the tool tips and the Help window name them
// from this one table.
#include <QCoreApplication>
#include <QKeySequence>
#include <QString>
#include <vector>

#include "app/console/ConsoleIds.h"

namespace app {

struct ButtonKey {
    console::ControlId button;
    QKeySequence key;
    const char* name;  // the button as its picture names it (context "ConsoleKeys")
    const char* what;  // what it does, for the Help window
};

struct OtherKey {
    QKeySequence key;
    const char* name;  // the button or menu entry
    const char* what;
};

class ConsoleKeys {
    Q_DECLARE_TR_FUNCTIONS(ConsoleKeys)

public:
    // START/PAUSE F5, CYCLE END F6, TUBE END F7, INPUT/HOME F8, PRJ F9, and EMERGENCY on
    // Ctrl+Shift+E, a chord that no stray press makes (the button and the machine's EMER.
    // switch stay the ways to stop).
    static const std::vector<ButtonKey>& Buttons();
    // The Help key F1, Exit's Alt+X and the menu accelerators, for the Help window.
    static const std::vector<OtherKey>& Others();
    // The key as the operator reads it on the keyboard ("F5", "Ctrl+Shift+E").
    static QString KeyText(const QKeySequence& key);
    // A button's tool tip with its key: "Start (F5)".
    static QString Tip(const QString& buttonText, const QKeySequence& key);
    static QString Translated(const char* text) { return tr(text); }
    // The Help key.
    static QKeySequence HelpKey() { return QKeySequence(Qt::Key_F1); }
};

}  // namespace app
