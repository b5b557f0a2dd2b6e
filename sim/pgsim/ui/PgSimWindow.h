#pragma once
// The programmer simulator's small window: what the simulated programmer is doing.
// The console's show and hide commands make it visible and invisible.
#include <QWidget>

class QLabel;
class QProgressBar;

namespace pgsim {

class Engine;

class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(Engine& engine, QWidget* parent = nullptr);

private:
    void Refresh();

    Engine& engine_;
    QLabel* link_;
    QLabel* device_;
    QLabel* checksum_;
    QLabel* result_;
    QProgressBar* progress_;
    QLabel* counts_;
};

}  // namespace pgsim
