#pragma once
// The programmer simulator's small window: what the simulated programmer is doing.
// The console's show and hide commands make it visible and invisible.
#include <QWidget>

class QLabel;
class QProgressBar;

namespace pgsim {

class Engine;
class SerialEngine;

class Window : public QWidget {
    Q_OBJECT
public:
    // serial: the serial line when one is in use, else null; remote: the remote link runs.
    Window(Engine& engine, SerialEngine* serial, bool remote, QWidget* parent = nullptr);

private:
    void Refresh();

    Engine& engine_;
    SerialEngine* serial_;
    bool remote_;
    QLabel* line_;
    QLabel* link_;
    QLabel* device_;
    QLabel* checksum_;
    QLabel* result_;
    QProgressBar* progress_;
    QLabel* counts_;
};

}  // namespace pgsim
