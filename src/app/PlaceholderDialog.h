#pragma once
// Stands in for a settings dialog that comes with its subsystem: the dialog's title, a
// line saying so, and Close.
#include <QDialog>

class PlaceholderDialog : public QDialog {
public:
    PlaceholderDialog(QWidget* owner, const QString& title);
};
