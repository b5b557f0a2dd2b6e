// Pictures of the production insight for the documentation: the status bar in a run
// (figures and warnings) and the Production window after some 380 devices on a socket
// near the end of its life. ZORV_SCREENSHOT_DIR names the folder (the working directory
// when unset). Also checks what the operator reads there.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QPixmap>
#include <QStatusBar>
#include <algorithm>
#include <cstdlib>

#include "../Screenshots.h"
#include "ConsoleFixture.h"
#include "app/IoTraceView.h"
#include "app/ProductionWindow.h"
#include "app/console/ProgrammingCycle.h"


class InsightScreenshot : public ConsoleTest {
protected:
    void Event(CLineObserver::Event e, int arg = 0) {
        view->Logic().Insight().Meter().OnLineEvent(e, platform::NowMs(), arg);
    }
    // The next device, while the one before it is still being sorted: the socket's part
    // (queue, feed, programming, egress wait) and the sorting of the one before, which is
    // counted during this one's programming.
    void Device(uint32_t queue, uint32_t program, uint32_t wait, bool pass) {
        const uint32_t sinceTakeOut = 200 + queue + 750;
        clock->Advance(queue);
        Event(CLineObserver::Event::FeedBegins);
        clock->Advance(750);
        Event(CLineObserver::Event::Inserted);
        view->Logic().Cycle().SetZifState(ZIF_PROGRAMMING);
        uint32_t programLeft = program;
        if (sorting_) {
            const uint32_t sortMs = prevPass_ ? 2850 : 2150;
            const uint32_t rest = std::min(program, sortMs > sinceTakeOut ? sortMs - sinceTakeOut : 0);
            clock->Advance(rest);
            Event(CLineObserver::Event::Counted, prevPass_ ? 0 : 1);
            programLeft -= rest;
        }
        clock->Advance(programLeft);
        view->Logic().Cycle().SetZifState(pass ? ZIF_PASS : ZIF_FAIL);
        clock->Advance(wait);
        Event(CLineObserver::Event::TakeOut);
        clock->Advance(200);
        Event(CLineObserver::Event::SocketFree);
        view->Logic().Cycle().SetZifState(ZIF_EMPTY);
        sorting_ = true;
        prevPass_ = pass;
    }
    bool sorting_ = false, prevPass_ = false;
};

TEST_F(InsightScreenshot, StatusBarInARunAndTheProductionWindow) {
    Start("[IO]\nDriver=sim\n[CONFIGURATION]\nINTERFACE=512\nTUBE LENGTH=51\n[INSIGHT]\nSocketLife=400\nTubeWarning=5\n");
    frame->show();
    Pump();
    Ready();
    view->Logic().ShowProject("AT89C51-rev7");
    view->Logic().ShowDevice("ATMEL AT89C51 [PDIP40]");
    view->Logic().SetTarget(120);
    view->Logic().ShowTarget(120);
    line.state = LINE_RUN;
    // The devices go through the meter and the socket's pictures; the cycle timer (and
    // its supervision, which would time them out) runs from the end of it.
    Event(CLineObserver::Event::RunBegins);
    // A socket that wears: failures grow after its 300th insertion.
    uint32_t lcg = 12345;
    auto rnd = [&lcg](uint32_t n) {
        lcg = lcg * 1103515245u + 12345u;
        return (lcg >> 16) % n;
    };
    int pass = 0, fail = 0;
    for (int i = 0; i < 372; ++i) {
        if (i == 200) {  // a normal run: the figures alone
            line.passCount = 23;
            line.failCount = 2;
            view->Logic().BeginRun();
            clock->Advance(250);
            Pump();
            auto* figures = frame->statusBar()->findChild<QLabel*>("statusFigures");
            ASSERT_TRUE(figures && figures->isVisible());
            EXPECT_FALSE(frame->statusBar()->findChild<QLabel*>("statusWarnings")->isVisible());
            // The whole text fits beside the simulation notice.
            EXPECT_LE(figures->fontMetrics().horizontalAdvance(figures->text()) + 8, figures->contentsRect().width())
                << figures->text().toStdString();
            const QPixmap shot = frame->grab();
            ASSERT_TRUE(shot.copy(frame->statusBar()->geometry())
                            .save(QString::fromStdString(shots::Path("status-bar.png"))));
            if (auto* q = platform::UiQueue::Current()) q->KillTimer(&view->Logic(), msg::CYCLE_TIMER);
        }
        const uint32_t failEvery = i < 250 ? 60 : std::max(2, 60 - (i - 250) / 2);
        const bool ok = rnd(static_cast<uint32_t>(failEvery)) != 0;
        (ok ? pass : fail) += 1;
        Device(250 + rnd(250), 1400 + rnd(400), prevPass_ ? 700 + rnd(300) : 100 + rnd(100), ok);
    }
    line.passCount = 47;  // the pass tube is nearly full
    line.failCount = 9;
    view->Logic().ShowCounts(pass, fail);
    Post(msg::WMU_TUBE_CHANGED, 1, 1);
    Post(msg::WMU_TUBE_CHANGED, 2, 1);
    Post(msg::WMU_TUBE_COUNT, 1, 47);
    Post(msg::WMU_TUBE_COUNT, 2, 9);
    view->Logic().BeginRun();
    view->Logic().SetRunStart(platform::NowMs() - 372 * 7000u);
    clock->Advance(250);
    Pump();

    auto* figures = frame->statusBar()->findChild<QLabel*>("statusFigures");
    auto* notice = frame->statusBar()->findChild<QLabel*>("statusWarnings");
    ASSERT_TRUE(figures && notice);
    EXPECT_TRUE(figures->isVisible());
    EXPECT_TRUE(figures->text().startsWith("Run 371 \u00B7 ")) << figures->text().toStdString();
    EXPECT_TRUE(figures->text().contains("target 0:")) << figures->text().toStdString();
    EXPECT_TRUE(notice->text().contains("Socket 93 % worn")) << notice->text().toStdString();
    EXPECT_TRUE(notice->text().contains("PASS nearly full 47/51")) << notice->text().toStdString();
    // The form keeps its layout: the frame's size does not change.
    const QPixmap shot = frame->grab();
    EXPECT_EQ(shot.size(), QSize(1024, 740));
    ASSERT_TRUE(shot.save(QString::fromStdString(shots::Path("console-insight.png"))));
    const QRect bar = frame->statusBar()->geometry();
    ASSERT_TRUE(shot.copy(bar).save(QString::fromStdString(shots::Path("status-bar-warnings.png"))));
    const QImage picture = shot.toImage().convertToFormat(QImage::Format_RGB32);
    for (const char* name : {"statusFigures", "statusWarnings", "log", "passTube"})
        shots::ExpectShown(picture, *frame, name);

    auto* window = frame->findChild<ProductionWindow*>("productionWindow");
    ASSERT_NE(window, nullptr);
    window->resize(window->sizeHint());
    window->show();
    Pump();
    const QPixmap prod = window->grab();
    ASSERT_FALSE(prod.isNull());
    ASSERT_TRUE(prod.save(QString::fromStdString(shots::Path("production.png"))));
    shots::ExpectShown(prod.toImage().convertToFormat(QImage::Format_RGB32), *window, "productionPages");
    window->hide();
    EXPECT_EQ(view->Logic().Insight().Meter().PaceStage(), insight::STAGE_SORT);
}

