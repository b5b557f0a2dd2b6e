// What screen readers and AT-SPI test drivers read of the indicators and the lists: an LED
// names itself after its label and says "on", "dim" or "off" (checked while lit), a bar gives
// its value, range and what it shows; mnemonic marks never reach a name; a table's columns
// hold their contents and keep their proportions where there is room.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <memory>
#include <numeric>
#include <vector>

#include "TestApp.h"
#include "widgets/Accessible.h"
#include "widgets/CLed.h"
#include "widgets/CProgressBar.h"
#include "widgets/ColumnFit.h"

namespace {

QAccessibleInterface* Read(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

TEST(PlainText, DropsMnemonicMarksAndKeepsADoubledAmpersandAsOne) {
    EXPECT_EQ(ui::PlainText("&Save"), "Save");
    EXPECT_EQ(ui::PlainText("E&xit"), "Exit");
    EXPECT_EQ(ui::PlainText("Remote && Serial"), "Remote & Serial");
    EXPECT_EQ(ui::PlainText("&Manual && I/O..."), "Manual & I/O...");
    EXPECT_EQ(ui::PlainText("Times "), "Times");
}

TEST(LedAccessible, IsNamedByItsLabelAndSaysItsState) {
    TestApp();
    QWidget form;
    auto* led = new CLed(&form);
    auto* label = new QLabel("RUN", &form);
    ui::NameAfter(led, label);
    QAccessibleInterface* a = Read(led);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Graphic);
    EXPECT_EQ(a->text(QAccessible::Name), "RUN");
    EXPECT_EQ(a->text(QAccessible::Description), "dim");  // a new LED, until SetLed
    EXPECT_FALSE(a->state().checked);
    led->SetLed(CLed::LED_GREEN, CLed::LED_ON, CLed::LED_SQUARE);
    EXPECT_EQ(a->text(QAccessible::Description), "on");
    EXPECT_TRUE(a->state().checkable);
    EXPECT_TRUE(a->state().checked);
    led->SetLed(CLed::LED_GREEN, CLed::LED_OFF, CLed::LED_SQUARE);
    EXPECT_EQ(a->text(QAccessible::Description), "off");
    EXPECT_FALSE(a->state().checked);
    // The label relation a reader follows.
    const auto labels = a->relations(QAccessible::Label);
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first().first->object(), label);
}

TEST(BarAccessible, ATubeBarGivesItsCountOfTheCapacity) {
    TestApp();
    QWidget form;
    auto* bar = new CProgressBar(&form, Qt::Vertical);
    ui::NameAs(bar, "PASS tube");
    QAccessibleInterface* a = Read(bar);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::ProgressBar);
    EXPECT_EQ(a->text(QAccessible::Name), "PASS tube");
    EXPECT_EQ(a->text(QAccessible::Description), "not in use");  // no range yet
    bar->SetRange(0, 51);
    EXPECT_EQ(a->text(QAccessible::Description), "inactive");  // kind 0: no tube
    bar->SetKind(3);
    bar->SetPos(7);
    EXPECT_EQ(a->text(QAccessible::Description), "7 of 51");
    QAccessibleValueInterface* v = a->valueInterface();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->currentValue().toInt(), 7);
    EXPECT_EQ(v->minimumValue().toInt(), 0);
    EXPECT_EQ(v->maximumValue().toInt(), 51);
    bar->SetPos(60);
    EXPECT_EQ(a->text(QAccessible::Description), "51 of 51, full");
    EXPECT_EQ(v->currentValue().toInt(), 51);
}

TEST(BarAccessible, TheProgrammingBarIsNamedByItsCaptionAndReadsItsText) {
    TestApp();
    QWidget form;
    auto* bar = new CProgressBar(&form, Qt::Horizontal);
    bar->resize(200, 20);
    bar->SetCaption("Programming");
    bar->SetRange(0, 100);
    QAccessibleInterface* a = Read(bar);
    EXPECT_EQ(a->text(QAccessible::Name), "Programming");
    EXPECT_EQ(a->text(QAccessible::Description), "Ready");
    bar->SetPos(45);
    EXPECT_EQ(a->text(QAccessible::Description), "Programming... (45%)");
    EXPECT_EQ(a->valueInterface()->currentValue().toInt(), 45);
}

// ---- column widths --------------------------------------------------------------------

struct WidthCase {
    const char* what;
    int client;
    std::vector<int> content, weights, want;
};

class ColumnWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ColumnWidths, HoldTheContentsAndShareTheRestByTheWeights) {
    const WidthCase& c = GetParam();
    EXPECT_EQ(ui::ColumnFitter::Widths(c.client, c.content, c.weights), c.want) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnWidths,
    ::testing::Values(
        // Room for everything: the proportions exactly, the last column the rest.
        WidthCase{"room", 900, {30, 30, 30}, {3, 4, 2}, {300, 400, 200}},
        WidthCase{"rounding", 100, {1, 1, 1}, {1, 1, 1}, {33, 33, 34}},
        // A column that would be cut takes its contents; the others share what is left.
        WidthCase{"one wide", 300, {40, 40, 120}, {3, 4, 2}, {77, 103, 120}},
        // A share that falls short once another column is fixed is fixed in its turn.
        WidthCase{"cascade", 260, {10, 100, 130}, {1, 1, 1}, {30, 100, 130}},
        // Too little room: every column its contents (the view scrolls sideways).
        WidthCase{"too narrow", 100, {40, 50, 60}, {1, 1, 1}, {40, 50, 60}},
        WidthCase{"work report, 26ths", 780, {60, 60, 60, 40, 40, 40, 70, 70, 45},
                  {5, 5, 3, 2, 2, 2, 3, 3, 1}, {147, 147, 88, 58, 58, 58, 88, 91, 45}}),
    [](const auto& i) {
        std::string n = i.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// A table of the work report's shape at a width that cuts its narrow columns by their
// twenty-sixths alone.
struct FittedTable {
    FittedTable() {
        TestApp();
        table = std::make_unique<QTableWidget>(0, 3);
        table->setHorizontalHeaderLabels({"Device", "Man", "Time"});
        table->verticalHeader()->hide();
        new ui::ColumnFitter(table.get(), {10, 3, 1});
        table->resize(300, 200);
        table->show();
        Settle();
    }
    // The view lays its rows out later, and its scroll bars follow that layout.
    static void Settle() {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }
    void AddRow(const QString& device, const QString& man, const QString& time) {
        const int r = table->rowCount();
        table->insertRow(r);
        table->setItem(r, 0, new QTableWidgetItem(device));
        table->setItem(r, 1, new QTableWidgetItem(man));
        table->setItem(r, 2, new QTableWidgetItem(time));
    }
    int Need(int row, int column) const {
        return table->sizeHintForIndex(table->model()->index(row, column)).width() + (table->showGrid() ? 1 : 0);
    }
    int Sum() const { return table->columnWidth(0) + table->columnWidth(1) + table->columnWidth(2); }
    std::unique_ptr<QTableWidget> table;
};

TEST(ColumnFitter, FitsNewRowsAndAgainWhenTheScrollBarAppears) {
    FittedTable t;
    t.AddRow("AT89C51", "Demo Operator", "01:02");
    t.Settle();
    EXPECT_GE(t.table->columnWidth(1), t.Need(0, 1));
    EXPECT_GE(t.table->columnWidth(2), t.Need(0, 2));
    EXPECT_EQ(t.Sum(), t.table->viewport()->width());
    // Enough rows for a vertical scroll bar: the viewport narrows and the columns follow.
    for (int i = 0; i < 30; ++i) t.AddRow(QString("DEV%1").arg(i), "Demo Operator", "12:34");
    t.Settle();
    ASSERT_TRUE(t.table->verticalScrollBar()->isVisible());
    EXPECT_EQ(t.Sum(), t.table->viewport()->width());
    EXPECT_FALSE(t.table->horizontalScrollBar()->isVisible());
    for (int c = 0; c < 3; ++c) EXPECT_GE(t.table->columnWidth(c), t.Need(1, c)) << c;
}

TEST(ColumnFitter, ScrollsSidewaysRatherThanCutWhenTheContentsAreWider) {
    FittedTable t;
    t.AddRow(QString(60, u'W'), "Demo Operator", "01:02");
    t.Settle();
    EXPECT_GE(t.table->columnWidth(0), t.Need(0, 0));
    EXPECT_GT(t.Sum(), t.table->viewport()->width());
    EXPECT_TRUE(t.table->horizontalScrollBar()->isVisible());
}

TEST(ColumnFitter, AWiderFontWidensTheColumns) {
    FittedTable t;
    t.AddRow("AT89C51", "Demo Operator", "01:02");
    t.Settle();
    const int before = t.table->columnWidth(1);
    QFont big = t.table->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    t.table->setFont(big);
    t.Settle();
    EXPECT_GT(t.table->columnWidth(1), before);
    EXPECT_GE(t.table->columnWidth(1), t.Need(0, 1));
}

}  // namespace
