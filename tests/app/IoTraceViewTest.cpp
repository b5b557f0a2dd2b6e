// The alarm trace window on real widgets: it fits the screen, opens at the alarm, zooms by
// its buttons, keys and Ctrl+wheel, shows a time axis relative to the alarm and never lets
// two step numbers overlap. (At 150 % scaling: ScalingTest.cpp.)
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <cmath>
#include <memory>

#include "ConsoleFixture.h"
#include "app/IoTraceChart.h"
#include "app/IoTraceView.h"

namespace {

using iotrace::Chart;

void Settle() {
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

// 30 s of a running line: a sensor blinking every 50 ms, the steps moving every 3 ms for a
// stretch (crowded step numbers), the alarm at the end.
line::IoTrace BusyTrace() {
    line::IoTrace t;
    t.alarm = "ALM > Device jam egress!\r\n";
    t.alarmMs = 31000;
    int32_t step = 0;
    for (uint32_t ms = 1000; ms <= 31000; ms += 50) {
        line::IoSample s;
        s.ms = ms;
        s.in[0] = (ms / 50) % 2 ? 0xFE : 0xFF;
        s.out[0] = (ms / 1000) % 2 ? 0x10 : 0x00;
        s.supplyStep = s.egressStep = step;
        t.samples.push_back(s);
        if (ms >= 29000 && ms < 30000) {
            // Thirteen steps within the next 50 ms.
            for (uint32_t k = 3; k < 50; k += 4) {
                line::IoSample c = s;
                c.ms = ms + k;
                c.supplyStep = c.egressStep = ++step;
                t.samples.push_back(c);
            }
        }
    }
    return t;
}

class TraceWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ConsoleTestApp();
        view = std::make_unique<IoTraceView>();
        view->SetTrace(BusyTrace(), "alarm-20240102-030405.iotrace");
        view->show();
        view->activateWindow();  // its keys work in the active window
        Settle();
        chart = view->Chart();
    }
    bool InPlot(double ms) const {
        const double x = chart->XOf(ms);
        return x >= chart->PlotLeft() && x <= chart->PlotRight();
    }
    std::unique_ptr<IoTraceView> view;
    Chart* chart = nullptr;
};

TEST_F(TraceWindow, FitsTheScreenAndOpensAtTheAlarm) {
    const QRect available = view->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(view->frameGeometry()));
    EXPECT_TRUE(InPlot(chart->Trace().alarmMs));
    // Close enough to read: the last seconds before the alarm, not the whole 30 s.
    EXPECT_GT(chart->Zoom(), 3 * chart->FitZoom());
    EXPECT_NEAR(chart->MsAt(chart->PlotRight()) - chart->MsAt(chart->PlotLeft()), Chart::kOpenMs / Chart::kAlarmAt,
                2.0);
    // A resize before the operator zooms keeps the alarm in view.
    view->resize(view->width() - 200, view->height());
    Settle();
    EXPECT_TRUE(InPlot(chart->Trace().alarmMs));
}

