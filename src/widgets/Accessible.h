#pragma once
// Names for screen readers and AT-SPI test drivers: every control is found by the name an
// operator reads beside it, and every indicator says its state. The LED (CLed) and the bar
// (CProgressBar) get interfaces of their own here: the LED reads "on", "dim" or "off" (and
// is checked while lit), the bar gives its value, range and the text it shows.
#include <QString>

class QLabel;
class QWidget;

namespace ui {

// A caption as a reader says it: mnemonic marks removed ("&Save" -> "Save", "&&" -> "&").
QString PlainText(const QString& caption);

// Names the control after the label beside it (its text as the label shows it, so after
// any translation). A label of the same parent also becomes the control's buddy: readers
// then see the label relation, which is how a drop-down list is named on Linux.
void NameAfter(QWidget* control, const QLabel* label);
// Names the control after a caption that is no label of its own (a check box beside a
// box, a frame, a picture button's word), mnemonic marks removed.
void NameAs(QWidget* control, const QString& caption);

// Makes the LED's and the bar's interfaces known to Qt's accessibility (once; the widgets
// call it when they are made).
void InstallIndicatorAccessibility();

}  // namespace ui
