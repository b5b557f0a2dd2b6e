#include "app/CZorvConsApp.h"

#include <QApplication>

#include "app/CMainFrame.h"
#include "app/CZorvView.h"

bool CZorvConsApp::InitInstance() {
    QCoreApplication::setOrganizationName("Talmet Works");
    QCoreApplication::setApplicationName("ZorvCons");
    frame_ = new CMainFrame();
    view_ = new CZorvView(frame_);  // console construction
    if (!view_->OnCreate()) return false;
    frame_->setCentralWidget(view_);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, view_, [v = view_] { v->OnDestroyWindow(); });
    frame_->show();  // the console is first shown
    return true;
}
