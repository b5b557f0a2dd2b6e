/*
 * Draws the figures of the current run and shift in a tabbed window and ties that window to the
 * main frame's menus. A one-second timer, started on show and stopped on hide, calls Refresh,
 * which schedules a repaint of the run page and hands the shift data to the shift page. The run
 * page stores no figures: its paintEvent reads the meter and the socket wear anew from the logic's
 * insight. Window, page and menu handlers keep the logic by reference, so it must outlive them.
 */
#include "app/ProductionWindow.h"

#include <QDateTime>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/ChartAxis.h"
#include "app/IoTraceView.h"
#include "app/ShiftCharts.h"
#include "app/console/ConsoleLogic.h"
#include "platform/Clock.h"

namespace {

// Indexed by stage, in the order of DeviceCourse::stageMs. A further stage needs a colour here
// too: a shorter list still compiles and leaves an invalid QColor at the end.
const QColor kStageColors[insight::kStages] = {QColor(150, 150, 150), QColor(70, 130, 200), QColor(240, 170, 40),
                                               QColor(200, 90, 160), QColor(60, 170, 90)};

// Two decimals below 10 s, one from there on: 2340 ms gives "2.34 s", 12340 ms gives "12.3 s".
QString Seconds(double ms) { return QString::number(ms / 1000.0, 'f', ms < 10000 ? 2 : 1) + " s"; }

// The stages' names as the production meter gives them, for the translations.
[[maybe_unused]] const char* const kStageTexts[] = {
    QT_TRANSLATE_NOOP("RunPage", "queue wait"), QT_TRANSLATE_NOOP("RunPage", "feed and lade"),
    QT_TRANSLATE_NOOP("RunPage", "programming"), QT_TRANSLATE_NOOP("RunPage", "egress wait"),
    QT_TRANSLATE_NOOP("RunPage", "transfer and sorting")};
// Stops the build when the number of stages changes without this table; it compares the count, not
// the wording.
static_assert(std::size(kStageTexts) == insight::kStages);

using chartaxis::NiceStep;

// The Run page: the state and figures of the run, the cycle times of the last devices and
// the yield over the socket's insertions.
class RunPage : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(RunPage)

public:
    // The text is known only at run time, so the translation tools cannot collect it from this
    // call; the table above lists the strings for them. tr returns the source text when no
    // translation matches.
    static QString StageText(int stage) { return tr(insight::StageName(stage)); }

    RunPage(ConsoleLogic& logic, const ProductionWindow& window, QWidget* parent)
        : QWidget(parent), logic_(logic), window_(window) {
        setObjectName("runPage");
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ConsoleLogic& logic_;
    // Used for StateText only, so that the wording of the run state stays in the window class.
    const ProductionWindow& window_;
};

}  // namespace

