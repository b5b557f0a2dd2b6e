#pragma once
// The About box: the logo, the program's name and version.
#include <QCoreApplication>
#include <QDialog>

class AboutDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(AboutDialog)

public:
    explicit AboutDialog(QWidget* owner);
};
