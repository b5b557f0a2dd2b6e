#include "app/CMainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <algorithm>

#include "common/Messages.h"

CMainFrame::CMainFrame() {
    setObjectName("CMainFrame");
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);  // no maximise box, no close box
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        screenWidth_ = s->geometry().width();
        screenHeight_ = s->geometry().height();
    }
    move(0, 0);
    resize(std::min(screenWidth_, 1024), 740);
}

void CMainFrame::FitToForm() {
    adjustSize();
    setFixedSize(size());
}

void CMainFrame::ComeToFront() {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

intptr_t CMainFrame::OnMessage(const platform::Message& m) {
    if (m.id == kComeToFront) ComeToFront();
    if (m.id == msg::WM_APP_EXIT) {
        exitApproved_ = true;
        close();
        QApplication::quit();
    }
    return 0;
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    if (exitApproved_) e->accept();
    else e->ignore();  // the close box and Alt+F4 do nothing
}