ProductionWindow::ProductionWindow(ConsoleLogic& logic, QWidget* parent)
    : QWidget(parent, Qt::Window), logic_(logic), pages_(new QTabWidget(this)), timer_(new QTimer(this)) {
    setObjectName("productionWindow");
    setWindowTitle(tr("Production"));
    setAccessibleName(tr("Production"));
    setMinimumSize(760, 580);
    // The window is still under construction here; RunPage may only store the reference, and uses
    // it first when it paints.
    run_ = new RunPage(logic, *this, pages_);
    shift_ = new charts::ShiftPage(pages_);
    pages_->setObjectName("productionPages");
    pages_->addTab(run_, tr("Run"));
    pages_->addTab(shift_, tr("Shift"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(pages_);
    resize(sizeHint());
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { Refresh(); });
}

void ProductionWindow::showEvent(QShowEvent*) {
    // Fitted at the first show only, so a size the user picks later survives hiding and showing
    // again.
    if (!fitted_) {
        fitted_ = true;
        FitToScreen();
    }
    // Without this call the pages would show old figures until the first timer tick, one second
    // later.
    Refresh();
    timer_->start();
}
void ProductionWindow::hideEvent(QHideEvent*) { timer_->stop(); }

void ProductionWindow::FitToScreen() {
    QScreen* s = screen();
    if (!s) return;
    // Room for the window manager's frame and title bar.
    const QSize room = s->availableGeometry().size() - QSize(16, 48);
    // The minimum is applied last and so wins on a small screen. With 1024 x 768 available the
    // room is 1008 x 720, and a window of 1200 x 800 shrinks to that.
    resize(size().boundedTo(room).expandedTo(minimumSize()));
}

void ProductionWindow::Refresh() {
    // update() only queues a paint event; the figures are read when paintEvent runs.
    run_->update();
    ConsoleInsight& in = logic_.Insight();
    shift_->Refresh(in.Shift(), platform::NowMs(), [&in](uint32_t ms) {
        // Adding half a minute before the integer division rounds to the nearest minute:
        // 10:14:29.999 becomes 10:14, and 10:14:30.000 becomes 10:15.
        const qint64 wall = (in.WallMsAt(ms) + 30'000) / 60'000 * 60'000;  // to the minute
        return QDateTime::fromMSecsSinceEpoch(wall).toString("HH:mm");
    });
}

QString ProductionWindow::StateText() const {
    std::string alarm;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new state. NoRun leaves the switch for the last return.
    switch (logic_.Insight().CurrentRunState(&alarm)) {
        case ConsoleInsight::RunState::Running: return tr("Run in progress");
        case ConsoleInsight::RunState::Paused: return tr("Paused");
        case ConsoleInsight::RunState::AlarmStop:
            // Wraps the alarm in a StopRow to get its name from the Pareto chart's own function,
            // so both places word it alike.
            return tr("Stopped by an alarm: %1").arg(charts::ParetoChart::RowName(insight::StopRow{alarm}));
        case ConsoleInsight::RunState::Emergency: return tr("Emergency stop");
        case ConsoleInsight::RunState::LastRun: return tr("Last run");
        case ConsoleInsight::RunState::NoRun: break;
    }
    return tr("No run yet");
}

void RunPage::paintEvent(QPaintEvent*) {
    // The page is painted from top to bottom, with y as the running text baseline; the lower chart
    // is placed from the bottom of the upper one, so moving one block shifts those after it.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm = p.fontMetrics();
    const int lh = fm.height();
    ConsoleInsight& in = logic_.Insight();
    const insight::CProductionMeter& meter = in.Meter();
    const insight::Figures f = meter.Current(logic_.Target());
    const std::vector<insight::DeviceCourse> history = meter.History();
    const std::array<double, insight::kStages> means = meter.Means();
    const int pace = meter.PaceStage();

    // Figures.
    int y = 8 + lh;
    QFont bold = p.font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(12, y, window_.StateText());
    p.setFont(font());
    // Each arg call fills the lowest-numbered marker left, so the calls must stay in the order of
    // the numbers.
    QString figures = tr("%1 devices (%2 pass, %3 fail)    %4 /h since the start, %5 /h over the last %6    yield %7 %")
                          .arg(f.devices).arg(f.pass).arg(f.fail)
                          .arg(f.perHourRun, 0, 'f', 0).arg(f.perHourRecent, 0, 'f', 0)
                          .arg(std::min(f.devices, insight::CProductionMeter::kRecent))
                          .arg(f.yieldPercent, 0, 'f', 1);
    // A negative value means there is no time to show. 3725 seconds come out as 1:02:05.
    if (f.secondsToTarget >= 0)
        figures += tr("    target in %1:%2:%3").arg(f.secondsToTarget / 3600)
                       .arg(f.secondsToTarget / 60 % 60, 2, 10, QChar('0')).arg(f.secondsToTarget % 60, 2, 10, QChar('0'));
    y += lh + 4;
    p.drawText(12, y, figures);

    // Stacked bars of the last devices.
    y += 2 * lh + 6;
    const int legendW = 250;
    const int chartTop = y + lh / 2 + 6;
    const QRect chart(60, chartTop, width() - 60 - legendW - 24, height() * 50 / 100 - chartTop);
    p.setFont(bold);
    p.drawText(12, y, tr("Cycle time per device, last %1").arg(insight::CProductionMeter::kHistory));
    p.setFont(font());
    // Starts at one second, so the scale is never zero and the divisions below hold even with an
    // empty history.
    double top = 1000;
    for (const insight::DeviceCourse& c : history) {
        double sum = 0;
        for (uint32_t ms : c.stageMs) sum += ms;
        top = std::max(top, sum);
    }
    const double step = NiceStep(top, 5);
    // Rounds the scale up to a whole number of steps, so the top grid line closes the chart: with
    // a step of 2000, a slowest device of 7300 ms gives 8000.
    top = std::ceil(top / step) * step;
    p.setPen(QColor(215, 215, 215));
    // The extra 1 ms keeps the top line when the repeated additions end slightly above it.
    for (double v = 0; v <= top + 1; v += step) {
        const int yy = chart.bottom() - static_cast<int>(v / top * chart.height());
        p.drawLine(chart.left(), yy, chart.right(), yy);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(0, yy - lh / 2, chart.left() - 6, lh), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v / 1000.0, 'f', step < 1000 ? 1 : 0) + " s");
        p.setPen(QColor(215, 215, 215));
    }
    // The width is shared out over the full history length, not the devices present, so bars keep
    // their width and a short history leaves the right side empty.
    const double barW = static_cast<double>(chart.width()) / insight::CProductionMeter::kHistory;
    for (size_t i = 0; i < history.size(); ++i) {
        const double x = chart.left() + i * barW;
        double base = 0;
        // Stage 0 lies at the bottom; base is the height in pixels already stacked for this
        // device.
        for (int s = 0; s < insight::kStages; ++s) {
            const double h = history[i].stageMs[s] / top * chart.height();
            // Leaves a gap of one pixel between bars, but never draws a bar narrower than one
            // pixel.
            p.fillRect(QRectF(x, chart.bottom() - base - h, std::max(1.0, barW - 1), h), kStageColors[s]);
            base += h;
        }
        if (!history[i].pass) p.fillRect(QRectF(x, chart.bottom() + 2, std::max(1.0, barW - 1), 4), QColor(200, 30, 30));
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.drawLine(chart.bottomLeft(), chart.bottomRight());
    p.drawText(chart.left(), chart.bottom() + 8 + lh, history.empty() ? tr("No device yet") : tr("older  \u2190  devices  \u2192  newer   (red mark: failed)"));

    // Legend with the means and the pace.
    int ly = chart.top();
    const int lx = chart.right() + 24;
    p.setFont(bold);
    p.drawText(lx, ly + lh, tr("Stage means"));
    p.setFont(font());
    ly += lh + 8;
    // Runs from the last stage to the first, so the legend reads in the same order as the stacked
    // bars.
    for (int s = insight::kStages - 1; s >= 0; --s) {
        p.fillRect(lx, ly + 2, 14, lh - 4, kStageColors[s]);
        QFont ff = font();
        // While the pace is unknown it is negative, and no stage is set in bold.
        ff.setBold(s == pace);
        p.setFont(ff);
        p.drawText(lx + 20, ly + lh - 3, QStringLiteral("%1: %2").arg(StageText(s)).arg(Seconds(means[s])));
        ly += lh + 4;
    }
    p.setFont(font());
    ly += 6;
    p.drawText(QRect(lx, ly, legendW, 3 * lh), Qt::TextWordWrap,
               pace < 0 ? tr("Pace: not known yet") : tr("The pace is set by: %1").arg(StageText(pace)));

    // Yield over the socket's insertions.
    const insight::CSocketWear& wear = in.Wear();
    const std::vector<insight::CSocketWear::YieldPoint> points = wear.YieldOverInsertions();
    int y2 = chart.bottom() + 8 + 3 * lh;
    p.setFont(bold);
    p.drawText(12, y2, tr("Yield over the socket's insertions    socket: %1 of %2 insertions (%3 %)")
                           .arg(wear.Count()).arg(wear.Life()).arg(wear.Percent()));
    p.setFont(font());
    const QRect yc(60, y2 + lh, width() - 60 - 24, height() - y2 - 3 * lh - 8);
    // The axis reaches to the socket's life, or to the count once that is higher. With a life of
    // 10000 and a count of 12000, the 90 % mark stands at 9000 / 12000, three quarters of the
    // width.
    const double maxIns = std::max<double>(static_cast<double>(wear.Life()), static_cast<double>(wear.Count()));
    p.setPen(QColor(215, 215, 215));
    for (int v = 0; v <= 100; v += 25) {
        const int yy = yc.bottom() - v * yc.height() / 100;
        p.drawLine(yc.left(), yy, yc.right(), yy);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(0, yy - lh / 2, yc.left() - 6, lh), Qt::AlignRight | Qt::AlignVCenter, QString("%1 %").arg(v));
        p.setPen(QColor(215, 215, 215));
    }
    // The 90 % and 100 % marks of the life.
    for (double mark : {0.9, 1.0}) {
        const int xx = yc.left() + static_cast<int>(mark * wear.Life() / maxIns * yc.width());
        p.setPen(QPen(mark < 1 ? QColor(230, 150, 0) : QColor(200, 30, 30), 1, Qt::DashLine));
        p.drawLine(xx, yc.top(), xx, yc.bottom());
        const QString label = mark < 1 ? QStringLiteral("90 %") : tr("life");
        // Right of its line, or left of it where the window ends.
        const int w = fm.horizontalAdvance(label);
        // While the count is within the life, the life line stands 24 pixels from the page's right
        // edge, so a label wider than 19 pixels goes to the left.
        p.drawText(xx + 3 + w <= width() - 2 ? xx + 3 : xx - 3 - w, yc.top() + lh, label);
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.drawLine(yc.bottomLeft(), yc.bottomRight());
    p.drawText(QRect(yc.left(), yc.bottom() + 4, yc.width(), lh), Qt::AlignLeft, "0");
    p.drawText(QRect(yc.left(), yc.bottom() + 4, yc.width(), lh), Qt::AlignRight, QString::number(static_cast<qint64>(maxIns)));
    p.drawText(QRect(yc.left(), yc.bottom() + 4, yc.width(), lh), Qt::AlignHCenter, tr("insertions"));
    // The axes and life marks are already drawn, so an unused socket still shows its scale.
    if (points.empty()) {
        p.drawText(yc, Qt::AlignCenter, tr("No device counted on this socket yet"));
        return;
    }
    QPainterPath path;
    for (size_t i = 0; i < points.size(); ++i) {
        // A point stands in the middle of its bucket: with buckets of 500, the one from 1000 is
        // drawn at 1250.
        const double mid = points[i].fromInsertion + wear.BucketSize() / 2.0;
        const QPointF pt(yc.left() + mid / maxIns * yc.width(), yc.bottom() - points[i].yieldPercent / 100.0 * yc.height());
        // The first point only opens the path; a single point therefore shows as a dot without a
        // line.
        if (i == 0) path.moveTo(pt);
        else path.lineTo(pt);
        p.setBrush(QColor(40, 110, 190));
        p.drawEllipse(pt, 3, 3);
    }
    // With the dots' brush still set, drawPath would fill the area enclosed by the curve.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(40, 110, 190), 2));
    p.drawPath(path);
}

ProductionWindow* InstallProductionWindow(QMainWindow* frame, ConsoleLogic& logic) {
    if (!frame) return nullptr;
    // The frame is the parent and deletes the window; the Qt::Window flag still makes it a window
    // of its own.
    auto* window = new ProductionWindow(logic, frame);
    InstallIoTraceViewer(frame);
    for (QAction* a : frame->menuBar()->actions()) {
        if (!a->menu()) continue;
        // Menus are found by object name, which does not change with the language as titles do. If
        // a menu is absent its entry is left out, and the window is returned all the same.
        if (a->menu()->objectName() == QLatin1String("viewMenu")) {
            a->menu()->addSeparator();
            QAction* show = a->menu()->addAction(ProductionWindow::tr("&Production..."));
            show->setObjectName("showProductionWindow");
            QObject::connect(show, &QAction::triggered, window, [window] {
                // show() alone would not bring forward a window that is already open behind
                // others.
                window->show();
                window->raise();
                window->activateWindow();
            });
        } else if (a->menu()->objectName() == QLatin1String("handlerMenu")) {
            QMenu* handler = a->menu();
            handler->addSeparator();
            QAction* changed = handler->addAction(ProductionWindow::tr("Socket &changed..."));
            changed->setObjectName("socketChanged");
            // Level 1 only; the console's own entries keep their enabling rules.
            QObject::connect(handler, &QMenu::aboutToShow, changed,
                             [changed, &logic] { changed->setEnabled(logic.Member().level == 1); });
            QObject::connect(changed, &QAction::triggered, frame, [frame, &logic, window] {
                // The enabled state dates from the last opening of the menu, so the level is
                // tested again when the action fires.
                if (logic.Member().level != 1) return;
                const auto answer = QMessageBox::question(
                    frame, "ZorvCons",
                    ProductionWindow::tr("The programming socket was changed?\n\nIts insertion count (%1) starts again at 0.")
                        .arg(logic.Insight().Wear().Count()));
                // Answering No or closing the box leaves the count as it is.
                if (answer != QMessageBox::Yes) return;
                logic.Insight().SocketChanged();
                // Shows the new count at once instead of at the next timer tick.
                window->Refresh();
            });
        }
    }
    return window;
}
