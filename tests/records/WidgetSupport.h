#pragma once
// Qt support of the dialog tests: the application object and an answerer of message boxes,
// so that no modal box waits for a person.
#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QStringList>
#include <QTableView>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <deque>
#include <functional>
#include <vector>

namespace records::test {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "records_ui_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);  // lives to the end of the process
    return *app;
}

// Answers every message box that shows while it lives: records what it said and clicks
// the next scripted button (OK when the script is empty).
class BoxAnswerer {
public:
    struct Seen {
        QString caption;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    explicit BoxAnswerer(std::deque<QMessageBox::StandardButton> script = {}) : script_(std::move(script)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    std::vector<Seen> seen;

private:
    void Poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || box->property("answered").toBool()) continue;
            box->setProperty("answered", true);
            seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
            QMessageBox::StandardButton answer = QMessageBox::Ok;
            if (!script_.empty()) {
                answer = script_.front();
                script_.pop_front();
            }
            QAbstractButton* button = box->button(answer);
            if (!button) button = box->buttons().value(0);
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    std::deque<QMessageBox::StandardButton> script_;
    QTimer timer_;
};

// Runs fn once on the first visible modal dialog of type T (for dialogs run with exec()).
template <typename T>
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(T*)> fn) : fn_(std::move(fn)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* d = dynamic_cast<T*>(QApplication::activeModalWidget()); d && d->isVisible() && fn_) {
                auto fn = std::move(fn_);
                fn_ = nullptr;
                fn(d);
            }
        });
        timer_.start();
    }
    bool Ran() const { return !fn_; }

private:
    std::function<void(T*)> fn_;
    QTimer timer_;
};

// The headings and cells of a table that their columns cut: a column narrower than what
// the view's own delegate (or header) asks for the text, in the font and at the scale in
// use. One line each, "column c \"heading\"" or "row r, column c: text".
inline QStringList CutCells(const QTableView* view) {
    QStringList cut;
    const QAbstractItemModel* m = view->model();
    const QHeaderView* header = view->horizontalHeader();
    const int grid = view->showGrid() ? 1 : 0;
    for (int c = 0; c < m->columnCount(); ++c) {
        const int width = view->columnWidth(c);
        if (width < header->sectionSizeHint(c))
            cut << QStringLiteral("column %1 \"%2\"").arg(c).arg(m->headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r, c);
            if (width < view->sizeHintForIndex(i).width() + grid)
                cut << QStringLiteral("row %1, column %2: %3").arg(r).arg(c).arg(i.data().toString());
        }
    }
    return cut;
}

// The sum of a table's column widths.
inline int ColumnsWidth(const QTableView* view) {
    int sum = 0;
    for (int c = 0; c < view->model()->columnCount(); ++c) sum += view->columnWidth(c);
    return sum;
}

}  // namespace records::test
