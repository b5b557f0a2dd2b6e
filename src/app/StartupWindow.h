#pragma once
// The small borderless window shown while the console starts: one read-only text box
// with a log view. It is destroyed, text and all, when the console is first shown.
#include <QCoreApplication>
#include <QDialog>

#include "widgets/CRichViewInform.h"

class QTextEdit;

class StartupWindow : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(StartupWindow)

public:
    explicit StartupWindow(QWidget* owner);
    CRichViewInform& View() { return view_; }
    // Middle of the screen, integer division; position only, not activated.
    void PlaceInMiddle(int screenWidth, int screenHeight);

private:
    QTextEdit* box_;
    CRichViewInform view_;
};