TEST_F(TraceWindow, ButtonsAndKeysZoomAroundTheAlarmAndFitShowsTheWholeTrace) {
    ASSERT_TRUE(view->isActiveWindow());
    const double alarmX = chart->XOf(chart->Trace().alarmMs);
    const double zoom = chart->Zoom();
    QTest::mouseClick(view->ZoomInButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(chart->Zoom(), zoom * Chart::kZoomStep);
    EXPECT_NEAR(chart->XOf(chart->Trace().alarmMs), alarmX, 1.0);
    QTest::keyClick(view.get(), Qt::Key_Minus);
    EXPECT_NEAR(chart->Zoom(), zoom, 1e-9);
    QTest::keyClick(view.get(), Qt::Key_Plus);
    EXPECT_NEAR(chart->Zoom(), zoom * Chart::kZoomStep, 1e-9);

    QTest::mouseClick(view->FitButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(chart->Zoom(), chart->FitZoom());
    EXPECT_NEAR(chart->XOf(chart->FirstMs()), chart->PlotLeft(), 1.0);
    EXPECT_NEAR(chart->XOf(chart->LastMs()), chart->PlotRight(), 1.0);
    // Never further out than the whole trace.
    QTest::mouseClick(view->ZoomOutButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(chart->Zoom(), chart->FitZoom());

    QTest::mouseClick(view->AlarmButton(), Qt::LeftButton);
    EXPECT_TRUE(InPlot(chart->Trace().alarmMs));
    EXPECT_GT(chart->Zoom(), 3 * chart->FitZoom());
}

TEST_F(TraceWindow, CtrlWheelZoomsAroundTheMouseAndThePlainWheelScrollsTheTime) {
    QWidget* port = chart->viewport();
    const QPointF at(chart->PlotLeft() + 100, port->height() / 2.0);
    const double msThere = chart->MsAt(at.x());
    const double zoom = chart->Zoom();
    auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        QWheelEvent e(at, port->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(port, &e);
    };
    wheel(120, Qt::ControlModifier);
    EXPECT_NEAR(chart->Zoom(), zoom * Chart::kZoomStep, 1e-9);
    EXPECT_NEAR(chart->MsAt(at.x()), msThere, 1.0 / chart->Zoom() + 1e-6);
    wheel(-240, Qt::ControlModifier);
    EXPECT_NEAR(chart->Zoom(), zoom / Chart::kZoomStep, 1e-9);

    const double left = chart->MsAt(chart->PlotLeft());
    wheel(120, Qt::NoModifier);
    EXPECT_LT(chart->MsAt(chart->PlotLeft()), left);  // back in time
    // The arrow keys too, and a resize keeps the place the operator scrolled to.
    const double before = chart->MsAt(chart->PlotLeft());
    QTest::keyClick(chart, Qt::Key_Left);
    const double scrolled = chart->MsAt(chart->PlotLeft());
    EXPECT_LT(scrolled, before);
    view->resize(view->width() - 100, view->height());
    Settle();
    EXPECT_NEAR(chart->MsAt(chart->PlotLeft()), scrolled, 1.0 / chart->Zoom() + 1e-6);
}

TEST_F(TraceWindow, TheTimeAxisCountsFromTheAlarmWithLabelsThatKeepApart) {
    const QFontMetrics fm(chart->font());
    for (bool whole : {false, true}) {
        if (whole) chart->FitWhole();
        const auto ticks = chart->VisibleTicks();
        ASSERT_GE(ticks.size(), 3u) << whole;
        bool zero = false;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            zero |= ticks[i].second == "0";
            if (i == 0) continue;
            const double apart = chart->XOf(ticks[i].first) - chart->XOf(ticks[i - 1].first);
            const double half = (fm.horizontalAdvance(ticks[i].second) + fm.horizontalAdvance(ticks[i - 1].second)) / 2.0;
            EXPECT_GT(apart, half + 4) << ticks[i - 1].second.toStdString() << " " << ticks[i].second.toStdString();
        }
        EXPECT_TRUE(zero) << "the alarm's tick, whole=" << whole;
    }
    // The whole trace reads in seconds before the alarm.
    EXPECT_TRUE(chart->VisibleTicks().front().second.endsWith(" s"));
    EXPECT_TRUE(chart->VisibleTicks().front().second.startsWith("-"));
}

// The step numbers of a busy second, at every zoom from the whole trace to the closest.
TEST_F(TraceWindow, StepNumbersNeverOverlapAndAllShowWhenZoomedIn) {
    auto overlaps = [&](int row) {
        const auto labels = chart->StepLabelsShown(row);
        int n = 0;
        for (std::size_t i = 0; i < labels.size(); ++i)
            for (std::size_t j = i + 1; j < labels.size(); ++j) n += labels[i].rect.intersects(labels[j].rect);
        return n;
    };
    chart->FitWhole();
    for (int z = 0; z < 40 && chart->Zoom() < Chart::kMaxZoom; ++z) {
        // Zoom around the busy stretch.
        chart->ZoomBy(Chart::kZoomStep, chart->XOf(29500));
        for (int row = 0; row < 2; ++row) EXPECT_EQ(overlaps(row), 0) << "zoom " << chart->Zoom() << " row " << row;
    }
    // Closest: every change in view has its number.
    int changes = 0;
    int32_t last = -1;
    for (const line::IoSample& s : chart->Trace().samples) {
        if (s.supplyStep != last && InPlot(s.ms) && chart->XOf(s.ms) + 20 < chart->PlotRight()) ++changes;
        last = s.supplyStep;
    }
    ASSERT_GT(changes, 1);
    int shown = 0;
    for (const auto& l : chart->StepLabelsShown(0)) shown += l.rect.right() + 18 < chart->PlotRight();
    EXPECT_GE(shown, changes);
}

TEST(TraceAxis, TickTextsInMsOrSecondsFromTheAlarm) {
    EXPECT_EQ(iotrace::TickText(0, 1000), "0");
    EXPECT_EQ(iotrace::TickText(-2000, 1000), "-2 s");
    EXPECT_EQ(iotrace::TickText(-25000, 5000), "-25 s");
    EXPECT_EQ(iotrace::TickText(-1500, 500), "-1.5 s");
    EXPECT_EQ(iotrace::TickText(-200, 200), "-0.2 s");
    EXPECT_EQ(iotrace::TickText(-4250, 250), "-4.25 s");
    EXPECT_EQ(iotrace::TickText(300, 100), "+0.3 s");
    EXPECT_EQ(iotrace::TickText(-35, 5), "-35 ms");
    EXPECT_EQ(iotrace::TickText(-12050, 50), "-12050 ms");
}

TEST(TraceAxis, TheTickStepIsTheSmallestRoundStepWithRoomForALabel) {
    for (double zoom : {0.02, 0.1, 0.7, 3.0, 50.0}) {
        const double step = iotrace::TickStep(zoom, 60);
        EXPECT_GE(step * zoom, 60) << zoom;
        // The next round step down (5 -> 2, else halved) would crowd the labels, unless the
        // step is already the scan's 1 ms.
        const double lead = step / std::pow(10.0, std::floor(std::log10(step)));
        const double below = std::lround(lead) == 5 ? step * 0.4 : step * 0.5;
        EXPECT_TRUE(step == 1 || below * zoom < 60) << zoom << " " << step;
    }
}

TEST(TraceLabels, EachGoesToTheFirstLaneWithRoomOrIsLeftOut) {
    // (left, width): the second overlaps the first, the third both, the fourth has room.
    const std::vector<std::pair<double, double>> labels = {{0, 10}, {5, 10}, {11, 10}, {40, 10}};
    EXPECT_EQ(iotrace::PlaceLabels(labels, 2, 2), (std::vector<int>{0, 1, -1, 0}));
    EXPECT_EQ(iotrace::PlaceLabels(labels, 1, 2), (std::vector<int>{0, -1, -1, 0}));
}

}  // namespace
