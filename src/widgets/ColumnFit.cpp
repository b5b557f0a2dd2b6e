/*
 * Sizes a table's columns from their contents and shares out the spare width by weight. Model
 * changes and font, style or show events go through FitLater, which queues one Fit; a new viewport
 * width runs Fit at once. Fit measures with ContentWidths, passes the result to Widths, which is
 * plain arithmetic, and resizes the sections that differ.
 */
#include "widgets/ColumnFit.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QResizeEvent>
#include <QTableView>
#include <algorithm>

namespace ui {

ColumnFitter::ColumnFitter(QTableView* view, std::vector<int> weights)
    : QObject(view), view_(view), viewObject_(view), viewport_(view->viewport()), weights_(std::move(weights)) {
    view_->horizontalHeader()->setStretchLastSection(false);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport_->installEventFilter(this);
    view_->installEventFilter(this);
    // The signals are connected once, here, so the view must have its model before the fitter is
    // made.
    if (QAbstractItemModel* m = view_->model()) {
        // These two signals have the same signature, so one loop can hold both; the others differ
        // and are connected singly.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(m, signal, this, &ColumnFitter::FitLater);
        connect(m, &QAbstractItemModel::modelReset, this, &ColumnFitter::FitLater);
        connect(m, &QAbstractItemModel::layoutChanged, this, &ColumnFitter::FitLater);
        connect(m, &QAbstractItemModel::dataChanged, this, &ColumnFitter::FitLater);
        connect(m, &QAbstractItemModel::headerDataChanged, this, &ColumnFitter::FitLater);
    }
}

std::vector<int> ColumnFitter::Widths(int client, const std::vector<int>& content, const std::vector<int>& weights) {
    const std::size_t n = content.size();
    // A missing or negative weight counts as 0: the column's share is then 0, and any content at
    // all fixes it at its content width.
    auto weightOf = [&](std::size_t i) { return i < weights.size() ? std::max(0, weights[i]) : 0; };
    std::vector<bool> fixed(n, false);
    long long room = 0, weight = 0;
    auto measure = [&] {
        room = client;
        weight = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (fixed[i]) room -= content[i];
            else weight += weightOf(i);
        }
    };
    // A column whose share would cut its contents takes its contents; the others share
    // what is left, until every share holds (each round fixes at least one more column).
    for (std::size_t round = 0; round <= n; ++round) {
        // Client 300, contents 50, 200, 40 and equal weights: the first share is 100, so the
        // second column is fixed at 200. The next round shares the other 100 as 50 and 50, which
        // both hold, giving 50, 200, 50.
        measure();
        bool more = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (fixed[i]) continue;
            // Once the fixed columns use up the client width, room is 0 or less and the share
            // drops to 0, so the other columns with contents are fixed too and the total may
            // exceed the client.
            const long long share = weight > 0 && room > 0 ? room * weightOf(i) / weight : 0;
            if (share < content[i]) {
                fixed[i] = true;
                more = true;
            }
        }
        if (!more) break;
    }
    measure();
    std::vector<int> widths(n, 0);
    long long used = 0;
    int last = -1;
    for (std::size_t i = 0; i < n; ++i) {
        if (fixed[i]) {
            widths[i] = content[i];
        } else {
            widths[i] = static_cast<int>(room * weightOf(i) / weight);
            used += widths[i];
            last = static_cast<int>(i);
        }
    }
    // The divisions round down, so the last sharing column takes the remainder: 100 over three
    // equal weights gives 33, 33, 34. When every column is fixed, last stays -1 and nothing is
    // added.
    if (last >= 0) widths[last] += static_cast<int>(room - used);
    return widths;
}

std::vector<int> ColumnFitter::ContentWidths() const {
    std::vector<int> widths;
    const QAbstractItemModel* m = view_->model();
    if (!m) return widths;
    const QHeaderView* header = view_->horizontalHeader();
    // The grid line takes one pixel of the section, which the cell would otherwise lose.
    const int grid = view_->showGrid() ? 1 : 0;
    for (int c = 0; c < m->columnCount(); ++c) {
        int need = header->isHidden() ? 0 : header->sectionSizeHint(c);
        // Every row is measured, so the cost grows with the whole table; this is why bursts of
        // changes are gathered into one fit.
        for (int r = 0; r < m->rowCount(); ++r) need = std::max(need, view_->sizeHintForIndex(m->index(r, c)).width());
        widths.push_back(need + grid);
    }
    return widths;
}

void ColumnFitter::Fit() {
    // Cleared first, so that a queued call finds nothing left to do when a resize has already run
    // the fit.
    pending_ = false;
    const int client = view_->viewport()->width();
    if (client <= 0 || !view_->model()) return;
    const std::vector<int> widths = Widths(client, ContentWidths(), weights_);
    QHeaderView* header = view_->horizontalHeader();
    for (int c = 0; c < static_cast<int>(widths.size()); ++c)
        if (header->sectionSize(c) != widths[c]) header->resizeSection(c, widths[c]);
}

void ColumnFitter::FitLater() {
    if (pending_) return;
    pending_ = true;
    // Once per burst of changes (a search adds its rows one by one).
    QMetaObject::invokeMethod(this, [this] { if (pending_) Fit(); }, Qt::QueuedConnection);
}

bool ColumnFitter::eventFilter(QObject* watched, QEvent* event) {
    // Only pointers are compared here: events still come while the view is being destroyed.
    if (watched == viewport_ && event->type() == QEvent::Resize) {
        const auto* r = static_cast<QResizeEvent*>(event);
        if (r->size().width() != r->oldSize().width()) Fit();
    } else if (watched == viewObject_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
                                    event->type() == QEvent::Show)) {
        // The filter runs before the view handles the event itself, so the fit is queued and
        // measures afterwards.
        FitLater();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
