#pragma once
// The one QApplication of a widget test binary, made on first use.
#include <QApplication>

inline QApplication& TestApp() {
    if (!qApp) {
        static int argc = 1;
        static char arg0[] = "widget_tests";
        static char* argv[] = {arg0, nullptr};
        new QApplication(argc, argv);
    }
    return *static_cast<QApplication*>(QCoreApplication::instance());
}
