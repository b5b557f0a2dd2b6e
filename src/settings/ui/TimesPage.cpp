/*
 * Shows the sixteen timing words in three frames and stores them on a confirmed Save. Box, table
 * entry and timing word belong together by index alone, so the table below and the list from
 * TimingWords must keep the same order. The values are read and written through member pointers
 * into the caller's record, which must outlive the page and changes as soon as Save is confirmed.
 * One word is converted between seconds and quarter seconds on each way.
 */
#include "settings/ui/TimesPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cstdlib>
#include <cstring>

#include "settings/Keys.h"
#include "settings/ui/UnsavedKeys.h"
#include "widgets/Accessible.h"
#include "widgets/MessageBox.h"

namespace settings::ui {
namespace {

const char* const kSaveAsk = QT_TRANSLATE_NOOP("MessageBox", "Save this environments?         \n\n");

// Per timing word (same order): the box's label, the object name, and the frame it sits in.
enum Frame { kTime, kFailure, kProgram };
// row counts within the frame's own grid, so the table's order does not have to be the order on
// screen. unit is null for a box that shows none.
struct BoxInfo {
    const char* label;
    const char* name;
    Frame frame;
    int row;
    const char* unit;
};
const BoxInfo kBoxes[16] = {
    {QT_TRANSLATE_NOOP("TimesPage", "Buzzer"), "buzzer", kFailure, 0, nullptr},
    {QT_TRANSLATE_NOOP("TimesPage", "Blower"), "blower", kFailure, 1, nullptr},
    {QT_TRANSLATE_NOOP("TimesPage", "Repeat"), "repeat", kFailure, 2, nullptr},
    {QT_TRANSLATE_NOOP("TimesPage", "Cylinder work"), "cylinderWork", kTime, 0, nullptr},
    {QT_TRANSLATE_NOOP("TimesPage", "Slider work"), "sliderWork", kTime, 1, nullptr},
    {QT_TRANSLATE_NOOP("TimesPage", "Blower work"), "blowerWork", kTime, 2, nullptr},
    {QT_TRANSLATE_NOOP("TimesPage", "ZIF open"), "zifOpen", kTime, 5, nullptr},
    {QT_TRANSLATE_NOOP("TimesPage", "ZIF close"), "zifClose", kTime, 6, nullptr},
    {QT_TRANSLATE_NOOP("TimesPage", "Input wait"), "inputWait", kTime, 7, nullptr},
    {QT_TRANSLATE_NOOP("TimesPage", "Slider wait"), "sliderWait", kTime, 8, nullptr},
    {QT_TRANSLATE_NOOP("TimesPage", "Transfer wait"), "transferWait", kTime, 9, nullptr},
    {QT_TRANSLATE_NOOP("TimesPage", "Timeout"), "pgmTimeout", kProgram, 2, QT_TRANSLATE_NOOP("TimesPage", "sec")},
    {QT_TRANSLATE_NOOP("TimesPage", "Defect"), "programDefect", kProgram, 0, nullptr},
    {QT_TRANSLATE_NOOP("TimesPage", "Simulate"), "programSimulate", kProgram, 1, QT_TRANSLATE_NOOP("TimesPage", "sec")},
    {QT_TRANSLATE_NOOP("TimesPage", "Marker work"), "markerWork", kTime, 3, nullptr},
    {QT_TRANSLATE_NOOP("TimesPage", "Dryer work"), "dryerWork", kTime, 4, nullptr},
};

// The Simulate box shows and takes seconds; the record holds quarter seconds.
bool InSeconds(const TimingWord& w) { return w.field == &TimingSettings::ProgramSimulate; }
// Typing 10 seconds stores 40, and 40 is shown as 10 again.
constexpr int kQuarters = 4;

}  // namespace

TimesPage::TimesPage(TimingSettings& timings, QWidget* parent) : QWidget(parent), timings_(timings) {
    // The order must match the Frame values, which index both this array and the grids: kTime is
    // 0, kFailure 1, kProgram 2.
    QGroupBox* frames[3] = {new QGroupBox(tr("Time(msec)"), this), new QGroupBox(tr("Failure"), this),
                            new QGroupBox(tr("Program"), this)};
    QGridLayout* grids[3];
    for (int f = 0; f < 3; ++f) grids[f] = new QGridLayout(frames[f]);
    // One validator serves all the boxes. It belongs to the page, because setValidator does not
    // take ownership.
    const auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,6}"), this);
    for (int i = 0; i < 16; ++i) {
        const BoxInfo& b = kBoxes[i];
        QGridLayout* g = grids[b.frame];
        boxes_[i] = new QLineEdit(frames[b.frame]);
        boxes_[i]->setObjectName(b.name);
        boxes_[i]->setMaxLength(6);
        boxes_[i]->setValidator(digits);
        boxes_[i]->setAlignment(Qt::AlignRight);
        auto* label = new QLabel(tr(b.label), frames[b.frame]);
        ::ui::NameAfter(boxes_[i], label);  // the box's own name, not its frame's
        g->addWidget(label, b.row, 0);
        g->addWidget(boxes_[i], b.row, 1);
        if (b.unit) {
            g->addWidget(new QLabel(tr(b.unit), frames[b.frame]), b.row, 2);
            // The unit is a separate label beside the box, so it is also given to the box as its
            // description.
            boxes_[i]->setAccessibleDescription(tr(b.unit));
        }
    }
    // rowCount is one past the last used row; the stretch there takes the spare height and keeps
    // the rows together at the top, even in the shorter frames.
    for (QGridLayout* g : grids) g->setRowStretch(g->rowCount(), 1);

