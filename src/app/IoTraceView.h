#pragma once
// The alarm trace window (View > Alarm trace...): an alarm trace of the flight recorder
// drawn as a timing diagram (iotrace::Chart) under the file's name and the alarm's text,
// with buttons to zoom in and out, to fit the whole trace and to come back to the alarm
// (also on the keys +, - and Ctrl+wheel over the diagram). It opens at the alarm, and fits
// the screen's available area at any display scaling.
#include <QCoreApplication>
#include <QWidget>

#include "line/IoTrace.h"

class QLabel;
class QPushButton;

namespace iotrace {
class Chart;
}

class IoTraceView : public QWidget {

    Q_DECLARE_TR_FUNCTIONS(IoTraceView)

public:
    explicit IoTraceView(QWidget* parent = nullptr);
    void SetTrace(const line::IoTrace& trace, const QString& name);

    iotrace::Chart* Chart() const { return chart_; }
    QPushButton* ZoomInButton() const { return zoomIn_; }
    QPushButton* ZoomOutButton() const { return zoomOut_; }
    QPushButton* FitButton() const { return fit_; }
    QPushButton* AlarmButton() const { return alarm_; }

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

private:
    void ShowSpan();

    iotrace::Chart* chart_;
    QLabel* title_;
    QLabel* span_;
    QPushButton* zoomIn_;
    QPushButton* zoomOut_;
    QPushButton* fit_;
    QPushButton* alarm_;
    QString name_;
    bool fitted_ = false;    // fitted to the screen at the first show
    bool refitted_ = false;  // and once more when the window manager's frame is known
};

// Adds View > Alarm trace...: a file dialog in logs/, then the viewer.
void InstallIoTraceViewer(QWidget* frame);
