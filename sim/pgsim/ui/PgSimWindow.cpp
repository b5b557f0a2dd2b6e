/*
 * Shows the state of the remote engine and, when there is one, of the serial engine in a small
 * form. Nothing is pushed into the labels: each StateChanged signal runs Refresh, which reads
 * everything anew from the engines. The window only refers to both engines, so they must outlive
 * it.
 */
#include "sim/pgsim/ui/PgSimWindow.h"

#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>

#include "sim/pgsim/PgSimEngine.h"
#include "sim/pgsim/SerialEngine.h"

namespace pgsim {

Window::Window(Engine& engine, SerialEngine* serial, bool remote, QWidget* parent)
    : QWidget(parent), engine_(engine), serial_(serial), remote_(remote), line_(new QLabel), link_(new QLabel), device_(new QLabel),
      checksum_(new QLabel), result_(new QLabel), progress_(new QProgressBar),
      counts_(new QLabel) {
    setWindowTitle("pgsim - programmer simulator (not a real programmer)");
    progress_->setRange(0, 100);
    counts_->setWordWrap(true);
    auto* form = new QFormLayout(this);
    form->addRow("Console:", link_);
    if (serial_) form->addRow("Serial line:", line_);
    form->addRow("Device:", device_);
    form->addRow("Checksum:", checksum_);
    form->addRow("Last result:", result_);
    form->addRow("Progress:", progress_);
    form->addRow("Received:", counts_);
    resize(420, 220);
    connect(&engine_, &Engine::StateChanged, this, &Window::Refresh);
    connect(&engine_, &Engine::VisibilityRequested, this, &QWidget::setVisible);
    if (serial_) connect(serial_, &SerialEngine::StateChanged, this, &Window::Refresh);
    // Fills the labels at once, since a state reached before the connections above sends no
    // further signal.
    Refresh();
}

void Window::Refresh() {
    link_->setText(engine_.Connected() ? "connected"
                   : remote_           ? "waiting for the console"
                                       : "remote link not used");
    device_->setText(QString::fromStdString(engine_.Manufacturer() + " " + engine_.Device()));
    checksum_->setText(QString::asprintf("%08X", engine_.Checksum()));
    if (serial_) {
        // After a hang-up the notifier is gone but the line keeps its name, so the name can still
        // be shown.
        line_->setText(QString::fromStdString(serial_->Open() ? serial_->LineName()
                                                              : serial_->LineName() + " (hung up)"));
        if (serial_->Running()) result_->setText("programming...");
        else if (!serial_->LastResult().empty())
            result_->setText(QString::fromStdString("status " + serial_->LastResult()));
    }
    // Runs after the serial part so that a running remote operation wins the shared label. With a
    // serial line and the remote engine idle, the serial text stays: after a pass it reads "status
    // G".
    if (!serial_ || engine_.Running())
        result_->setText(QString::fromStdString(engine_.Running() ? engine_.Phase() + "..."
                                                                  : engine_.LastResult()));
    progress_->setValue(engine_.Progress());
    counts_->setText(QString::fromStdString(engine_.CountsText()));
}

}  // namespace pgsim
