#pragma once
// The Production window's shift page: the devices per hour and the yield per quarter hour
// of the shift, and the shift's alarm stops as a Pareto (by lost time or by count, with
// the cumulative share). Drawn with QPainter like the window's other charts. Each chart
// keeps the data it draws, so what it shows can be read back.
#include <QCoreApplication>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "insight/ShiftRecord.h"

class QLabel;
class QRadioButton;

namespace charts {

// "12:30" (minutes and seconds), "1:02:05" from an hour on.
QString LostTimeText(uint64_t ms);

// Bars of devices per hour, the yield as a line on its own axis at the right, and under
// each quarter a red strip for its share of time stopped by alarms.
class QuarterChart : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(QuarterChart)

public:
    // The wall clock time of a moment of the program clock, for the time axis.
    using ClockLabel = std::function<QString(uint32_t ms)>;

    explicit QuarterChart(QWidget* parent = nullptr);
    void SetQuarters(std::vector<insight::Quarter> quarters, ClockLabel label);
    const std::vector<insight::Quarter>& Quarters() const { return quarters_; }
    QSize minimumSizeHint() const override { return {360, 160}; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    // The plot area and the slot width of one quarter.
    QRectF Plot() const;
    double SlotWidth(const QRectF& plot) const;
    int Slots() const;

    std::vector<insight::Quarter> quarters_;
    ClockLabel label_;
};

// The stops by alarm, largest first, with the cumulative share as a line.
class ParetoChart : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(ParetoChart)

public:
    static constexpr int kMaxBars = 8;  // further alarms are folded into "Other alarms"

    explicit ParetoChart(QWidget* parent = nullptr);
    void SetRows(std::vector<insight::StopRow> rows, insight::ParetoBy by);
    const std::vector<insight::StopRow>& Rows() const { return rows_; }
    insight::ParetoBy By() const { return by_; }
    QSize minimumSizeHint() const override { return {360, 160}; }
    // The label of a row's bar: the alarm's name, or the words for the folded rest.
    static QString RowName(const insight::StopRow& row);

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    QRectF Plot() const;
    double Measure(const insight::StopRow& r) const;
    QString ValueText(const insight::StopRow& r) const;

    std::vector<insight::StopRow> rows_;
    insight::ParetoBy by_ = insight::ParetoBy::LostTime;
};

// The page: a heading with the shift's figures, the quarter chart, and the Pareto with
// its choice of measure.
class ShiftPage : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(ShiftPage)

public:
    explicit ShiftPage(QWidget* parent = nullptr);
    // Brings the charts up to date from the shift's record as of nowMs; label gives the
    // wall clock time of a moment.
    void Refresh(const insight::ShiftRecord& shift, uint32_t nowMs, QuarterChart::ClockLabel label);

    QuarterChart* Quarters() const { return quarters_; }
    ParetoChart* Pareto() const { return pareto_; }
    QRadioButton* ByLostTime() const { return byLost_; }
    QRadioButton* ByCount() const { return byCount_; }
    QString Heading() const;

private:
    QLabel* heading_;
    QLabel* figures_;
    QuarterChart* quarters_;
    ParetoChart* pareto_;
    QRadioButton* byLost_;
    QRadioButton* byCount_;
    // The last record and moment, so a change of the measure redraws at once.
    const insight::ShiftRecord* shift_ = nullptr;
    uint32_t nowMs_ = 0;
    QuarterChart::ClockLabel label_;
};

}  // namespace charts
