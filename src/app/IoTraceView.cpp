/*
 * Builds the window around the timing diagram and the menu entry that opens it. The menu action
 * asks for a file, reads it and hands the trace to a new window, which passes it to the chart and
 * writes the file name and alarm text above it. Buttons and shortcuts just call the chart's zoom
 * methods; the chart answers through the view-changed callback, which rewrites the span label. The
 * first show fits the window to the screen, and the first move or resize with a real frame fits it
 * once more.
 */
#include "app/IoTraceView.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/IoTraceChart.h"
#include "widgets/Accessible.h"
#include "widgets/ScreenFit.h"

namespace {

// Two decimals below 10 s and one from there on: 4000 ms reads "4.00 s", 12345 ms reads "12.3 s".
QString Seconds(double ms) { return QString::number(ms / 1000.0, 'f', ms < 10000 ? 2 : 1) + " s"; }

}  // namespace

IoTraceView::IoTraceView(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("ioTraceView");
    setWindowTitle(tr("Alarm trace"));
    setAccessibleName(tr("Alarm trace"));

    title_ = new QLabel(this);
    title_->setObjectName("traceTitle");
    title_->setWordWrap(true);
    title_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    span_ = new QLabel(this);
    span_->setObjectName("traceSpan");

    // Tab focus alone means that a mouse click on a tool button leaves the keyboard focus in the
    // diagram.
    auto button = [this](const char* name, const QString& text, const QString& readName) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        ui::NameAs(b, readName);
        b->setToolTip(readName);
        return b;
    };
    zoomOut_ = button("zoomOut", QStringLiteral("\u2212"), tr("Zoom out (-)"));
    zoomIn_ = button("zoomIn", QStringLiteral("+"), tr("Zoom in (+)"));
    fit_ = button("fitWhole", tr("&Fit"), tr("The whole trace"));
    alarm_ = button("showAlarm", tr("&Alarm"), tr("Back to the alarm"));
    // The width follows the hinted height, so the two one-character buttons stay nearly square at
    // any font size.
    for (QPushButton* b : {zoomOut_, zoomIn_}) b->setFixedWidth(b->sizeHint().height() + 8);

    chart_ = new iotrace::Chart(this);
    ui::NameAs(chart_, tr("Timing diagram"));
    connect(zoomIn_, &QPushButton::clicked, this, [this] { chart_->ZoomIn(); });
    connect(zoomOut_, &QPushButton::clicked, this, [this] { chart_->ZoomOut(); });
    connect(fit_, &QPushButton::clicked, this, [this] { chart_->FitWhole(); });
    connect(alarm_, &QPushButton::clicked, this, [this] { chart_->ShowAlarm(); });
    // The keys people use for zooming: +, = and Ctrl++; - and Ctrl+-.
    for (const QKeySequence& k :
         {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence(QKeySequence::ZoomIn)})
        connect(new QShortcut(k, this), &QShortcut::activated, this, [this] { chart_->ZoomIn(); });
    for (const QKeySequence& k : {QKeySequence(Qt::Key_Minus), QKeySequence(QKeySequence::ZoomOut)})
        connect(new QShortcut(k, this), &QShortcut::activated, this, [this] { chart_->ZoomOut(); });
    // Keeps the span label right after wheel zooming and scrolling too, which pass no button of
    // this window.
    chart_->SetViewChanged([this] { ShowSpan(); });

    auto* tools = new QHBoxLayout;
    tools->addWidget(title_, 1);
    tools->addWidget(span_);
    tools->addSpacing(8);
    for (QPushButton* b : {zoomOut_, zoomIn_, fit_, alarm_}) tools->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(tools);
    layout->addWidget(chart_, 1);
    chart_->setFocus();
}

void IoTraceView::SetTrace(const line::IoTrace& trace, const QString& name) {
    name_ = name;
    setWindowTitle(tr("Alarm trace - ") + name);
    // Going through c_str() ends the text at its first NUL; a blank alarm leaves the file name
    // alone in the title.
    const QString alarm = QString::fromUtf8(trace.alarm.c_str()).trimmed();
    title_->setText(alarm.isEmpty() ? name : name + "    " + alarm);
    chart_->SetTrace(trace);
    ShowSpan();
}

void IoTraceView::ShowSpan() {
    // Pixels divided by pixels per ms give ms: a plot 800 pixels wide at zoom 0.2 shows 4000 ms.
    // Zoomed out past the trace's ends this exceeds the whole, hence the std::min below.
    const double shown = (chart_->PlotRight() - chart_->PlotLeft()) / chart_->Zoom();
    const double whole = chart_->LastMs() - chart_->FirstMs();
    span_->setText(tr("%1 of %2").arg(Seconds(std::min(shown, whole)), Seconds(whole)));
}

void IoTraceView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A later show keeps the size the operator has given the window.
    if (fitted_) return;
    fitted_ = true;
    ui::FitToScreen(this, sizeHint());
}

bool IoTraceView::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    // Once the window manager has framed and placed the window, its real frame may be
    // larger than the estimate it was fitted with.
    if (fitted_ && !refitted_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize) &&
        frameGeometry().size() != geometry().size()) {
        // Set before the fit, because fitting can move or resize the window and so come back into
        // this function.
        refitted_ = true;
        ui::FitToScreen(this, size());
    }
    return handled;
}

void InstallIoTraceViewer(QWidget* frame) {
    auto* main = qobject_cast<QMainWindow*>(frame);
    if (!main) return;
    if (QMenu* view = main->menuBar()->findChild<QMenu*>("viewMenu")) {
        QAction* open = view->addAction(IoTraceView::tr("&Alarm trace..."));
        open->setObjectName("openAlarmTrace");
        QObject::connect(open, &QAction::triggered, frame, [frame] {
            const QString path = QFileDialog::getOpenFileName(frame, IoTraceView::tr("Alarm trace"), "logs",
                                                              IoTraceView::tr("Alarm traces (*.iotrace)"));
            // An empty path means the dialog was cancelled.
            if (path.isEmpty()) return;
            line::IoTrace t;
            std::string why;
            if (!line::ReadIoTrace(path.toStdString(), t, &why)) {
                QMessageBox::warning(frame, "ZorvCons",
                                     IoTraceView::tr("The alarm trace cannot be read:\n\n%1").arg(QString::fromStdString(why)));
                return;
            }
            // Each opening makes its own window, so traces can be compared side by side. The frame
            // owns it as parent; closing it frees it earlier.
            auto* view = new IoTraceView(frame);
            view->setAttribute(Qt::WA_DeleteOnClose);
            view->SetTrace(t, QFileInfo(path).fileName());
            view->show();
        });
    }
}
