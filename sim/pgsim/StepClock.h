#pragma once
// Times the progress steps of a simulated operation against the operation's start, so
// that the whole operation lasts OpTime: a timer re-armed after each step would add up
// every step's lateness (Qt's default coarse timers fire up to 5 % late) and the rounding
// of OpTime / steps.
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <utility>

class StepClock {
public:
    // nowNs reads a monotonic clock in nanoseconds; by default the process's steady clock
    // (a test passes the simulated one).
    explicit StepClock(QTimer& timer, std::function<qint64()> nowNs = {}) : timer_(timer), nowNs_(std::move(nowNs)) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        if (!nowNs_) {
            steady_.start();
            nowNs_ = [this] { return steady_.nsecsElapsed(); };
        }
    }
    StepClock(const StepClock&) = delete;  // the default clock reads this object's timer
    StepClock& operator=(const StepClock&) = delete;

    // Arms the timer for the first of `steps` equal steps that together last totalMs.
    void Start(int totalMs, int steps) {
        totalMs_ = std::max(totalMs, 0);
        steps_ = std::max(steps, 1);
        done_ = 0;
        startedNs_ = nowNs_();
        ArmNext();
    }
    // After a step: arms the timer for the next one.
    void Next() {
        ++done_;
        ArmNext();
    }

private:
    void ArmNext() {
        const qint64 dueNs = static_cast<qint64>(totalMs_) * 1000000 * (done_ + 1) / steps_;
        const qint64 leftNs = dueNs - (nowNs_() - startedNs_);
        timer_.start(static_cast<int>(std::max<qint64>(0, (leftNs + 999999) / 1000000)));
    }

    QTimer& timer_;
    QElapsedTimer steady_;
    std::function<qint64()> nowNs_;
    qint64 startedNs_ = 0;
    int totalMs_ = 0;
    int steps_ = 1;
    int done_ = 0;
};
