/*
 * Edits its own copy of the tube values: the constructor fills the boxes from it, Update checks
 * the boxes and writes them back, and the caller reads the copy once the dialog has ended. A
 * stored target of 0 stands for no count down, and the check box shows that state. The length is
 * settled before the two counts, since they are measured against it. Closing drops typed text that
 * no Update took, but clearing the check box changes the copy at once.
 */
#include "settings/ui/CTubeDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cstdint>

#include "programmer/ui/ButtonArt.h"
#include "settings/Keys.h"
#include "settings/ui/UnsavedKeys.h"
#include "widgets/Accessible.h"
#include "widgets/MessageBox.h"

namespace settings::ui {
namespace {

constexpr int kDigits = 10;  // enough for any 32-bit count

// The validator is a child of the box and goes with it. Its pattern also accepts an empty box, so
// BoxValue has to cope with no digits at all.
QLineEdit* NumberBox(QWidget* owner, const char* name) {
    auto* box = new QLineEdit(owner);
    box->setObjectName(name);
    box->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), box));
    box->setMaxLength(kDigits);
    box->setAlignment(Qt::AlignRight);
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(7, u'0')) + 16);
    return box;
}

}  // namespace

CTubeDlg::CTubeDlg(const TubeValues& values, QWidget* parent) : QDialog(parent), values_(values) {
    setWindowTitle(tr("Tube length & Target"));
    BuildControls();

    length_->setText(QString::number(values_.length));
    pass_->setText(QString::number(values_.passCount));
    fail_->setText(QString::number(values_.failCount));
    if (values_.target == 0) {
        OnCountDownClicked();  // unchecked: the target box starts disabled
    } else {
        // setChecked does not emit clicked, so OnCountDownClicked does not run here and the
        // target's text has to be set separately.
        countDown_->setChecked(true);
        target_->setText(QString::number(values_.target));
    }
}

void CTubeDlg::BuildControls() {
    length_ = NumberBox(this, "length");
    pass_ = NumberBox(this, "pass");
    fail_ = NumberBox(this, "failure");
    target_ = NumberBox(this, "target");
    countDown_ = new QCheckBox(tr("&Count down"), this);
    countDown_->setObjectName("countDown");

    auto* tube = new QGroupBox(tr("Tube"), this);
    auto* tubeGrid = new QGridLayout(tube);
    const std::pair<const char*, QLineEdit*> rows[] = {
        {QT_TR_NOOP("&Length"), length_}, {QT_TR_NOOP("&Pass"), pass_}, {QT_TR_NOOP("&Failure"), fail_}};
    int row = 0;
    for (auto [text, box] : rows) {
        auto* label = new QLabel(tr(text), tube);
        // The buddy makes the label's mnemonic move the focus to the box.
        label->setBuddy(box);
        tubeGrid->addWidget(label, row, 0);
        tubeGrid->addWidget(box, row++, 1);
    }

    auto* target = new QGroupBox(tr("Target"), this);
    auto* targetRow = new QHBoxLayout(target);
    targetRow->addWidget(countDown_);
    targetRow->addWidget(target_, 1);
    ::ui::NameAs(target_, countDown_->text());

    // Picture buttons: the picture is the face; the text stays for the mnemonic and readers.
    auto pictureButton = [this](const char* name, const QString& text, const char* shortcut,
                                programmer::ui::ButtonPicture picture) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        ::ui::NameAs(b, text);
        b->setToolTip(::ui::PlainText(text));
        // The shortcut is given explicitly because the button is created without a text whose &
        // would supply one.
        b->setShortcut(QKeySequence(shortcut));
        b->setIcon(programmer::ui::DrawButtonPicture(picture));
        b->setIconSize(QSize(96, 30));
        // The 96 x 30 picture leaves a margin of 4 pixels on each side.
        b->setFixedSize(104, 38);
        return b;
    };
    update_ = pictureButton("update", tr("&Update"), "Alt+U", programmer::ui::ButtonPicture::Update);
    update_->setDefault(true);  // Enter asks to update, as the dialog's OK would
    close_ = pictureButton("close", tr("&Close"), "Alt+C", programmer::ui::ButtonPicture::Close);
    // An auto-default button becomes the default when it gets the focus, and Enter would then
    // close the dialog.
    close_->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(update_);
    buttons->addWidget(close_);

    auto* main = new QVBoxLayout(this);
    main->addWidget(tube);
    main->addWidget(target);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(countDown_, &QCheckBox::clicked, this, [this] { OnCountDownClicked(); });
    connect(update_, &QPushButton::clicked, this, [this] { Update(); });
    // Close and Escape both end the dialog; the console takes the stored values either way.
    connect(close_, &QPushButton::clicked, this, [this] { reject(); });
}

// Clearing the box zeroes the stored target without waiting for Update. With a target of 50,
// clearing and ticking again therefore shows 0, not 50.
void CTubeDlg::OnCountDownClicked() {
    if (countDown_->isChecked()) {
        target_->setEnabled(true);
        target_->setText(QString::number(values_.target));
    } else {
        target_->setEnabled(false);
        values_.target = 0;
    }
}

// Ten digits always fit the 64-bit parse, so an oversized entry such as 9999999999 is caught by
// the range test instead of wrapping.
int32_t CTubeDlg::BoxValue(const QLineEdit* box) {
    bool ok = false;
    const qlonglong v = box->text().toLongLong(&ok);
    if (!ok || v < 0 || v > INT32_MAX) return 0;  // as a number box reads text it cannot translate
    return static_cast<int32_t>(v);
}

// count is a field of values_, and it keeps its old value when the box is refused. A count equal
// to the length passes: with length 100, 100 is stored and 101 is not.
void CTubeDlg::TakeCount(QLineEdit* box, int32_t& count, const char* overMessage) {
    const int32_t v = BoxValue(box);
    if (v > values_.length) {
        ::ui::ShowMessage(this, overMessage, QT_TRANSLATE_NOOP("MessageBox", "ZorvCons"), ::ui::Icon::Information);
        box->setFocus();
        return;
    }
    count = v;
}

void CTubeDlg::Update() {
    if (::ui::ShowMessage(this, QT_TRANSLATE_NOOP("MessageBox", "Update this context?         \n\n"), QT_TRANSLATE_NOOP("MessageBox", "Update"), ::ui::Icon::Question,
                          ::ui::Buttons::YesNo) != ::ui::Answer::Yes)
        return;

    const int32_t length = BoxValue(length_);
    // A zero length ends the update before anything is stored or written.
    if (length == 0) {
        ::ui::ShowMessage(this, QT_TRANSLATE_NOOP("MessageBox", "Set up more than '0' length at least.     \n\n"), QT_TRANSLATE_NOOP("MessageBox", "ZorvCons"), ::ui::Icon::Information);
        length_->setFocus();
        return;
    }
    UnsavedKeys unsaved;
    unsaved.Note(keys::TubeLength.Write(length), keys::TubeLength);
    unsaved.Report(this);
    // This must come before the TakeCount calls, which compare against the new length. It is
    // stored whether or not the key could be written.
    values_.length = length;

    TakeCount(pass_, values_.passCount, "PASS-Tube over set the max-length.     \r\n");
    TakeCount(fail_, values_.failCount, "FAIL-Tube over set the max-length.     \r\n");
    // Reached even when a count was refused. A ticked box with an empty target stores 0, the same
    // as no count down.
    values_.target = countDown_->isChecked() ? BoxValue(target_) : 0;
}

}  // namespace settings::ui