// The alarm trace viewer on a trace the flight recorder wrote at a jam at the egress
// (the sequence tests make it; ZORV_TRACE_SAMPLE_DIR keeps a copy).
TEST(AlarmTraceViewer, DrawsTheTraceOfAJamAtTheEgress) {
    ConsoleTestApp();
    line::IoTrace t;
    std::string why;
    ASSERT_TRUE(line::ReadIoTrace(ZORV_TEST_DATA "/JamAtTheEgress.iotrace", t, &why)) << why;
    IoTraceView view;
    view.SetTrace(t, "JamAtTheEgress.iotrace");
    view.resize(view.sizeHint());
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.windowTitle(), QString("Alarm trace - JamAtTheEgress.iotrace"));
    const QPixmap shot = view.grab();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(QString::fromStdString(shots::Path("alarm-trace.png"))));
    const QImage picture = shot.toImage().convertToFormat(QImage::Format_RGB32);
    for (const char* name : {"traceTitle", "ioTraceChart"}) shots::ExpectShown(picture, view, name);
    // The chart draws the trace: many colours, not a plain area.
    const QWidget* chart = view.findChild<QWidget*>("ioTraceChart");
    ASSERT_NE(chart, nullptr);
    EXPECT_GE(shots::Colours(picture, shots::AreaIn(view, *chart)), 8);
}

namespace {

// Answers the next message box with button (bounded tries on the event loop).
void AnswerNextBox(QMessageBox::StandardButton button, QString* text, int triesLeft = 200) {
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (triesLeft > 0) AnswerNextBox(button, text, triesLeft - 1);
            else ADD_FAILURE() << "no message box opened";
            return;
        }
        *text = box->text();
        box->button(button)->click();
    });
}

}  // namespace

class InsightMenus : public ConsoleTest {};

TEST_F(InsightMenus, ProductionOpensItsWindowAndSocketChangedIsForLevelOneAfterAQuestion) {
    Start("[INSIGHT]\nSocketLife=100\n");
    frame->show();
    Pump();
    Ready();
    auto* show = frame->findChild<QAction*>("showProductionWindow");
    auto* changed = frame->findChild<QAction*>("socketChanged");
    ASSERT_TRUE(show && changed);
    show->trigger();
    Pump();
    auto* window = frame->findChild<ProductionWindow*>("productionWindow");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    window->hide();

    // The test member is of level 0: the entry is grayed when the menu opens.
    auto* handler = qobject_cast<QMenu*>(changed->parent());
    ASSERT_NE(handler, nullptr);
    emit handler->aboutToShow();
    EXPECT_FALSE(changed->isEnabled());
    changed->trigger();  // a disabled entry does nothing
    view->Logic().Member().level = 1;
    emit handler->aboutToShow();
    EXPECT_TRUE(changed->isEnabled());

    for (int i = 0; i < 7; ++i) view->Logic().Insight().Meter().OnLineEvent(CLineObserver::Event::Inserted, 0, 0);
    view->Logic().Insight().Refresh();
    QString question;
    AnswerNextBox(QMessageBox::No, &question);
    changed->trigger();
    Pump();
    EXPECT_EQ(question, "The programming socket was changed?\n\nIts insertion count (7) starts again at 0.");
    EXPECT_EQ(view->Logic().Insight().Wear().Count(), 7u);
    AnswerNextBox(QMessageBox::Yes, &question);
    changed->trigger();
    Pump();
    EXPECT_EQ(view->Logic().Insight().Wear().Count(), 0u);
    EXPECT_NE(LogText().find("LOG > Socket changed after 7 insertions."), std::string::npos) << LogText();
}
