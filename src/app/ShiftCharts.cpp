/*
 * Turns a shift's record into a page of two painted charts with a heading and a line of totals.
 * ShiftPage::Refresh is the entry: it asks the record for its quarters and stop rows as of one
 * moment, writes the texts, then hands the rows to the charts. Each chart keeps its rows and
 * schedules a repaint; painting and tooltips later work from those kept rows, using the same plot
 * geometry. The two radio buttons run Refresh again with the record pointer, moment and label kept
 * from the last call, so that record has to stay alive while the page can still be clicked.
 */
#include "app/ShiftCharts.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/ChartAxis.h"

namespace charts {

using chartaxis::NiceStep;

namespace {

// Bars, lines and their legend swatches draw on the same constants, so they stay matched.
// kStopColor stands for stopped time in both charts: the strips under the quarters and the
// Pareto's bars when it measures lost time.
const QColor kRateColor(70, 130, 200);
const QColor kYieldColor(40, 150, 70);
const QColor kStopColor(210, 50, 40);
const QColor kCountColor(90, 110, 180);
const QColor kCumulativeColor(230, 140, 20);
const QColor kGrid(215, 215, 215);

// One decimal in the middle range, none at the ends: 87.5 gives "87.5 %" and 4.6 gives "5 %". The
// limit is 99.95 because from there on one decimal would round up to "100.0"; 99.94 still reads
// "99.9 %", so a yield just short of full does not look full.
QString Percent(double v) { return QString::number(v, 'f', v >= 99.95 || v < 10 ? 0 : 1) + " %"; }

// A small legend entry: a swatch (a bar, or a line when line is true) and its words;
// returns the x after it.
double LegendEntry(QPainter& p, double x, double y, const QColor& c, bool line, const QString& text,
                   const QColor& ink) {
    // The swatch takes 20 pixels, and 16 more separate the entry from the next, so callers chain
    // entries by feeding the result back in as x. The ink is passed in because a line swatch
    // changes the painter's pen.
    const QFontMetrics fm = p.fontMetrics();
    const double h = fm.height();
    if (line) {
        p.setPen(QPen(c, 2));
        p.drawLine(QPointF(x, y + h / 2), QPointF(x + 16, y + h / 2));
    } else {
        p.fillRect(QRectF(x + 2, y + 3, 12, h - 6), c);
    }
    p.setPen(ink);
    p.drawText(QPointF(x + 20, y + fm.ascent()), text);
    return x + 20 + fm.horizontalAdvance(text) + 16;
}

}  // namespace

// Fractions of a second are cut off, not rounded. 3,725,000 ms is 3725 s: 3725 / 3600 = 1 hour, 62
// % 60 = 2 minutes and 5 seconds, hence "1:02:05". The leading number is not padded, so five
// seconds read "0:05".
QString LostTimeText(uint64_t ms) {
    const uint64_t s = ms / 1000;
    if (s < 3600) return QString("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
    return QString("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QChar('0')).arg(s % 60, 2, 10, QChar('0'));
}

// --- Quarter chart ---------------------------------------------------------------------

QuarterChart::QuarterChart(QWidget* parent) : QWidget(parent) {
    setObjectName("quarterChart");
    setMouseTracking(true);
}

// The label function is kept and called later from painting and tooltips, so whatever it captures
// has to outlive this chart or the next call here. An empty function is accepted: the time axis
// and the tooltip's times are then left out.
void QuarterChart::SetQuarters(std::vector<insight::Quarter> quarters, ClockLabel label) {
    quarters_ = std::move(quarters);
    label_ = std::move(label);
    update();
}

int QuarterChart::Slots() const {
    // At least three hours wide, so the first quarters of a shift do not show as slabs.
    return std::max<int>(static_cast<int>(quarters_.size()), 12);
}

// The margins come from the font, so the scales' texts fit at larger font sizes: the legend goes
// above, the stopped strip and the times below. The minimum of 10 keeps the plot's width and
// height positive in a tiny widget, as both paintEvent and event rely on a positive slot width.
QRectF QuarterChart::Plot() const {
    const QFontMetrics fm = fontMetrics();
    const double left = fm.horizontalAdvance("0000 /h") + 10;
    const double right = fm.horizontalAdvance("100 %") + 10;
    const double top = fm.height() * 1.6;
    const double bottom = fm.height() + 14;
    return QRectF(left, top, std::max(10.0, width() - left - right), std::max(10.0, height() - top - bottom));
}

// Slots() is at least 12, so this does not divide by zero before the first quarters arrive.
double QuarterChart::SlotWidth(const QRectF& plot) const { return plot.width() / Slots(); }

// Works from back to front: grid and scales, bars, then the yield line over the bars, and last the
// legend. The rate and the yield have separate vertical scales, both spanning the full plot
// height.
void QuarterChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor ink = palette().color(QPalette::WindowText);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm = p.fontMetrics();
    const QRectF plot = Plot();
    const double slot = SlotWidth(plot);

    // Starting at 100 gives an empty or slow shift a usable scale and keeps the later divisions by
    // top away from zero.
    double top = 100;
    double low = 100;  // the yield axis reaches down to just below the lowest yield
    int32_t devices = 0;
    for (const insight::Quarter& q : quarters_) {
        top = std::max(top, q.perHour);
        devices += q.devices;
        // A negative yield marks a quarter without a device; it must not pull the yield axis down.
        if (q.yieldPercent >= 0) low = std::min(low, q.yieldPercent);
    }
    const double step = NiceStep(top, 4);
    // The 4 % is headroom before rounding up to a whole step. With a step of 100, a highest rate
    // of 480 becomes 499.2 and the scale ends at 500, while 490 becomes 509.6 and it ends at 600.
    top = std::ceil(top * 1.04 / step) * step;  // a bar never touches the top
    // Rounds down to a ten at least 5 points below the lowest yield: 84 gives 79 and so 70, 100
    // gives 95 and so 90. A yield of 3 would give -10 and is held at 0. The floor stays at 90 or
    // less, so the divisor 100 - yieldLow is at least 10.
    const double yieldLow = std::clamp(std::floor((low - 5) / 10) * 10, 0.0, 90.0);

    // Grid and both scales.
    for (double v = 0; v <= top + step / 2; v += step) {
        const double y = plot.bottom() - v / top * plot.height();
        p.setPen(kGrid);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRectF(0, y - fm.height() / 2.0, plot.left() - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v, 'f', 0) + " /h");
    }
    // Five labels divide the yield axis evenly, for a floor of 70 at 70, 77.5, 85, 92.5 and 100.
    // They need not meet the grid lines, which belong to the rate scale.
    const double yieldStep = (100 - yieldLow) / 4;
    p.setPen(kYieldColor);
    for (int i = 0; i <= 4; ++i) {
        const double v = yieldLow + i * yieldStep;
        const double y = plot.bottom() - (v - yieldLow) / (100 - yieldLow) * plot.height();
        p.drawText(QRectF(plot.right() + 6, y - fm.height() / 2.0, width() - plot.right() - 6, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, Percent(v));
    }

    // The bars, the stopped strips and the time axis.
    const double stripH = 5;
    // Far to the left, so the first label passes the overlap test.
    double lastLabelRight = -1e9;
    for (size_t i = 0; i < quarters_.size(); ++i) {
        const insight::Quarter& q = quarters_[i];
        const double x = plot.left() + i * slot;
        const double h = q.perHour / top * plot.height();
        const QRectF bar(x + slot * 0.15, plot.bottom() - h, slot * 0.7, h);
        p.fillRect(bar, q.underWay ? kRateColor.lighter(135) : kRateColor);
        // The strip's length is the stopped share of the time covered: 90 s of 900 s in a slot 40
        // pixels wide gives 38 * 0.1 = 3.8 pixels. The share is capped at the full slot, and a
        // very short stop still gets one pixel. The test also keeps a quarter with no covered time
        // out of the division.
        if (q.coveredMs && q.stoppedMs) {
            const double share = std::min(1.0, static_cast<double>(q.stoppedMs) / q.coveredMs);
            p.fillRect(QRectF(x + 1, plot.bottom() + 2, std::max(1.0, (slot - 2) * share), stripH), kStopColor);
        }
        // The time at the quarter's beginning, at full hours (every quarter when there is room).
        if (!label_) continue;
        const QString text = label_(q.startMs);
        // Relies on the label ending in the minutes, as "14:00" does. A label with seconds at its
        // end would make each whole minute pass as a full hour.
        const bool fullHour = text.endsWith(":00");
        const double w = fm.horizontalAdvance(text);
        // Even a full hour loses its label when it would crowd the one before. With labels 30 wide
        // and slots of 20, the first label ends 15 right of its tick; one a slot later would begin
        // at 5, which is not beyond 15 + 6. A skipped label leaves lastLabelRight as it was.
        if ((fullHour || slot > w + 8 || i == 0) && x - w / 2 > lastLabelRight + 6) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 3));
            p.drawText(QPointF(std::max(0.0, x - w / 2), plot.bottom() + stripH + 4 + fm.ascent()), text);
            lastLabelRight = x + w / 2;
        }
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());

    // The yield line, broken where a quarter has no device.
    QPainterPath path;
    // False means the next point begins a new piece of the path with moveTo. A lone quarter
    // between two empty ones gets no line, but its dot still shows it.
    bool drawing = false;
    for (size_t i = 0; i < quarters_.size(); ++i) {
        const insight::Quarter& q = quarters_[i];
        if (q.yieldPercent < 0) {
            drawing = false;
            continue;
        }
        // The point sits in the middle of its slot, over the bar. With a floor of 70, a yield of
        // 85 lies at 15 / 30, half the plot's height.
        const QPointF pt(plot.left() + (i + 0.5) * slot,
                         plot.bottom() - (q.yieldPercent - yieldLow) / (100 - yieldLow) * plot.height());
        if (drawing) path.lineTo(pt);
        else path.moveTo(pt);
        drawing = true;
        p.setPen(Qt::NoPen);
        p.setBrush(kYieldColor);
        p.drawEllipse(pt, 3, 3);
    }
    // drawPath fills with the current brush, so the dots' green brush has to go first or the area
    // under the line would be filled.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kYieldColor, 2));
    p.drawPath(path);

    // Legend.
    double lx = plot.left();
    lx = LegendEntry(p, lx, 0, kRateColor, false, tr("devices per hour"), ink);
    lx = LegendEntry(p, lx, 0, kYieldColor, true, tr("yield"), ink);
    LegendEntry(p, lx, 0, kStopColor, false, tr("time stopped by alarms"), ink);
    if (devices == 0) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(plot, Qt::AlignCenter, tr("No device counted in this shift yet"));
    }
}

