/*
 * Holds the key tables and turns a key into text for the operator. Each table is built on the
 * first call and handed out by reference from then on. CZorvView::InstallKeys makes one shortcut
 * for each row of Buttons() and uses the button at once, so a row needs its button on the form
 * before that runs. The names and descriptions are only marked for translation here and stay
 * English until they go through Translated().
 */
#include "app/ConsoleKeys.h"

namespace app {

using namespace console;

const std::vector<ButtonKey>& ConsoleKeys::Buttons() {
    // The function keys in the order of the buttons on the form, START first; F1 is Help
    // and F2 to F4 stay free (Alt+F4 is the desktop's close).
    static const std::vector<ButtonKey> keys = {
        {IDC_START, QKeySequence(Qt::Key_F5), QT_TRANSLATE_NOOP("ConsoleKeys", "START / PAUSE"),
         QT_TRANSLATE_NOOP("ConsoleKeys", "Starts the run, pauses it, and goes on after a pause or an alarm")},
        {IDC_CYCLE_END, QKeySequence(Qt::Key_F6), QT_TRANSLATE_NOOP("ConsoleKeys", "CYCLE END"),
         QT_TRANSLATE_NOOP("ConsoleKeys", "Ends the run once the devices under way are out; again takes it back")},
        {IDC_TUBE_END, QKeySequence(Qt::Key_F7), QT_TRANSLATE_NOOP("ConsoleKeys", "TUBE END"),
         QT_TRANSLATE_NOOP("ConsoleKeys", "Ends the run once the input tube is used up; again takes it back")},
        {IDC_INPUT_HOME, QKeySequence(Qt::Key_F8), QT_TRANSLATE_NOOP("ConsoleKeys", "INPUT / HOME"),
         QT_TRANSLATE_NOOP("ConsoleKeys", "Moves the input cylinder to its other side")},
        {IDC_PRJ, QKeySequence(Qt::Key_F9), QT_TRANSLATE_NOOP("ConsoleKeys", "PRJ"),
         QT_TRANSLATE_NOOP("ConsoleKeys", "Chooses the work project")},
        {IDC_EMERGENCY, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), QT_TRANSLATE_NOOP("ConsoleKeys", "EMERGENCY"),
         QT_TRANSLATE_NOOP("ConsoleKeys",
                           "Stops the handler at once, as the EMERGENCY button and the machine's EMER. switch do")},
    };
    return keys;
}

// InstallKeys makes no shortcuts from these rows, so changing a key here changes what is listed
// and not what the key does. Alt+X is also written in InstallKeys for the Exit button's tip, and
// the two must agree.
const std::vector<OtherKey>& ConsoleKeys::Others() {
    static const std::vector<OtherKey> keys = {
        {HelpKey(), QT_TRANSLATE_NOOP("ConsoleKeys", "Help"),
         QT_TRANSLATE_NOOP("ConsoleKeys", "This window: the alarms with their cause and remedy, and the keys")},
        {QKeySequence(Qt::ALT | Qt::Key_X), QT_TRANSLATE_NOOP("ConsoleKeys", "EXIT"),
         QT_TRANSLATE_NOOP("ConsoleKeys", "Ends the program (not while the handler runs)")},
        {QKeySequence(Qt::ALT | Qt::Key_S), QT_TRANSLATE_NOOP("ConsoleKeys", "Handler > General options..."),
         QT_TRANSLATE_NOOP("ConsoleKeys", "The general options (not while the handler runs)")},
        {QKeySequence(Qt::ALT | Qt::Key_L), QT_TRANSLATE_NOOP("ConsoleKeys", "Handler > Setup..."),
         QT_TRANSLATE_NOOP("ConsoleKeys", "The tube length and the target (not while the handler runs)")},
        {QKeySequence(Qt::ALT | Qt::Key_T), QT_TRANSLATE_NOOP("ConsoleKeys", "Handler > Manual & I/O..."),
         QT_TRANSLATE_NOOP("ConsoleKeys", "The outputs by hand (not while the handler runs)")},
    };
    return keys;
}

// The native form follows the platform and its language, so it suits display rather than comparing
// or storing keys.
QString ConsoleKeys::KeyText(const QKeySequence& key) { return key.toString(QKeySequence::NativeText); }

QString ConsoleKeys::Tip(const QString& buttonText, const QKeySequence& key) {
    // Both places are filled in one pass, so a "%2" inside the button text stays as it is.
    // InstallKeys passes the tip the button already has: "Cycle End" becomes "Cycle End (F6)", and
    // a second pass over the same button would add the key again.
    return tr("%1 (%2)").arg(buttonText, KeyText(key));
}

}  // namespace app
