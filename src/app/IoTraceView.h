#pragma once
// The alarm trace viewer (View > Alarm trace...): an alarm trace of the flight recorder
// drawn as a timing diagram of the 16 inputs (active high) and 16 outputs (on high) with
// the two sequences' steps, the alarm's text above and the alarm's moment at the right.
#include <QWidget>

#include "line/IoTrace.h"

class IoTraceView : public QWidget {
public:
    explicit IoTraceView(QWidget* parent = nullptr);
    void SetTrace(const line::IoTrace& trace, const QString& name);
    QSize sizeHint() const override { return {1000, 760}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    line::IoTrace trace_;
    QString name_;
};

// Adds View > Alarm trace...: a file dialog in logs/, then the viewer.
void InstallIoTraceViewer(QWidget* frame);
