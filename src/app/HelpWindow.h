#pragma once
// The Help window (F1, and Help on the menu bar): every alarm the console can raise with
// its cause and remedy, and the console's keys. It stays open beside the console (not
// modal), so the operator can read while acting on the machine.
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <string>

class QTabWidget;
class QTableWidget;

namespace app {

class HelpWindow : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(HelpWindow)

public:
    explicit HelpWindow(QWidget* owner);
    // Shown and raised on the alarm table, the row of the alarm that stands selected
    // (an empty line: none).
    void ShowFor(const std::string& standingAlarm);

    QTableWidget* AlarmTable() const { return alarms_; }
    QTableWidget* KeyTable() const { return keys_; }
    // The rows are about to be fitted to their texts (at the next turn of the event loop).
    bool RowsFitting() const { return fitRows_.isActive(); }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The rows as high as their wrapped texts at the columns' present widths, once the
    // tables have taken their size (the stretched columns settle after the window's).
    void FitRowsLater();
    void FillAlarms();
    void FillKeys();

    QTabWidget* tabs_ = nullptr;
    QTableWidget* alarms_ = nullptr;
    QTableWidget* keys_ = nullptr;
    QTimer fitRows_;
};

}  // namespace app
