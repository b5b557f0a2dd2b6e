/*
 * Draws the recorded inputs, outputs and step numbers around an alarm against time. SetTrace fixes
 * the time span, and each change of view ends in SetZoomAt, which sets the zoom and the scroll
 * bar; XOf and MsAt convert between time and pixels from those two. intent_ remembers the chosen
 * view so that a resize or a new font can restore it, until the operator's own zoom or scroll sets
 * it to Free. Samples must come in rising time order, as the span is read from the first and last
 * and painting searches them by halves.
 */
#include "app/IoTraceChart.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/ChartAxis.h"

namespace iotrace {

namespace {

// The index is the signal's bit number. Inputs take rows 0 to 15 of the chart and outputs rows 16
// to 31, so output bit 3 is row 19.
const char* const kInputNames[16] = {"QUEUE", "INGRESS", "LADE", "EGRESS", "in 4", "INPUT SIDE", "PASS SIDE",
                                     "FAIL SIDE", "PASS tube", "FAIL tube", "in 10", "in 11", "RUN", "EMER.",
                                     "INPUT/HOME", "in 15"};
const char* const kOutputNames[16] = {"INPUT", "HOME", "MARKER", "SLIDER", "LADE", "RELEASE", "GRIPPER", "VFON",
                                      "LAMP 1", "LAMP 2", "VIBRATOR", "R-TRANSFER", "L-TRANSFER", "SBLOWER",
                                      "BUZZER", "PGM RESET"};
constexpr int kSignalRows = 32;
constexpr int kRightMargin = 12;
constexpr double kLabelGap = 4;
const QColor kInputColour(0, 90, 160);
const QColor kOutputColour(160, 70, 0);
const QColor kAlarmColour(200, 30, 30);

int32_t StepOf(const line::IoSample& s, int row) { return row == 0 ? s.supplyStep : s.egressStep; }

}  // namespace

// Asks for a step whose ticks stand at least minPixels apart: at 0.1 pixels per ms and 80 pixels
// that is 800 ms or more. The step is never under 1 ms, and a zoom of zero or less gets a fixed
// step instead of a division by zero.
double TickStep(double pixelsPerMs, double minPixels) {
    if (pixelsPerMs <= 0) return 1000;
    return std::max(1.0, chartaxis::NiceStep(minPixels / pixelsPerMs, 1));
}

QString TickText(double relMs, double stepMs) {
    // Rounded before the sign is chosen, so -0.4 reads "0" and not "-0".
    const long long ms = std::llround(relMs);
    if (ms == 0) return QStringLiteral("0");
    const QString sign = ms < 0 ? QStringLiteral("-") : QStringLiteral("+");
    const long long a = ms < 0 ? -ms : ms;
    if (stepMs < 100) return sign + QString::number(a) + QStringLiteral(" ms");
    // As many decimals as the step has: 2000 ms "-4 s", 500 ms "-4.5 s", 250 ms "-4.25 s".
    const long long step = std::llround(stepMs);
    const int decimals = step % 1000 == 0 ? 0 : step % 100 == 0 ? 1 : 2;
    return sign + QString::number(a / 1000.0, 'f', decimals) + QStringLiteral(" s");
}

// Puts each label in the first lane whose last label ends at least gap before it; one that fits
// nowhere keeps -1 and is not shown. Labels are pairs of left edge and width, sorted by left edge.
// With two lanes, gap 4 and widths of 20, labels at 0, 10, 15 and 24 get lanes 0, 1, -1 and 0.
std::vector<int> PlaceLabels(const std::vector<std::pair<double, double>>& labels, int lanes, double gap) {
    std::vector<int> lane(labels.size(), -1);
    std::vector<double> end(std::max(0, lanes), -1e300);  // right edge of each lane's last label
    for (std::size_t i = 0; i < labels.size(); ++i) {
        for (int l = 0; l < lanes; ++l) {
            if (labels[i].first >= end[l] + gap) {
                lane[i] = l;
                end[l] = labels[i].first + labels[i].second;
                break;
            }
        }
    }
    return lane;
}

Chart::Chart(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName("ioTraceChart");
    setFocusPolicy(Qt::StrongFocus);
    // A bar that came and went with the zoom would change the viewport's height, and with it the
    // rows.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintEvent fills the whole viewport itself.
    viewport()->setAutoFillBackground(false);
    Measure();
}

void Chart::Measure() {
    const QFontMetrics fm(font());
    lineHeight_ = fm.height();
    int widest = fm.horizontalAdvance(tr("time to alarm"));
    for (const char* n : kInputNames) widest = std::max(widest, fm.horizontalAdvance(QString::fromLatin1(n)));
    for (const char* n : kOutputNames) widest = std::max(widest, fm.horizontalAdvance(QString::fromLatin1(n)));
    for (const QString& n : {tr("supply step"), tr("egress step")}) widest = std::max(widest, fm.horizontalAdvance(n));
    namesWidth_ = widest + 14;
    // No real zoom is negative, so this makes Labels measure its texts again in the new font.
    labelsZoom_ = -1;
}

void Chart::SetTrace(const line::IoTrace& trace) {
    trace_ = trace;
    if (trace_.samples.empty()) {
        t0_ = trace_.alarmMs;
        // A span of at least 1 ms keeps FitZoom from dividing by zero.
        t1_ = t0_ + 1;
    } else {
        // The alarm stays inside the span even if the samples begin after it or end before it.
        // Samples from 1000 to 7000 with the alarm at 7000 give a span of 1000 to 7200.
        t0_ = std::min(trace_.samples.front().ms, trace_.alarmMs);
        const uint32_t end = std::max(trace_.alarmMs, trace_.samples.back().ms);
        // A little room after the alarm shows the lines as the stop left them.
        t1_ = end + std::max<uint32_t>(1, (end - t0_) / 30);
    }
    // The new trace may happen to open at the old zoom, and Labels would then return the old
    // trace's labels.
    labelsZoom_ = -1;
    intent_ = Intent::AtAlarm;
    ApplyIntent();
}

// At least one pixel of plot, so the fit zoom stays positive in a very narrow window.
int Chart::PlotRight() const { return std::max(PlotLeft() + 1, viewport()->width() - kRightMargin); }

double Chart::FitZoom() const { return (PlotRight() - PlotLeft()) / static_cast<double>(t1_ - t0_); }

// Not limited to the plot: a time scrolled out of view gives an x outside it, and callers clip or
// skip. At zoom 0.1 with the bar at 50, a time 1000 ms after t0_ lies 50 pixels right of PlotLeft.
// MsAt is the exact inverse.
double Chart::XOf(double ms) const { return PlotLeft() + (ms - t0_) * zoom_ - horizontalScrollBar()->value(); }

double Chart::MsAt(double x) const { return t0_ + (x - PlotLeft() + horizontalScrollBar()->value()) / zoom_; }

void Chart::UpdateBars() {
    // A new range can move the bars by itself. Without this guard scrollContentsBy would take that
    // for the operator's scroll and drop the chosen view.
    const Programmatic quiet(*this);
    QScrollBar* h = horizontalScrollBar();
    const int plot = PlotRight() - PlotLeft();
    const double content = (t1_ - t0_) * zoom_;
    // Only what does not fit can be scrolled: 2500 pixels of content in a plot of 900 give a range
    // of 1600.
    h->setRange(0, std::max(0, static_cast<int>(std::ceil(content - plot))));
    h->setPageStep(std::max(1, plot));
    h->setSingleStep(std::max(1, plot / 10));
    QScrollBar* v = verticalScrollBar();
    const int rowsHeight = viewport()->height() - TopBand() - AxisHeight();
    // Reckoned with signal rows at their lowest, one text line, the same limit RowGeometry
    // applies; the rows scroll only when even that does not fit.
    const int need = ContentHeight(lineHeight_) - TopBand() - AxisHeight();
    v->setRange(0, std::max(0, need - rowsHeight));
    v->setPageStep(std::max(1, rowsHeight));
    v->setSingleStep(lineHeight_);
}

// Puts anchorMs at the x position anchorX, as far as the scroll range allows. The range must be
// renewed before the value is set, or the old range would cut the value off. For an anchor 2000 ms
// after t0_, zoom 0.5 and a place 300 pixels into the plot, the bar goes to 1000 - 300 = 700.
void Chart::SetZoomAt(double zoom, double anchorMs, double anchorX) {
    // A very short trace can need more than kMaxZoom just to fill the plot, so the upper limit is
    // never below the fit zoom.
    zoom_ = std::clamp(zoom, FitZoom(), std::max(FitZoom(), kMaxZoom));
    UpdateBars();
    const Programmatic quiet(*this);
    horizontalScrollBar()->setValue(static_cast<int>(std::lround((anchorMs - t0_) * zoom_ - (anchorX - PlotLeft()))));
    viewport()->update();
    // Moving the bar may already have called this through scrollContentsBy, so a listener must
    // accept more than one call for one change.
    if (viewChanged_) viewChanged_();
}

void Chart::ZoomBy(double factor, double anchorX) {
    // MsAt is worked out with the old zoom, before SetZoomAt replaces it; that keeps the time
    // under anchorX in place.
    SetZoomAt(zoom_ * factor, MsAt(anchorX), anchorX);
    intent_ = Intent::Free;
}

// Zooming by steps holds the alarm still while it is in view, and otherwise the middle of the
// plot.
double Chart::StepAnchorX() const {
    const double alarmX = XOf(trace_.alarmMs);
    const bool alarmInView = alarmX >= PlotLeft() && alarmX <= PlotRight();
    return alarmInView ? alarmX : (PlotLeft() + PlotRight()) / 2.0;
}

void Chart::ZoomIn() { ZoomBy(kZoomStep, StepAnchorX()); }
void Chart::ZoomOut() { ZoomBy(1 / kZoomStep, StepAnchorX()); }

void Chart::FitWhole() {
    intent_ = Intent::Whole;
    SetZoomAt(FitZoom(), t0_, PlotLeft());
}

void Chart::ShowAlarm() {
    intent_ = Intent::AtAlarm;
    const double plot = PlotRight() - PlotLeft();
    // The time to show before the alarm: kOpenMs, or less if the trace begins later, and at least
    // 1 ms because it is a divisor. SetTrace keeps t0_ at or before the alarm, so the unsigned
    // difference cannot wrap.
    const uint32_t before = std::min<uint32_t>(kOpenMs, std::max<uint32_t>(1, trace_.alarmMs - t0_));
    SetZoomAt(plot * kAlarmAt / before, trace_.alarmMs, PlotLeft() + plot * kAlarmAt);
}

void Chart::ApplyIntent() {
    switch (intent_) {
        case Intent::AtAlarm: ShowAlarm(); break;
        case Intent::Whole: FitWhole(); break;
        case Intent::Free: {
            // Keeps the time at the left edge and the zoom. SetZoomAt still raises the zoom if the
            // wider plot would otherwise show more than the whole trace.
            const double left = MsAt(PlotLeft());
            SetZoomAt(zoom_, left, PlotLeft());
            break;
        }
    }
}

void Chart::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    ApplyIntent();
}

