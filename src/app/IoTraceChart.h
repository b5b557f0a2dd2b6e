#pragma once
// The alarm trace's timing diagram: the 16 inputs (high: active), the 16 outputs (high:
// on) and the two sequences' steps over the trace's time, the alarm's moment as a red
// line. It scrolls sideways through the trace and zooms (Ctrl+wheel, ZoomIn, ZoomOut,
// FitWhole, ShowAlarm); the line names stay at the left, the time axis stays at the bottom
// with ticks in ms or s before (-) or after (+) the alarm. The step numbers are set in two
// staggered lanes and one that would overlap another is left out until the zoom gives it
// room. Until the operator zooms or scrolls, a resize keeps the chosen view (the alarm, or
// the whole trace) in place.
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "line/IoTrace.h"

namespace iotrace {

// The tick step in ms for a zoom (pixels per ms): the smallest round step whose ticks are
// at least minPixels apart.
double TickStep(double pixelsPerMs, double minPixels);
// A tick's label, relMs from the alarm: "0" at the alarm; with steps of 100 ms and more in
// seconds with the decimals the step needs ("-2 s", "-1.5 s", "+0.25 s"); with finer steps
// in ms ("-35 ms").
QString TickText(double relMs, double stepMs);
// Places labels (left edge and width, in time order) in lanes: each goes to the first lane
// where it keeps gap pixels from the label before it there; -1 when no lane has room.
std::vector<int> PlaceLabels(const std::vector<std::pair<double, double>>& labels, int lanes, double gap);

class Chart : public QAbstractScrollArea {

    Q_DECLARE_TR_FUNCTIONS(iotrace::Chart)

public:
    static constexpr double kZoomStep = 1.5;
    static constexpr double kMaxZoom = 50.0;   // pixels per ms: a tick of the scan is 50 pixels
    static constexpr uint32_t kOpenMs = 4000;  // opened on the last 4 s before the alarm
    static constexpr double kAlarmAt = 0.85;   // of the plot's width, the rest shows the stop
    static constexpr int kLanes = 2;

    explicit Chart(QWidget* parent = nullptr);

    void SetTrace(const line::IoTrace& trace);
    const line::IoTrace& Trace() const { return trace_; }

    // Pixels per ms; the whole trace fits at FitZoom().
    double Zoom() const { return zoom_; }
    double FitZoom() const;
    // Zooms by a factor, keeping the moment under x (viewport pixels) where it is.
    void ZoomBy(double factor, double anchorX);
    // By one step, around the alarm when it is in view, else around the middle.
    void ZoomIn();
    void ZoomOut();
    void FitWhole();
    // The last kOpenMs before the alarm, the alarm at kAlarmAt of the plot's width.
    void ShowAlarm();

    // The first and last ms of the trace's time axis (a little room after the alarm).
    uint32_t FirstMs() const { return t0_; }
    uint32_t LastMs() const { return t1_; }
    // Viewport x of a moment, and the moment at a viewport x.
    double XOf(double ms) const;
    double MsAt(double x) const;
    // The plot's horizontal extent in viewport pixels (right of the names).
    int PlotLeft() const { return namesWidth_; }
    int PlotRight() const;
    // The ticks of the time axis now in view: their moments and labels.
    std::vector<std::pair<double, QString>> VisibleTicks() const;
    // The step numbers now drawn in a step row (0 supply, 1 egress), in viewport pixels.
    struct ShownLabel {
        QRectF rect;
        QString text;
    };
    std::vector<ShownLabel> StepLabelsShown(int row) const;

    // Called when the zoom or the scrolled place changed.
    void SetViewChanged(std::function<void()> changed) { viewChanged_ = std::move(changed); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* e) override;

private:
    enum class Intent { AtAlarm, Whole, Free };
    struct Rows {
        int top = 0;         // first signal row, viewport pixels (scrolled)
        int signal = 0;      // height of a signal row
        int step = 0;        // height of a step row
        int clipTop = 0;     // the rows are drawn between these
        int clipBottom = 0;
    };
    struct StepLabel {
        uint32_t ms;
        QString text;
        int lane;  // -1: left out
    };

    void Measure();
    Rows RowGeometry() const;
    int AxisHeight() const;
    int TopBand() const;
    int ContentHeight(int signalRow) const;
    void SetZoomAt(double zoom, double anchorMs, double anchorX);
    // Where a zoom step keeps its place: the alarm when in view, else the plot's middle.
    double StepAnchorX() const;
    void UpdateBars();
    void ApplyIntent();
    const std::vector<StepLabel>& Labels(int row) const;

    // Marks the chart's own changes of its scroll bars, which keep the chosen view.
    struct Programmatic {
        explicit Programmatic(Chart& c) : chart(c), was(c.programmatic_) { c.programmatic_ = true; }
        ~Programmatic() { chart.programmatic_ = was; }
        Chart& chart;
        bool was;
    };

    line::IoTrace trace_;
    std::function<void()> viewChanged_;
    bool programmatic_ = false;
    uint32_t t0_ = 0, t1_ = 1;
    double zoom_ = 0.1;
    Intent intent_ = Intent::AtAlarm;
    int namesWidth_ = 100;
    int lineHeight_ = 16;
    // Step labels by zoom, placed in content coordinates (they stay put while scrolling).
    mutable double labelsZoom_ = -1;
    mutable std::vector<StepLabel> labels_[2];
};

}  // namespace iotrace