    auto* byDefault = new QPushButton(tr("&Default"), this);
    byDefault->setObjectName("default");
    auto* save = new QPushButton(tr("&Save"), this);
    save->setObjectName("timesSave");

    auto* right = new QVBoxLayout;
    right->addWidget(frames[kFailure]);
    right->addWidget(frames[kProgram]);
    auto* top = new QHBoxLayout;
    top->addWidget(frames[kTime]);
    top->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(byDefault);
    buttons->addWidget(save);
    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addLayout(buttons);
    page->addStretch();

    connect(byDefault, &QPushButton::clicked, this, &TimesPage::OnDefault);
    connect(save, &QPushButton::clicked, this, &TimesPage::OnSave);

    const auto words = TimingWords();
    for (int i = 0; i < 16; ++i) {
        const int32_t v = timings_.*words[i].field;
        // Whole-number division: a stored 10 quarters shows as 2 seconds.
        boxes_[i]->setText(QString::number(InSeconds(words[i]) ? v / kQuarters : v));
    }
}

// Changes the boxes only; the record and the file keep their values until Save. The defaults are
// held in the record's unit, so Simulate is divided here as well.
void TimesPage::OnDefault() {
    const auto words = TimingWords();
    for (int i = 0; i < 16; ++i)
        boxes_[i]->setText(QString::number(InSeconds(words[i]) ? words[i].def / kQuarters : words[i].def));
}

// Handles each word on its own: a key that cannot be written does not stop the others, and its new
// value still applies to the running record. The failures are reported together at the end.
void TimesPage::OnSave() {
    if (::ui::ShowMessage(this, kSaveAsk, QT_TRANSLATE_NOOP("MessageBox", "Save"), ::ui::Icon::Question, ::ui::Buttons::YesNo) != ::ui::Answer::Yes)
        return;
    const auto words = TimingWords();
    UnsavedKeys unsaved;
    for (int i = 0; i < 16; ++i) {
        const TimingWord& w = words[i];
        // An empty box gives 0. The largest entry, 999999, becomes 3999996 as quarters and still
        // fits 32 bits.
        int32_t n = std::atoi(boxes_[i]->text().left(7).toStdString().c_str());
        if (InSeconds(w)) n *= kQuarters;
        // The record never runs with less than 1; the file keeps what was typed.
        timings_.*w.field = n < 1 ? w.def : n;
        // n is written in the record's unit but without the default put in: an empty box writes 0
        // to the file while the record gets the word's default.
        unsaved.Note(w.key->Write(n), *w.key);
    }
    unsaved.Report(this);
}

}  // namespace settings::ui
