#pragma once
// The Production window (View > Production...), two pages. "Run": the line's state and
// the run's figures, the last 200 devices' cycle times as a stacked bar chart of their
// stages with the stage means and the stage that sets the pace, and the yield over the
// socket's insertions. "Shift": the devices per hour and the yield per quarter hour of
// the shift, and its alarm stops as a Pareto (ShiftCharts.h). Drawn with QPainter from
// the console's production insight; refreshed once a second while shown. Also installs
// Handler > Socket changed... (level 1 only), which starts the socket's count afresh
// after a confirmation.
#include <QCoreApplication>
#include <QWidget>

class ConsoleLogic;
class QMainWindow;
class QTabWidget;
class QTimer;
namespace charts {
class ShiftPage;
}

class ProductionWindow : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(ProductionWindow)

public:
    ProductionWindow(ConsoleLogic& logic, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {900, 660}; }

    // The line's state as the Run page heads it: "Run in progress", "Paused", "Stopped by
    // an alarm: Device jam egress!", "Emergency stop", "Last run", "No run yet".
    QString StateText() const;
    // Brings both pages up to date.
    void Refresh();
    QTabWidget* Pages() const { return pages_; }
    charts::ShiftPage* Shift() const { return shift_; }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    // At its first show: no larger than the screen (a large scale on a small screen).
    void FitToScreen();

    ConsoleLogic& logic_;
    bool fitted_ = false;
    QTabWidget* pages_;
    QWidget* run_;
    charts::ShiftPage* shift_;
    QTimer* timer_;
};

// Adds the menu entries to the frame; returns the (hidden) window.
ProductionWindow* InstallProductionWindow(QMainWindow* frame, ConsoleLogic& logic);
