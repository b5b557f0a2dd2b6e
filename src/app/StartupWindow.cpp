/*
 * Builds a frameless popup around one named text box and attaches the log view to that box once it
 * is laid out.
 */
#include "app/StartupWindow.h"

#include <QCoreApplication>
#include <QTextEdit>
#include <QVBoxLayout>

#include "widgets/Accessible.h"

StartupWindow::StartupWindow(QWidget* owner)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::Popup), box_(new QTextEdit(this)) {
    setObjectName("StartupWindow");
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    box_->setObjectName("startupLog");  // control 1101
    ui::NameAs(box_, QCoreApplication::translate("StartupWindow", "Start-up log"));
    lay->addWidget(box_);
    resize(420, 160);
    view_.Attach(box_);
}

void StartupWindow::PlaceInMiddle(int screenWidth, int screenHeight) {
    // On a 1920 by 1080 screen the 420 by 160 window lands at 750, 460.
    move((screenWidth - width()) / 2, (screenHeight - height()) / 2);
}
