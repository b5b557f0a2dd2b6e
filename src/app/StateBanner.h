#pragma once
// The console form's state banner: the machine's state in one large, colour-coded word
// (READY, RUNNING, PAUSED, CYCLE END, TUBE END, ALARM, NO CARD) with a line beside it
// (for an alarm, its text), the SIMULATED mark while the simulated machine runs, and
// under it, while an alarm stands, the alarm's cause and remedy from the alarm help.
#include <QCoreApplication>
#include <QWidget>

#include "app/console/BannerState.h"

class QFrame;
class QLabel;

namespace app {

class StateBanner : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(StateBanner)

public:
    explicit StateBanner(QWidget* parent = nullptr);

    void Show(const console::BannerState& banner);
    const console::BannerState& Shown() const { return shown_; }

    // The state's word on the banner, and its background and text colours.
    static QString StateWord(console::MachineState state);
    static QColor Background(console::MachineState state);
    static QColor Foreground(console::MachineState state);

private:
    QString DetailFor(const console::BannerState& banner) const;

    console::BannerState shown_;
    QFrame* strip_ = nullptr;
    QLabel* word_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* simulated_ = nullptr;
    QFrame* help_ = nullptr;
    QLabel* cause_ = nullptr;
    QLabel* remedy_ = nullptr;
};

}  // namespace app
