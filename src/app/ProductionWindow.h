#pragma once
// The Production window (View > Production...): the run's figures, the last 200 devices'
// cycle times as a stacked bar chart of their stages with the stage means and the stage
// that sets the pace, and the yield over the socket's insertions. Drawn with QPainter
// from the console's production insight; refreshed once a second while shown. Also
// installs Handler > Socket changed... (level 1 only), which starts the socket's count
// afresh after a confirmation.
#include <QCoreApplication>
#include <QWidget>

class ConsoleLogic;
class QMainWindow;
class QTimer;

class ProductionWindow : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(ProductionWindow)

public:
    ProductionWindow(ConsoleLogic& logic, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {900, 620}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    ConsoleLogic& logic_;
    QTimer* timer_;
};

// Adds the menu entries to the frame; returns the (hidden) window.
ProductionWindow* InstallProductionWindow(QMainWindow* frame, ConsoleLogic& logic);
