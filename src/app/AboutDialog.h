#pragma once
// The About box: the logo, the program's name and version.
#include <QDialog>

class AboutDialog : public QDialog {
public:
    explicit AboutDialog(QWidget* owner);
};
