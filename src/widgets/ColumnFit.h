#pragma once
// Columns that show their contents whole. Each column of a table view is at least as wide
// as its heading and its widest cell (measured with the view's own delegate, so in the font
// and at the scale in use, check box included); the room left over is shared in the
// column proportions the dialog asks for, so that with room to spare the columns keep
// exactly those proportions. The fit runs again when the viewport changes width (a window
// resized, a vertical scroll bar come or gone) and when the data change. When the contents
// are wider than the view together, the view scrolls sideways rather than cut them.
#include <QObject>
#include <vector>

class QTableView;

namespace ui {

class ColumnFitter : public QObject {
public:
    // weights: one proportion per column (the dialog's own, e.g. twenty-sixths). The fitter
    // belongs to the view; it turns the view's last-section stretch off and lets the view
    // scroll sideways when it must.
    ColumnFitter(QTableView* view, std::vector<int> weights);

    // Fits now.
    void Fit();

    // The widths for a client width: each column at least its content width, the rest of
    // the client width shared by the weights of the columns that have room (the last of
    // them taking what the integer shares leave). With room for all, the widths are
    // client * weight / sum of weights, the last column taking the rest.
    static std::vector<int> Widths(int client, const std::vector<int>& content, const std::vector<int>& weights);

    // The width each column's heading and cells need.
    std::vector<int> ContentWidths() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitLater();

    QTableView* view_;
    QObject* viewObject_;  // the view and its viewport, as plain objects for the event filter
    QObject* viewport_;
    std::vector<int> weights_;
    bool pending_ = false;
};

}  // namespace ui