// Answers tooltip requests itself and leaves other events to QWidget. The slot under the mouse is
// found by undoing paintEvent's mapping, so both have to use Plot() and SlotWidth().
bool QuarterChart::event(QEvent* e) {
    if (e->type() != QEvent::ToolTip) return QWidget::event(e);
    auto* help = static_cast<QHelpEvent*>(e);
    const QRectF plot = Plot();
    const double slot = SlotWidth(plot);
    // floor rather than a plain cast: a position 0.3 slots left of the plot gives -1 and is
    // rejected, where a cast would give 0 and hit the first quarter.
    const int i = static_cast<int>(std::floor((help->pos().x() - plot.left()) / slot));
    // With fewer than 12 quarters the slots at the right are empty and show no tip. The 12 pixels
    // below the plot let the stopped strip answer too.
    if (i < 0 || i >= static_cast<int>(quarters_.size()) || help->pos().y() < plot.top() ||
        help->pos().y() > plot.bottom() + 12) {
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    const insight::Quarter& q = quarters_[i];
    QString text = label_ ? label_(q.startMs) + QStringLiteral("\u2013") +
                                label_(q.startMs + insight::QuarterBuckets::kQuarterMs) + "\n"
                          : QString();
    // QString::arg fills the lowest numbered place left. The plural text has already used %1 for
    // the devices, so the shared arg that follows fills %2 there and %1 in the singular text.
    // Translations must keep this numbering.
    text += (q.devices == 1 ? tr("1 device, %1 /h") : tr("%1 devices, %2 /h").arg(q.devices))
                .arg(q.perHour, 0, 'f', 0);
    if (q.yieldPercent >= 0) text += "\n" + tr("yield %1").arg(Percent(q.yieldPercent));
    if (q.stoppedMs) text += "\n" + tr("stopped by alarms %1").arg(LostTimeText(q.stoppedMs));
    QToolTip::showText(help->globalPos(), text, this);
    return true;
}

// --- Pareto chart ----------------------------------------------------------------------

ParetoChart::ParetoChart(QWidget* parent) : QWidget(parent) {
    setObjectName("paretoChart");
    setMouseTracking(true);
}

// The rows are drawn in the order given, with the cumulative shares they carry; nothing is sorted
// or summed here. They must therefore have been made for the same measure as by.
void ParetoChart::SetRows(std::vector<insight::StopRow> rows, insight::ParetoBy by) {
    rows_ = std::move(rows);
    by_ = by;
    update();
}

// The folded row is recognised by its flag before its alarm text is looked at, so it is not taken
// for an alarm without text.
QString ParetoChart::RowName(const insight::StopRow& row) {
    if (row.others) return tr("Other alarms");
    return row.alarm.empty() ? tr("Alarm without text") : QString::fromStdString(row.alarm);
}

// Lost time is measured in minutes, to match the left scale: 90,000 ms gives 1.5.
double ParetoChart::Measure(const insight::StopRow& r) const {
    return by_ == insight::ParetoBy::Count ? r.count : r.lostMs / 60000.0;
}

// The chosen measure comes first because paintEvent cuts the text at its right end when the slot
// is narrow, so the figure the bar stands for is the last to go.
QString ParetoChart::ValueText(const insight::StopRow& r) const {
    const QString count = r.count == 1 ? tr("1 stop") : tr("%1 stops").arg(r.count);
    const QString lost = LostTimeText(r.lostMs);
    return by_ == insight::ParetoBy::Count ? count + " \u00B7 " + lost : lost + " \u00B7 " + count;
}

// The top leaves room for the legend and for the figures over the highest bar, the bottom for
// three lines of wrapped alarm name. The three lines match the height of the name's rectangle in
// paintEvent.
QRectF ParetoChart::Plot() const {
    const QFontMetrics fm = fontMetrics();
    const double left = fm.horizontalAdvance("000 min") + 10;
    const double right = fm.horizontalAdvance("100 %") + 10;
    const double top = fm.height() * 2.8;
    const double bottom = fm.height() * 3 + 8;
    return QRectF(left, top, std::max(10.0, width() - left - right), std::max(10.0, height() - top - bottom));
}

void ParetoChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor ink = palette().color(QPalette::WindowText);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm = p.fontMetrics();
    const QRectF plot = Plot();
    const bool byCount = by_ == insight::ParetoBy::Count;
    const QColor barColor = byCount ? kCountColor : kStopColor;

    // The scale reaches at least past 4 stops or one minute, so a single short stop does not fill
    // the chart and an empty one still has a scale.
    double top = byCount ? 4 : 1;
    for (const insight::StopRow& r : rows_) top = std::max(top, Measure(r));
    double step = NiceStep(top, 4);
    // Stops are labelled as whole numbers, so a fractional step would repeat or misstate them. 2.5
    // becomes 3, and a step that rounds to 0 becomes 1.
    if (byCount) step = std::max(1.0, std::round(step));
    top = std::ceil(top * 1.04 / step) * step;
    // The half step of slack keeps the top line: v is built by repeated addition, and with a step
    // like 0.2 rounding errors can carry it slightly past top.
    for (double v = 0; v <= top + step / 2; v += step) {
        const double y = plot.bottom() - v / top * plot.height();
        p.setPen(kGrid);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRectF(0, y - fm.height() / 2.0, plot.left() - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   byCount ? QString::number(v, 'f', 0) : tr("%1 min").arg(QString::number(v, 'f', step < 1 ? 1 : 0)));
    }
    // The cumulative share's scale, and the 80 % mark of the Pareto rule.
    p.setPen(kCumulativeColor);
    // This scale spans the whole plot height whatever the bars' scale is, so 100 % lies at the
    // plot's top edge and not at the height of a bar.
    for (int v = 0; v <= 100; v += 25) {
        const double y = plot.bottom() - v / 100.0 * plot.height();
        p.drawText(QRectF(plot.right() + 6, y - fm.height() / 2.0, width() - plot.right() - 6, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, QString("%1 %").arg(v));
    }
    const double y80 = plot.bottom() - 0.8 * plot.height();
    p.setPen(QPen(kCumulativeColor.lighter(130), 1, Qt::DashLine));
    p.drawLine(QPointF(plot.left(), y80), QPointF(plot.right(), y80));

    // At least four slots, so one or two alarms do not show as slabs and an empty chart does not
    // divide by zero. event() repeats this formula to find the bar under the mouse; change both
    // together.
    const double slot = plot.width() / std::max<double>(rows_.size(), 4);
    QPainterPath cumulative;
    std::vector<QPointF> points;
    std::vector<QRectF> valueBoxes;  // where the bars' own figures stand
    for (size_t i = 0; i < rows_.size(); ++i) {
        const insight::StopRow& r = rows_[i];
        const double x = plot.left() + i * slot;
        const double h = Measure(r) / top * plot.height();
        const QRectF bar(x + slot * 0.12, plot.bottom() - h, slot * 0.76, h);
        p.fillRect(bar, barColor);
        if (r.open) p.fillRect(bar, QBrush(barColor.darker(150), Qt::BDiagPattern));  // still stopping the line
        p.setPen(palette().color(QPalette::WindowText));
        // Cut to the slot's width so neighbouring figures do not run into each other. The box kept
        // below is as wide as the cut text, which makes the later overlap test exact.
        const QString value = fm.elidedText(ValueText(r), Qt::ElideRight, static_cast<int>(slot));
        const double valueW = fm.horizontalAdvance(value);
        valueBoxes.emplace_back(x + (slot - valueW) / 2, bar.top() - fm.height() - 2, valueW, fm.height());
        p.drawText(valueBoxes.back(), Qt::AlignCenter, value);
        p.drawText(QRectF(x + 2, plot.bottom() + 4, slot - 4, fm.height() * 3),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, RowName(r));
        const QPointF pt(x + slot / 2, plot.bottom() - r.cumulativePercent / 100.0 * plot.height());
        if (i == 0) cumulative.moveTo(pt);
        else cumulative.lineTo(pt);
        // Kept for a second pass: dots and labels drawn here would be painted over by the next bar
        // or by the line.
        points.push_back(pt);
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kCumulativeColor, 2));
    p.drawPath(cumulative);
    for (size_t i = 0; i < points.size(); ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(kCumulativeColor);
        p.drawEllipse(points[i], 3.5, 3.5);
        // On a light ground of its own, so it reads over a bar too.
        const QString label = Percent(rows_[i].cumulativePercent);
        // First choice is to the right of the point and above it. The label can reach into the
        // next slot, so it is tested against the figures of each bar, not just its own.
        QRectF box(points[i].x() + 5, points[i].y() - 5 - fm.ascent(), fm.horizontalAdvance(label) + 4, fm.height());
        // Below the point where it would cover a bar's figures.
        if (std::any_of(valueBoxes.begin(), valueBoxes.end(), [&box](const QRectF& v) { return v.intersects(box); }))
            box.moveTop(points[i].y() + 5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 210));
        p.drawRoundedRect(box, 3, 3);
        p.setPen(kCumulativeColor.darker(140));
        p.drawText(box, Qt::AlignCenter, label);
    }
    p.setBrush(Qt::NoBrush);

    // Legend.
    double lx = plot.left();
    lx = LegendEntry(p, lx, 0, barColor, false, byCount ? tr("stops") : tr("lost time"), ink);
    lx = LegendEntry(p, lx, 0, kCumulativeColor, true, tr("cumulative share"), ink);
    // Drawn by hand because LegendEntry has no hatched swatch, and shown just when a bar carries
    // the hatching it explains.
    if (std::any_of(rows_.begin(), rows_.end(), [](const insight::StopRow& r) { return r.open; })) {
        const double h = fm.height();
        p.fillRect(QRectF(lx + 2, 3, 12, h - 6), barColor);
        p.fillRect(QRectF(lx + 2, 3, 12, h - 6), QBrush(barColor.darker(150), Qt::BDiagPattern));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QPointF(lx + 20, fm.ascent()), tr("still stopping the line"));
    }
    if (rows_.empty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(plot, Qt::AlignCenter, tr("No alarm has stopped the line in this shift"));
    }
}

