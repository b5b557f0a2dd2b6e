/*
 * Builds the General page, fills it from the running settings and the stored keys, and on a
 * confirmed Save writes both back. The running settings and the action are references to the
 * caller's data, so a Save changes them directly and they must outlive the page. The mode buttons
 * decide which fields are enabled and whether the action is free or held at Program. Those
 * handlers hang on clicked, which only a user's click emits here, so Fill calls them itself after
 * setting the buttons.
 */
#include "settings/ui/GeneralPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "common/Types.h"
#include "settings/Keys.h"
#include "settings/ui/SerialPorts.h"
#include "settings/ui/UnsavedKeys.h"
#include "widgets/Accessible.h"
#include "widgets/MessageBox.h"

namespace settings::ui {

// The order here gives the layout: six boxes to a column, so entry 7 lands in row 1 of column 1. A
// box is tied to its bit by its index, which the constructor, Fill and Save all use.
const OptionBox kOptionBoxes[kOptionBoxCount] = {
    {OPT_ALARM_QUEUE, QT_TRANSLATE_NOOP("GeneralPage", "Alarm queuess.")},   {OPT_SKIP_PROGRAM, QT_TRANSLATE_NOOP("GeneralPage", "Skip program")},
    {OPT_PILOT, QT_TRANSLATE_NOOP("GeneralPage", "Enable pilot mode")},      {OPT_SKIP_BLOWER, QT_TRANSLATE_NOOP("GeneralPage", "Skip blower")},
    {OPT_UNCHECK_EGRESS, QT_TRANSLATE_NOOP("GeneralPage", "Uncheck Egress.")}, {OPT_CHECK_OVERFLOW, QT_TRANSLATE_NOOP("GeneralPage", "Check Overflow Zif")},
    {OPT_EXEC_PG4UW, QT_TRANSLATE_NOOP("GeneralPage", "Exec pg4uw")},        {OPT_VOICE, QT_TRANSLATE_NOOP("GeneralPage", "Voice")},
    {OPT_MAKING, QT_TRANSLATE_NOOP("GeneralPage", "Making")},                {OPT_VIBRATOR, QT_TRANSLATE_NOOP("GeneralPage", "Vibrator")},
    {OPT_LOCK_HOME, QT_TRANSLATE_NOOP("GeneralPage", "Lock home S/W")},      {OPT_FAST_HANDOFF, QT_TRANSLATE_NOOP("GeneralPage", "Fast hand-off")},
};

// Save clears these bits before setting the ticked ones, so a bit without a box survives.
uint32_t OptionBits() {
    uint32_t bits = 0;
    for (const OptionBox& b : kOptionBoxes) bits |= b.bit;
    return bits;
}

namespace {

const char* const kSaveAsk = QT_TRANSLATE_NOOP("MessageBox", "Save this environments?         \n\n");
const char* const kNoPort = QT_TRANSLATE_NOOP("MessageBox", "Please select the port!         \n\n");

// Returns the widget with its own type, so that creating, naming and assigning fit in one
// expression.
template <typename T>
T* Named(T* w, const char* name) {
    w->setObjectName(name);
    return w;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

GeneralPage::GeneralPage(RunningSettings& running, int32_t& action, QWidget* parent)
    : QWidget(parent), running_(running), action_(action) {
    auto* operation = new QGroupBox(tr("Operation"), this);
    auto* opLayout = new QGridLayout(operation);
    for (int i = 0; i < kOptionBoxCount; ++i) {
        options_[i] = new QCheckBox(tr(kOptionBoxes[i].text), operation);
        // The name ends in the bit in hexadecimal, so it follows the bit and not the position in
        // the table.
        options_[i]->setObjectName(QString("option%1").arg(kOptionBoxes[i].bit, 0, 16));
        opLayout->addWidget(options_[i], i % 6, i / 6);
    }

    auto* comm = new QGroupBox(tr("Communication"), this);
    // Radio buttons with the same parent exclude each other, so the mode pair sits in this frame
    // and the three actions in another, each group with its own choice.
    remote_ = Named(new QRadioButton(tr("Remote Control"), comm), "remoteControl");
    serial_ = Named(new QRadioButton(tr("Serial"), comm), "serial");
    remotePortLabel_ = Named(new QLabel(tr("Port"), comm), "remotePortLabel");
    remotePort_ = Named(new QLineEdit(comm), "remotePort");
    remotePort_->setMaxLength(static_cast<int>(keys::kRemoteWrittenMax));
    addressLabel_ = Named(new QLabel(tr("Addr"), comm), "addressLabel");
    address_ = Named(new QLineEdit(comm), "address");
    address_->setMaxLength(static_cast<int>(keys::kRemoteWrittenMax));
    remoteSerial_ = Named(new QCheckBox(tr("Remote && Serial"), comm), "remoteSerial");
    serialPortLabel_ = Named(new QLabel(tr("Port"), comm), "serialPortLabel");
    serialPort_ = Named(new QComboBox(comm), "serialPort");
    auto* commLayout = new QGridLayout(comm);
    commLayout->addWidget(remote_, 0, 0, 1, 2);
    commLayout->addWidget(remotePortLabel_, 1, 0);
    commLayout->addWidget(remotePort_, 1, 1);
    commLayout->addWidget(addressLabel_, 2, 0);
    commLayout->addWidget(address_, 2, 1);
    commLayout->addWidget(remoteSerial_, 3, 0, 1, 2);
    commLayout->addWidget(serial_, 4, 0, 1, 2);
    commLayout->addWidget(serialPortLabel_, 5, 0);
    commLayout->addWidget(serialPort_, 5, 1);
    commLayout->setColumnStretch(1, 1);
    ::ui::NameAfter(remotePort_, remotePortLabel_);
    ::ui::NameAfter(address_, addressLabel_);
    ::ui::NameAfter(serialPort_, serialPortLabel_);

    auto* actionFrame = new QGroupBox(tr("Action"), this);
    verify_ = Named(new QRadioButton(tr("Verify"), actionFrame), "verify");
    program_ = Named(new QRadioButton(tr("Program"), actionFrame), "program");
    erase_ = Named(new QRadioButton(tr("Erase"), actionFrame), "erase");
    auto* actionLayout = new QHBoxLayout(actionFrame);
    for (QRadioButton* b : {verify_, program_, erase_}) actionLayout->addWidget(b);

    auto* handlerLabel = new QLabel(tr("Handler"), this);
    handler_ = Named(new QLineEdit(this), "handler");
    handler_->setMaxLength(static_cast<int>(keys::Handler.size - 1));
    ::ui::NameAfter(handler_, handlerLabel);
    auto* save = Named(new QPushButton(tr("&Save"), this), "generalSave");

    auto* top = new QHBoxLayout;
    top->addWidget(operation, 3);
    top->addWidget(comm, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(actionFrame);
    bottom->addSpacing(12);
    bottom->addWidget(handlerLabel);
    bottom->addWidget(handler_, 1);
    bottom->addSpacing(12);
    bottom->addWidget(save);
    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addLayout(bottom);
    page->addStretch();

    connect(remote_, &QRadioButton::clicked, this, &GeneralPage::OnRemoteControl);
    connect(serial_, &QRadioButton::clicked, this, &GeneralPage::OnSerial);
    connect(remoteSerial_, &QCheckBox::clicked, this, &GeneralPage::OnRemoteSerial);
    connect(save, &QPushButton::clicked, this, &GeneralPage::OnSave);

    // Fill sets nearly every widget and must wait until all of them exist.
    Fill();
}

void GeneralPage::Fill() {
    for (const SerialPortEntry& p : ListSerialPorts(keys::SerialDevice.Read(), SerialSysRoot())) {
        // The visible text is the COM name, which Save later parses; the device path travels as
        // item data and serves the tool tips.
        serialPort_->addItem(Q(p.name), Q(p.path));
        serialPort_->setItemData(serialPort_->count() - 1, Q(p.path), Qt::ToolTipRole);
    }
    // Port 0 means that no serial port is in use. That, or a port that is not in the list, selects
    // the first entry.
    const int at = running_.port == 0 ? -1 : serialPort_->findText(QString("COM%1").arg(running_.port));
    serialPort_->setCurrentIndex(at < 0 ? 0 : at);
    // The signal is connected only below, so the first tool tip has to be set here.
    serialPort_->setToolTip(serialPort_->currentData().toString());
    connect(serialPort_, &QComboBox::currentIndexChanged, this,
            [this] { serialPort_->setToolTip(serialPort_->currentData().toString()); });

    // action_ is the caller's variable, so a value outside 5 to 7 is corrected there too, to
    // Program.
    if (action_ < 5 || action_ > 7) action_ = 6;
    (action_ == 5 ? verify_ : action_ == 7 ? erase_ : program_)->setChecked(true);

    // The mode last: Serial, and Remote Control with "Remote & Serial", hold the action
    // at Program.
    const bool serialMode = running_.port != 0 && running_.together == 0;
    // Serial mode needs a port and a cleared together flag. Port 3 with together 0 opens as
    // Serial; port 3 with together 1 opens as Remote Control with the extra box ticked.
    if (serialMode) {
        serial_->setChecked(true);
        OnSerial();
    } else {
        remote_->setChecked(true);
        // The box must be set before OnRemoteControl, which reads it through OnRemoteSerial to
        // decide whether the actions are free.
        remoteSerial_->setChecked(running_.together > 0);
        OnRemoteControl();
    }

    remotePort_->setText(Q(keys::RemotePort.Read()));
    address_->setText(Q(keys::RemoteAddress.Read()));
    handler_->setText(Q(keys::Handler.Read()));
    for (int i = 0; i < kOptionBoxCount; ++i) options_[i]->setChecked((running_.options & kOptionBoxes[i].bit) != 0);
}

// Program is checked before the other two are disabled, so the selection cannot rest on a disabled
// button.
void GeneralPage::SetActionsFree(bool free) {
    if (!free) program_->setChecked(true);
    verify_->setEnabled(free);
    erase_->setEnabled(free);
}

// Frees the actions first and then lets OnRemoteSerial take that back if "Remote && Serial" is
// still ticked from before. It relies on remote_ being checked already.
void GeneralPage::OnRemoteControl() {
    serialPortLabel_->setEnabled(false);
    serialPort_->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{remotePortLabel_, remotePort_, addressLabel_, address_,
                                                      remoteSerial_, program_})
        w->setEnabled(true);
    SetActionsFree(true);
    OnRemoteSerial();
}

// The remote fields are only disabled; their text and the tick stay and are there again on return
// to Remote Control.
void GeneralPage::OnSerial() {
    serialPortLabel_->setEnabled(true);
    serialPort_->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{remotePortLabel_, remotePort_, addressLabel_, address_,
                                                      remoteSerial_})
        w->setEnabled(false);
    SetActionsFree(false);
}

void GeneralPage::OnRemoteSerial() {
    // Only in Remote Control mode: in Serial mode the box is disabled and Program stays.
    if (!remote_->isChecked()) return;
    SetActionsFree(!remoteSerial_->isChecked());
}

void GeneralPage::OnSave() {
    if (::ui::ShowMessage(this, kSaveAsk, QT_TRANSLATE_NOOP("MessageBox", "Save"), ::ui::Icon::Question, ::ui::Buttons::YesNo) != ::ui::Answer::Yes)
        return;
    UnsavedKeys unsaved;
    Save(unsaved);
    unsaved.Report(this);
}

// Takes effect in steps: the options are stored before the port is looked at, so an early return
// below leaves them saved. Each running value is updated even if its key could not be written, and
// the keys are collected for the caller to report.
void GeneralPage::Save(UnsavedKeys& unsaved) {
    // Starts from the bits that no box owns, then adds one bit for each ticked box.
    uint32_t word = running_.options & ~OptionBits();
    for (int i = 0; i < kOptionBoxCount; ++i)
        if (options_[i]->isChecked()) word |= kOptionBoxes[i].bit;
    if (word != running_.options) {
        unsaved.Note(keys::Interface.Write(static_cast<int32_t>(word)), keys::Interface);
        running_.options = word;
    }

    std::string text = serialPort_->currentText().toStdString();
    if (text.empty()) {
        ::ui::ShowMessage(this, kNoPort, QT_TRANSLATE_NOOP("MessageBox", "ZorvCons"), ::ui::Icon::Exclamation);
        return;
    }
    // Drops leading characters out of the set C, O and M: "COM3" becomes "3" and n becomes 3. The
    // remaining text is also what is written as the port.
    text.erase(0, text.find_first_not_of("COM"));
    int32_t n = std::atoi(text.c_str());
    if (n >= 10) return;

    if (remote_->isChecked()) {
        unsaved.Note(keys::RemotePort.Write(remotePort_->text().left(keys::kRemoteWrittenMax).toStdString()),
                     keys::RemotePort);
        unsaved.Note(keys::RemoteAddress.Write(address_->text().left(keys::kRemoteWrittenMax).toStdString()),
                     keys::RemoteAddress);
        if (remoteSerial_->isChecked()) {
            unsaved.Note(keys::Together.Write(1), keys::Together);
            running_.together = 1;
        } else {
            unsaved.Note(keys::Together.Write(0), keys::Together);
            running_.together = 0;
            // Remote Control alone uses no serial port. Number and text are both set to 0, since
            // one goes to the running settings and the other to the file.
            n = 0;
            text = "0";
        }
    }
    // An unchanged port is not written again.
    if (n != running_.port) {
        // The digits, or "0".
        unsaved.Note(ProfileFile().WriteString(keys::Port.section, keys::Port.key, text), keys::Port);
        running_.port = n;
    }
    // The action is handed to the caller only; no key is written for it here.
    action_ = verify_->isChecked() ? 5 : program_->isChecked() ? 6 : 7;
    unsaved.Note(keys::Handler.Write(handler_->text().toStdString()), keys::Handler);
}

}  // namespace settings::ui