void Chart::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // Must come before ApplyIntent, which sets the scroll ranges from the line height measured
        // here.
        Measure();
        ApplyIntent();
    }
}

void Chart::scrollContentsBy(int, int) {
    // A scroll by the operator (bar, keys, wheel) leaves the chosen view.
    if (!programmatic_) intent_ = Intent::Free;
    // Everything is repainted rather than shifted, because the names, the axis and the alarm's
    // band stay in place while the rows move.
    viewport()->update();
    if (viewChanged_) viewChanged_();
}

void Chart::wheelEvent(QWheelEvent* e) {
    const QPoint steps = e->angleDelta();
    if (e->modifiers() & Qt::ControlModifier) {
        // One wheel notch is 120 units and zooms by one kZoomStep; finer wheels give fractions of
        // it, and a negative turn zooms out around the pointer.
        if (steps.y() != 0) ZoomBy(std::pow(kZoomStep, steps.y() / 120.0), e->position().x());
        e->accept();
        return;
    }
    // Without Ctrl the wheel moves along the time axis unless the rows need scrolling.
    if (steps.x() != 0 || verticalScrollBar()->maximum() == 0) {
        QScrollBar* h = horizontalScrollBar();
        const int delta = steps.x() != 0 ? steps.x() : steps.y();
        // Multiplied before dividing, so small turns are not lost: 40 units at a single step of 90
        // move 30 pixels.
        h->setValue(h->value() - delta * h->singleStep() / 120);
        // Set here too, since a bar already at its end does not move and scrollContentsBy is not
        // called.
        intent_ = Intent::Free;
        e->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(e);
}

int Chart::AxisHeight() const { return 2 * lineHeight_ + 8; }
int Chart::TopBand() const { return lineHeight_ + 6; }

// The full height for a given signal row height: UpdateBars asks with the lowest row, sizeHint
// with a roomier one.
int Chart::ContentHeight(int signalRow) const {
    return TopBand() + kSignalRows * signalRow + 2 * (kLanes * lineHeight_ + 6) + AxisHeight();
}

// Shares the height between band and axis among the rows after the two step rows have taken
// theirs. A room of 640 gives signal rows of 20 pixels; a room of 320 would give 10, so with a
// text line of 16 they stay at 16 and scroll. Only top moves with the scroll bar; the clip edges
// stay.
Chart::Rows Chart::RowGeometry() const {
    Rows r;
    r.step = kLanes * lineHeight_ + 6;
    r.clipTop = TopBand();
    r.clipBottom = viewport()->height() - AxisHeight();
    const int room = r.clipBottom - r.clipTop - 2 * r.step;
    // A row never gets lower than its name.
    r.signal = std::max(lineHeight_, room / kSignalRows);
    r.top = r.clipTop - verticalScrollBar()->value();
    return r;
}

// Rebuilds both step rows when the zoom differs from the cached one, as lanes depend on the pixel
// distance between labels. Positions leave out the scroll offset, so scrolling reuses the cache
// and labels keep their lanes. Row must be 0 or 1.
const std::vector<Chart::StepLabel>& Chart::Labels(int row) const {
    if (labelsZoom_ != zoom_) {
        labelsZoom_ = zoom_;
        const QFontMetricsF fm(font());
        for (int k = 0; k < 2; ++k) {
            labels_[k].clear();
            std::vector<std::pair<double, double>> spans;
            // Lets the first sample count as a change, so the step in force at the start gets a
            // label as well.
            int32_t last = INT32_MIN;
            for (const line::IoSample& s : trace_.samples) {
                const int32_t step = StepOf(s, k);
                if (step == last) continue;
                last = step;
                const QString text = QString::number(step);
                labels_[k].push_back({s.ms, text, -1});
                // The 2 pixels are the same offset StepLabelsShown draws with; the two must agree
                // for the lanes to keep labels apart.
                spans.push_back({(s.ms - t0_) * zoom_ + 2, fm.horizontalAdvance(text)});
            }
            const std::vector<int> lanes = PlaceLabels(spans, kLanes, kLabelGap);
            for (std::size_t i = 0; i < lanes.size(); ++i) labels_[k][i].lane = lanes[i];
        }
    }
    return labels_[row];
}

std::vector<Chart::ShownLabel> Chart::StepLabelsShown(int row) const {
    std::vector<ShownLabel> shown;
    const Rows r = RowGeometry();
    const QFontMetricsF fm(font());
    const double top = r.top + kSignalRows * r.signal + row * r.step + 3;
    for (const StepLabel& l : Labels(row)) {
        if (l.lane < 0) continue;
        const double x = XOf(l.ms) + 2;
        const double w = fm.horizontalAdvance(l.text);
        // A label partly in view is kept and cut by the clip.
        if (x + w < PlotLeft() || x > PlotRight()) continue;
        shown.push_back({QRectF(x, top + l.lane * lineHeight_, w, lineHeight_), l.text});
    }
    return shown;
}

std::vector<std::pair<double, QString>> Chart::VisibleTicks() const {
    const QFontMetrics fm(font());
    // Room for a long tick text plus 16 pixels between neighbours.
    const double step = TickStep(zoom_, fm.horizontalAdvance(QStringLiteral("-00.00 s")) + 16);
    std::vector<std::pair<double, QString>> ticks;
    const double first = MsAt(PlotLeft()), last = MsAt(PlotRight());
    const double alarm = trace_.alarmMs;
    // Ticks are counted from the alarm, so the alarm's own tick reads 0.
    for (long long k = static_cast<long long>(std::ceil((first - alarm) / step)); alarm + k * step <= last; ++k) {
        if (ticks.size() > 1000) break;  // bounded whatever the zoom
        ticks.push_back({alarm + k * step, TickText(k * step, step)});
    }
    return ticks;
}

QSize Chart::sizeHint() const {
    const int frame = 2 * frameWidth();
    return {namesWidth_ + 900 + kRightMargin + frame + 20, ContentHeight(lineHeight_ + 8) + frame + 20};
}

QSize Chart::minimumSizeHint() const { return {namesWidth_ + 200, TopBand() + AxisHeight() + 120}; }

void Chart::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const int w = viewport()->width(), h = viewport()->height();
    p.fillRect(0, 0, w, h, Qt::white);
    const Rows r = RowGeometry();
    const int left = PlotLeft(), right = PlotRight();
    const QFontMetrics fm(font());
    const std::vector<std::pair<double, QString>> ticks = VisibleTicks();

    // The rows, between the alarm's band at the top and the axis at the bottom.
    p.save();
    p.setClipRect(0, r.clipTop, w, r.clipBottom - r.clipTop);
    for (int row = 0; row < kSignalRows + 2; ++row) {
        const int y = row < kSignalRows ? r.top + row * r.signal : r.top + kSignalRows * r.signal + (row - kSignalRows) * r.step;
        const int rh = row < kSignalRows ? r.signal : r.step;
        if (row % 2) p.fillRect(0, y, w, rh, QColor(246, 246, 246));
    }
    p.setPen(QColor(225, 225, 225));
    for (const auto& t : ticks) p.drawLine(QPointF(XOf(t.first), r.clipTop), QPointF(XOf(t.first), r.clipBottom));

    const double firstMs = MsAt(left), lastMs = MsAt(right);
    const auto& samples = trace_.samples;
    // The first sample to draw: the last one at or before the left edge.
    auto from = std::upper_bound(samples.begin(), samples.end(), firstMs,
                                 [](double ms, const line::IoSample& s) { return ms < s.ms; });
    // That sample's level still holds at the left edge. If the view begins before the first
    // sample, drawing starts at the first one; with no samples the loop below never reads it.
    if (from != samples.begin()) --from;
    p.save();
    p.setClipRect(left, r.clipTop, right - left, r.clipBottom - r.clipTop);
    for (int row = 0; row < kSignalRows && !samples.empty(); ++row) {
        const bool input = row < 16;
        const int bit = row % 16;
        const double base = r.top + (row + 1) * r.signal - 2;
        const double high = r.top + row * r.signal + 4;
        const QColor colour = input ? kInputColour : kOutputColour;
        QColor fill = colour;
        fill.setAlpha(40);
        p.setPen(colour);
        auto levelOf = [&](const line::IoSample& s) { return input ? s.InputActive(bit) : s.OutputOn(bit); };
        bool level = levelOf(*from);
        // Starting one pixel outside the plot lets the clip hide the line's beginning and keeps
        // far-off coordinates out of the drawing.
        double px = std::max(static_cast<double>(left - 1), XOf(from->ms));
        for (auto it = from + 1;; ++it) {
            // The last level in view is carried on to just past the right edge or to the end of
            // the span, whichever comes first.
            const bool end = it == samples.end() || it->ms > lastMs;
            const double x = end ? std::min(static_cast<double>(right + 1), XOf(t1_)) : XOf(it->ms);
            const double y = level ? high : base;
            // A high level is filled, so a line that stays on reads as its own row's.
            if (level) p.fillRect(QRectF(px, y, x - px, base - y), fill);
            p.drawLine(QPointF(px, y), QPointF(x, y));
            if (end) break;
            const bool next = levelOf(*it);
            // The upright edge is drawn only where this signal changes, since a sample may be
            // there for another signal's sake.
            if (next != level) p.drawLine(QPointF(x, high), QPointF(x, base));
            level = next;
            px = x;
        }
    }
    // The steps: a mark where each changes, its number in one of the row's two lanes.
    p.setPen(Qt::black);
    for (int k = 0; k < 2; ++k) {
        const double top = r.top + kSignalRows * r.signal + k * r.step;
        for (const StepLabel& l : Labels(k)) {
            // A millisecond of slack on both sides keeps marks that lie on the plot's edge.
            if (l.ms + 0.0 < firstMs - 1 || l.ms > lastMs + 1) continue;
            const double x = XOf(l.ms);
            p.drawLine(QPointF(x, top + 2), QPointF(x, top + r.step - 2));
        }
        for (const ShownLabel& l : StepLabelsShown(k)) p.drawText(l.rect, Qt::AlignLeft | Qt::AlignVCenter, l.text);
    }
    p.restore();

    // The names, fixed at the left.
    p.fillRect(0, r.clipTop, left - 4, r.clipBottom - r.clipTop, Qt::white);
    for (int row = 0; row < kSignalRows + 2; ++row) {
        const bool signal = row < kSignalRows;
        const int y = signal ? r.top + row * r.signal : r.top + kSignalRows * r.signal + (row - kSignalRows) * r.step;
        const int rh = signal ? r.signal : r.step;
        if (row % 2) p.fillRect(0, y, left - 4, rh, QColor(246, 246, 246));
        p.setPen(signal ? (row < 16 ? kInputColour : kOutputColour) : QColor(Qt::black));
        const QString name = row < 16   ? QString::fromLatin1(kInputNames[row])
                             : signal  ? QString::fromLatin1(kOutputNames[row - 16])
                             : row == kSignalRows ? tr("supply step")
                                                  : tr("egress step");
        p.drawText(QRect(4, y, left - 12, rh), Qt::AlignVCenter | Qt::AlignRight, name);
    }
    p.restore();

    // The alarm's moment across the rows, named in the band above them.
    const double ax = XOf(trace_.alarmMs);
    if (ax >= left - 1 && ax <= right + 1) {
        p.setPen(QPen(kAlarmColour, 2));
        p.drawLine(QPointF(ax, r.clipTop - 2), QPointF(ax, r.clipBottom));
        const QString alarm = tr("alarm");
        const int aw = fm.horizontalAdvance(alarm);
        // Held inside the plot so the word stays whole when the alarm is close to an edge; its
        // line keeps the true place.
        const double tx = std::clamp(ax - aw / 2.0, static_cast<double>(left), static_cast<double>(w - aw - 2));
        p.drawText(QPointF(tx, fm.ascent() + 2), alarm);
    }

    // The time axis, fixed at the bottom.
    const int axis = h - AxisHeight();
    p.fillRect(0, axis, w, AxisHeight(), Qt::white);
    p.setPen(Qt::black);
    p.drawLine(left, axis + 1, right, axis + 1);
    for (const auto& [ms, text] : ticks) {
        const double x = XOf(ms);
        p.drawLine(QPointF(x, axis + 1), QPointF(x, axis + 6));
        const int tw = fm.horizontalAdvance(text);
        const double tx = std::clamp(x - tw / 2.0, static_cast<double>(left), static_cast<double>(right - tw));
        // The tick counted as 0 falls exactly on the alarm and takes the alarm's colour.
        p.setPen(std::llround(ms) == trace_.alarmMs ? kAlarmColour : QColor(Qt::black));
        p.drawText(QPointF(tx, axis + 6 + fm.ascent()), text);
        p.setPen(Qt::black);
    }
    p.drawText(QRect(4, axis + 6, left - 12, lineHeight_), Qt::AlignRight | Qt::AlignVCenter, tr("time to alarm"));
}

}  // namespace iotrace