// Unlike the quarter chart, the height of the mouse is not tested: a tip appears anywhere in a
// bar's column, including over the alarm's name, which helps with very low bars.
bool ParetoChart::event(QEvent* e) {
    if (e->type() != QEvent::ToolTip) return QWidget::event(e);
    auto* help = static_cast<QHelpEvent*>(e);
    const QRectF plot = Plot();
    const double slot = plot.width() / std::max<double>(rows_.size(), 4);
    const int i = static_cast<int>(std::floor((help->pos().x() - plot.left()) / slot));
    if (i < 0 || i >= static_cast<int>(rows_.size())) {
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    const insight::StopRow& r = rows_[i];
    // The plural form fills its count here, leaving one place in either text for the lost time
    // added below.
    const QString stops = r.count == 1 ? tr("1 stop, %1 lost") : tr("%1 stops, %2 lost").arg(r.count);
    QString text = RowName(r) + "\n" + stops.arg(LostTimeText(r.lostMs)) + "\n" +
                   tr("cumulative %1").arg(Percent(r.cumulativePercent));
    if (r.open) text += "\n" + tr("still stopping the line");
    QToolTip::showText(help->globalPos(), text, this);
    return true;
}

// --- The page --------------------------------------------------------------------------

ShiftPage::ShiftPage(QWidget* parent)
    : QWidget(parent),
      heading_(new QLabel(this)),
      figures_(new QLabel(this)),
      quarters_(new QuarterChart(this)),
      pareto_(new ParetoChart(this)),
      byLost_(new QRadioButton(tr("by lost time"), this)),
      byCount_(new QRadioButton(tr("by count"), this)) {
    setObjectName("shiftPage");
    QFont bold = font();
    bold.setBold(true);
    heading_->setFont(bold);
    heading_->setObjectName("shiftHeading");
    figures_->setObjectName("shiftFigures");
    byLost_->setObjectName("paretoByLostTime");
    byCount_->setObjectName("paretoByCount");
    // Set before the signals are connected, so it starts no redraw. The buttons share this page as
    // parent, which makes Qt keep them exclusive.
    byLost_->setChecked(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(4);
    layout->addWidget(heading_);
    layout->addWidget(figures_);
    auto* rateTitle = new QLabel(tr("Devices per hour and yield, per quarter hour"), this);
    rateTitle->setFont(bold);
    layout->addSpacing(4);
    layout->addWidget(rateTitle);
    layout->addWidget(quarters_, 1);
    auto* row = new QHBoxLayout;
    auto* stopsTitle = new QLabel(tr("Stops by alarm"), this);
    stopsTitle->setFont(bold);
    row->addWidget(stopsTitle);
    row->addStretch(1);
    row->addWidget(byLost_);
    row->addWidget(byCount_);
    layout->addSpacing(4);
    layout->addLayout(row);
    layout->addWidget(pareto_, 1);

    // A change of measure fires toggled on both buttons, one going off and one on; testing on
    // makes that a single refresh. Before the first Refresh there is no record, and the click just
    // sets the choice for later.
    auto redraw = [this](bool on) {
        if (on && shift_) Refresh(*shift_, nowMs_, label_);
    };
    connect(byLost_, &QRadioButton::toggled, this, redraw);
    connect(byCount_, &QRadioButton::toggled, this, redraw);
}

QString ShiftPage::Heading() const { return heading_->text() + "\n" + figures_->text(); }

// Keeps a pointer to the record, not a copy, for the radio buttons' redraw. The label must be
// callable, since it is used here without a test, although the quarter chart itself would accept
// an empty one.
void ShiftPage::Refresh(const insight::ShiftRecord& shift, uint32_t nowMs, QuarterChart::ClockLabel label) {
    shift_ = &shift;
    nowMs_ = nowMs;
    // Copied before the parameter is moved into the quarter chart at the end; the other way round
    // the page would keep an emptied function.
    label_ = label;
    std::vector<insight::Quarter> quarters = shift.Quarters(nowMs);
    const insight::ParetoBy by = byCount_->isChecked() ? insight::ParetoBy::Count : insight::ParetoBy::LostTime;
    // Alarms beyond the limit come folded into one row, so the totals summed from these rows
    // further down still count them.
    std::vector<insight::StopRow> stops = shift.Stops(nowMs, by, ParetoChart::kMaxBars);

    const uint32_t from = shift.FromMs(nowMs);
    const QString since = label(from);
    heading_->setText(shift.Hours() == 1 ? tr("Shift since %1 (the last hour)").arg(since)
                                         : tr("Shift since %1 (the last %2 hours)").arg(since).arg(shift.Hours()));
    int32_t devices = 0, pass = 0, stopCount = 0;
    uint64_t lost = 0;
    for (const insight::Quarter& q : quarters) devices += q.devices, pass += q.pass;
    for (const insight::StopRow& r : stops) stopCount += r.count, lost += r.lostMs;
    // Unsigned subtraction stays right when the millisecond clock wraps: from 4,294,967,000 to 704
    // is 1000 ms. The minimum span below tames early figures: one device after 10 s would read 360
    // /h, but over a minute it reads 60 /h.
    const uint32_t span = nowMs - from;
    // The shift's own rate, over its time so far (at least a minute, as a quarter's).
    const double perHour = span ? devices * 3'600'000.0 / std::max(span, insight::ShiftRecord::kMinRateSpanMs) : 0.0;
    // The yield is divided out just when devices is not zero. The plural text takes its count
    // first, then the shared args fill rate and yield in order: 196 good of 200 reads "98.0 %".
    QString text = devices ? (devices == 1 ? tr("1 device, %1 /h, yield %2")
                                           : tr("%1 devices, %2 /h, yield %3").arg(devices))
                                 .arg(perHour, 0, 'f', 0)
                                 .arg(Percent(100.0 * pass / devices))
                           : tr("No device counted yet");
    text += "    \u00B7    " +
            (stopCount == 1 ? tr("1 alarm stop, %1 lost") : tr("%1 alarm stops, %2 lost").arg(stopCount))
                .arg(LostTimeText(lost));
    figures_->setText(text);
    // Handed over last, because the moves leave quarters, label and stops unusable for the sums
    // and texts above.
    quarters_->SetQuarters(std::move(quarters), std::move(label));
    pareto_->SetRows(std::move(stops), by);
}

}  // namespace charts
