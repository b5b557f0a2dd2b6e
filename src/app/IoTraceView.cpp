#include "app/IoTraceView.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <algorithm>

namespace {

const char* const kInputNames[16] = {"QUEUE", "INGRESS", "LADE", "EGRESS", "in 4", "INPUT SIDE", "PASS SIDE",
                                     "FAIL SIDE", "PASS tube", "FAIL tube", "in 10", "in 11", "RUN", "EMER.",
                                     "INPUT/HOME", "in 15"};
const char* const kOutputNames[16] = {"INPUT", "HOME", "MARKER", "SLIDER", "LADE", "RELEASE", "GRIPPER", "VFON",
                                      "LAMP 1", "LAMP 2", "VIBRATOR", "R-TRANSFER", "L-TRANSFER", "SBLOWER",
                                      "BUZZER", "PGM RESET"};

}  // namespace

IoTraceView::IoTraceView(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("ioTraceView");
    setWindowTitle("Alarm trace");
    setAccessibleName("Alarm trace");
    resize(sizeHint());
}

void IoTraceView::SetTrace(const line::IoTrace& trace, const QString& name) {
    trace_ = trace;
    name_ = name;
    setWindowTitle("Alarm trace - " + name);
    update();
}

void IoTraceView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const int lh = p.fontMetrics().height();
    QString alarm = QString::fromUtf8(trace_.alarm.c_str()).trimmed();
    p.drawText(10, 6 + lh, name_ + (alarm.isEmpty() ? QString() : "    " + alarm));
    if (trace_.samples.empty()) return;
    const int left = 110, right = width() - 16, top = 14 + 2 * lh;
    const int rows = 32 + 2;
    const double rowH = std::max(10.0, (height() - top - 2.0 * lh) / rows);
    const uint32_t t0 = trace_.samples.front().ms;
    const uint32_t alarmEnd = std::max(trace_.alarmMs, trace_.samples.back().ms);
    // A little room after the alarm shows the lines as the stop left them.
    const uint32_t t1 = alarmEnd + std::max<uint32_t>(1, (alarmEnd - t0) / 30);
    const double span = std::max<uint32_t>(1, t1 - t0);
    auto X = [&](uint32_t ms) { return left + (ms - t0) / span * (right - left); };
    for (int r = 0; r < 32; ++r) {
        const bool input = r < 16;
        const int bit = r % 16;
        const double base = top + (r + 1) * rowH - 2;
        p.setPen(r % 2 ? QColor(245, 245, 245) : QColor(255, 255, 255));
        p.fillRect(QRectF(0, base - rowH + 2, width(), rowH), r % 2 ? QColor(246, 246, 246) : Qt::white);
        p.setPen(input ? QColor(0, 90, 160) : QColor(160, 70, 0));
        p.drawText(QRectF(4, base - rowH + 2, left - 8, rowH), Qt::AlignVCenter | Qt::AlignRight,
                   input ? kInputNames[bit] : kOutputNames[bit]);
        double px = left;
        bool level = input ? trace_.samples[0].InputActive(bit) : trace_.samples[0].OutputOn(bit);
        for (size_t i = 1; i <= trace_.samples.size(); ++i) {
            const uint32_t at = i < trace_.samples.size() ? trace_.samples[i].ms : t1;
            const double x = X(at);
            const double y = level ? base - rowH + 5 : base;
            // A high level is filled, so a line that stays on reads as its own row's.
            if (level) p.fillRect(QRectF(px, y, x - px, base - y), input ? QColor(0, 90, 160, 40) : QColor(160, 70, 0, 40));
            p.drawLine(QPointF(px, y), QPointF(x, y));
            if (i == trace_.samples.size()) break;
            const bool next = input ? trace_.samples[i].InputActive(bit) : trace_.samples[i].OutputOn(bit);
            if (next != level) p.drawLine(QPointF(x, base - rowH + 5), QPointF(x, base));
            level = next;
            px = x;
        }
    }
    // The steps: a number where each changes.
    for (int k = 0; k < 2; ++k) {
        const double base = top + (33 + k) * rowH - 2;
        p.setPen(Qt::black);
        p.drawText(QRectF(4, base - rowH + 2, left - 8, rowH), Qt::AlignVCenter | Qt::AlignRight,
                   k == 0 ? "supply step" : "egress step");
        int32_t last = -1;
        double lastX = -100;
        for (const line::IoSample& s : trace_.samples) {
            const int32_t step = k == 0 ? s.supplyStep : s.egressStep;
            if (step == last) continue;
            last = step;
            const double x = X(s.ms);
            p.drawLine(QPointF(x, base - rowH + 4), QPointF(x, base));
            if (x - lastX > 18) {
                p.drawText(QPointF(x + 2, base - 2), QString::number(step));
                lastX = x;
            }
        }
    }
    p.setPen(QPen(QColor(200, 30, 30), 2));
    p.drawLine(QPointF(X(trace_.alarmMs), top), QPointF(X(trace_.alarmMs), top + rows * rowH));
    p.setPen(Qt::black);
    const double axis = top + rows * rowH + lh;
    p.drawText(QPointF(left, axis), QString("-%1 s").arg((alarmEnd - t0) / 1000.0, 0, 'f', 1));
    p.drawText(QRectF(left, axis - lh, X(trace_.alarmMs) - left + 20, lh + 4), Qt::AlignRight, "alarm");
}

void InstallIoTraceViewer(QWidget* frame) {
    auto* main = qobject_cast<QMainWindow*>(frame);
    if (!main) return;
    for (QAction* a : main->menuBar()->actions()) {
        if (!a->menu() || a->text() != "&View") continue;
        QAction* open = a->menu()->addAction("&Alarm trace...");
        open->setObjectName("openAlarmTrace");
        QObject::connect(open, &QAction::triggered, frame, [frame] {
            const QString path = QFileDialog::getOpenFileName(frame, "Alarm trace", "logs", "Alarm traces (*.iotrace)");
            if (path.isEmpty()) return;
            line::IoTrace t;
            std::string why;
            if (!line::ReadIoTrace(path.toStdString(), t, &why)) {
                QMessageBox::warning(frame, "ZorvCons", QString::fromStdString(why));
                return;
            }
            auto* view = new IoTraceView(frame);
            view->setAttribute(Qt::WA_DeleteOnClose);
            view->SetTrace(t, QFileInfo(path).fileName());
            view->show();
        });
    }
}
