/*
 * Shows the machine's sixteen inputs as LEDs and its sixteen outputs as toggle buttons, and lets
 * the operator switch the outputs by hand. A click goes straight out through line_. The other way,
 * a timer calls Poll, which reads both ports and touches only the widgets whose bits differ from
 * the bytes seen last. Widgets are found by bit number, port * 8 + bit, so BuildControls has to
 * create one for each bit before the first poll.
 */
#include "settings/ui/CManualIoDlg.h"

#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/Messages.h"
#include "widgets/Accessible.h"
#include "widgets/CLed.h"

namespace settings::ui {
namespace {

// Output bit k's button label (bit k mod 8 of port k / 8).
// The texts are translated where they are shown.
constexpr const char* kOutputLabels[CManualIoDlg::kBits] = {
    QT_TRANSLATE_NOOP("CManualIoDlg", "INPUT"),      QT_TRANSLATE_NOOP("CManualIoDlg", "HOME"),
    QT_TRANSLATE_NOOP("CManualIoDlg", "MARKER"),     QT_TRANSLATE_NOOP("CManualIoDlg", "SLIDER"),
    QT_TRANSLATE_NOOP("CManualIoDlg", "LADE"),       QT_TRANSLATE_NOOP("CManualIoDlg", "RELEASE"),
    QT_TRANSLATE_NOOP("CManualIoDlg", "GRIPPER"),    QT_TRANSLATE_NOOP("CManualIoDlg", "VFON"),
    QT_TRANSLATE_NOOP("CManualIoDlg", "LAMP 1"),     QT_TRANSLATE_NOOP("CManualIoDlg", "LAMP 2"),
    QT_TRANSLATE_NOOP("CManualIoDlg", "VIBRATOR"),   QT_TRANSLATE_NOOP("CManualIoDlg", "R-TRANSFER"),
    QT_TRANSLATE_NOOP("CManualIoDlg", "L-TRANSFER"), QT_TRANSLATE_NOOP("CManualIoDlg", "SBLOWER"),
    QT_TRANSLATE_NOOP("CManualIoDlg", "BUZZER"),     QT_TRANSLATE_NOOP("CManualIoDlg", "PGM RESET")};

// The END button's own picture: a stop sign beside the word.
QPixmap DrawEndPicture() {
    QPixmap pm(72, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF octagon;
    // k is r times the tangent of 22.5 degrees, which makes the eight sides equal: with r = 11 it
    // is about 4.6, so the top edge runs from x = 9.4 to 18.6. The centre 14 is half the picture's
    // height of 28.
    const double c = 14, r = 11, k = 0.4142 * r;
    octagon << QPointF(c - k, c - r) << QPointF(c + k, c - r) << QPointF(c + r, c - k) << QPointF(c + r, c + k)
            << QPointF(c + k, c + r) << QPointF(c - k, c + r) << QPointF(c - r, c + k) << QPointF(c - r, c - k);
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.setBrush(QColor(200, 30, 30));
    p.drawPolygon(octagon);
    p.setPen(QPen(Qt::white, 2.5));
    p.drawLine(QPointF(c - 5, c), QPointF(c + 5, c));
    QFont f("DejaVu Sans", 11, QFont::Bold);
    p.setFont(f);
    p.setPen(QColor(40, 40, 40));
    // The word starts at x = 30, clear of the sign, which ends at 25. It is painted into the
    // picture, so its language is fixed when the picture is drawn.
    p.drawText(QRect(30, 0, 42, 28), Qt::AlignVCenter | Qt::AlignLeft, CManualIoDlg::tr("END"));
    return pm;
}

// A toggle's mark, beside its word: an empty box while released, a box with a check while
// pressed, so that the state reads without comparing shades of grey.
QIcon ToggleMarks() {
    auto mark = [](bool on) {
        QPixmap pm(CManualIoDlg::kMarkSize, CManualIoDlg::kMarkSize);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset leaves room for the pen, half of whose width falls outside the box; without it
        // the border would be cut off at the pixmap's edge.
        const QRectF box(1.5, 1.5, pm.width() - 3, pm.height() - 3);
        p.setPen(QPen(on ? Qt::white : QColor(90, 90, 90), 1.5));
        p.setBrush(on ? CManualIoDlg::kPressedColour.darker(140) : QColor(Qt::white));
        p.drawRoundedRect(box, 2, 2);
        if (on) {
            p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The check's points are fractions of the box, so it scales with kMarkSize.
            const double s = box.width();
            p.drawPolyline(QPolygonF() << box.topLeft() + QPointF(0.2 * s, 0.52 * s)
                                       << box.topLeft() + QPointF(0.42 * s, 0.74 * s)
                                       << box.topLeft() + QPointF(0.8 * s, 0.26 * s));
        }
        return pm;
    };
    // The button picks the Off or On picture from its checked state, so the icon needs no change
    // when the toggle moves.
    QIcon icon;
    icon.addPixmap(mark(false), QIcon::Normal, QIcon::Off);
    icon.addPixmap(mark(true), QIcon::Normal, QIcon::On);
    return icon;
}

// A pressed toggle in the green of a lit LED, with white text; a released one as usual
// (a palette of its own for these two colours only, the rest inherited).
void ShowToggleState(QPushButton* b, bool pressed) {
    // A new palette sets no colours of its own. Handing it over on release therefore drops the
    // green and the white, and the inherited colours return.
    QPalette pal;
    if (pressed) {
        pal.setColor(QPalette::Button, CManualIoDlg::kPressedColour);
        pal.setColor(QPalette::ButtonText, Qt::white);
    }
    b->setPalette(pal);
}

}  // namespace

intptr_t CManualIoDlg::PollTarget::OnMessage(const platform::Message& m) {
    if (m.id == msg::WM_TIMER && m.wParam == kPollTimer) dlg_.Poll();
    return 0;
}

CManualIoDlg::CManualIoDlg(ManualIoLine& line, QWidget* parent)
    : QDialog(parent), line_(line), pollTarget_(*this) {
    setWindowTitle(tr("MANUAL"));
    // The widgets must exist before a timer starts, because Poll uses the entries of inputs_ and
    // outputs_ without testing for null.
    BuildControls();

    queue_ = platform::UiQueue::Current();
    if (queue_) {
        queue_->SetTimer(&pollTarget_, kPollTimer, kPollMs);
    } else {
        // Without a message queue a plain Qt timer polls at the same interval. The dialog is its
        // parent, so the destructor has nothing to stop.
        fallbackTimer_ = new QTimer(this);
        connect(fallbackTimer_, &QTimer::timeout, this, [this] { Poll(); });
        fallbackTimer_->start(static_cast<int>(kPollMs));
    }
}

// The queue was given the address of pollTarget_, a member that dies with the dialog. The timer is
// killed and the target withdrawn first, on the same queue that the constructor used.
CManualIoDlg::~CManualIoDlg() {
    if (queue_) {
        queue_->KillTimer(&pollTarget_, kPollTimer);
        queue_->Forget(&pollTarget_);
    }
}

QPushButton* CManualIoDlg::MakeOutput(int bit) {
    auto* b = new QPushButton(tr(kOutputLabels[bit]), this);
    b->setObjectName(QStringLiteral("output%1").arg(bit));
    b->setCheckable(true);
    // Enter belongs to the dialog (it moves the focus), never to a toggle button.
    b->setAutoDefault(false);
    b->setIcon(ToggleMarks());
    b->setIconSize(QSize(kMarkSize, kMarkSize));
    // One word sets the minimum width for all toggles, whatever their own label, so the columns
    // look even. The mark's width and a small gap are added, as the icon takes its place beside
    // the text.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(tr("R-TRANSFER")) + 24 + kMarkSize + 4);
    // The write hangs on clicked because setChecked does not emit it. Tied to toggled, each change
    // that Poll shows would be sent out again as a command.
    connect(b, &QPushButton::clicked, this, [this, bit](bool pressed) { line_.SetOutput(bit, pressed); });
    // Pressed by the operator or shown from the card, the look follows the state.
    connect(b, &QPushButton::toggled, b, [b](bool pressed) { ShowToggleState(b, pressed); });
    outputs_[bit] = b;
    return b;
}

// Each input bit may be made once only: inputs_ keeps the last LED for a bit, and an earlier one
// would never be updated again.
CLed* CManualIoDlg::MakeInput(int bit) {
    auto* led = new CLed(this);
    led->setObjectName(QStringLiteral("input%1").arg(bit));
    led->setFixedSize(CLed::kSize, CLed::kSize);
    led->SetLed(CLed::LED_GREEN, CLed::LED_OFF, CLed::LED_SQUARE);
    inputs_[bit] = led;
    return led;
}

// Places each of the sixteen output and sixteen input bits exactly once across the frames. When a
// row moves to another frame, its bit has to move with it, or Poll meets an empty entry.
void CManualIoDlg::BuildControls() {
    // A frame of labelled LEDs, one row each.
    auto ledFrame = [this](const char* title, std::initializer_list<std::pair<const char*, int>> rows) {
        // The title and labels arrive as variables, which the translation tools can't collect;
        // that is why the callers mark the literals with QT_TR_NOOP.
        auto* box = new QGroupBox(tr(title), this);
        auto* grid = new QGridLayout(box);
        int r = 0;
        for (const auto& [label, bit] : rows) {
            CLed* led = MakeInput(bit);
            auto* text = new QLabel(tr(label), box);
            grid->addWidget(led, r, 0);
            grid->addWidget(text, r, 1);
            ::ui::NameAfter(led, text);
            ++r;
        }
        grid->setColumnStretch(1, 1);
        return box;
    };

    // Cylinder Control: the cylinder and blower outputs, with the three cylinder position
    // inputs beside their buttons.
    auto* cylinders = new QGroupBox(tr("Cylinder Control"), this);
    auto* cylGrid = new QGridLayout(cylinders);
    // Each pair is an output bit and the input bit shown beside it, -1 for none: {11, 6} puts
    // input 6 next to R-TRANSFER.
    const std::pair<int, int> cylinderRows[] = {{0, 5}, {1, -1}, {2, -1}, {3, -1},  {4, -1},  {5, -1},
                                                {6, -1}, {7, -1}, {11, 6}, {12, 7}, {13, -1}, {15, -1}};
    int r = 0;
    for (const auto& [bit, led] : cylinderRows) {
        cylGrid->addWidget(MakeOutput(bit), r, 0);
        if (led >= 0) {
            // The cylinder's position sensor, named after the button it sits beside.
            CLed* sensor = MakeInput(led);
            ::ui::NameAs(sensor, QCoreApplication::translate("CManualIoDlg", "%1 sensor")
                                     .arg(tr(kOutputLabels[bit])));
            cylGrid->addWidget(sensor, r, 1);
        }
        ++r;
    }
    cylGrid->setColumnMinimumWidth(1, CLed::kSize);

    auto* lamps = new QGroupBox(tr("Tower Lamp"), this);
    auto* lampGrid = new QGridLayout(lamps);
    const int lampBits[] = {8, 9, 10, 14};
    // Fills two rows of two: bit 10, at i = 2, lands in row 1, column 0.
    for (int i = 0; i < 4; ++i) lampGrid->addWidget(MakeOutput(lampBits[i]), i / 2, i % 2);

    QGroupBox* sw = ledFrame(QT_TR_NOOP("SW Input"), {{QT_TR_NOOP("RUN"), 12}, {QT_TR_NOOP("EMER."), 13}, {QT_TR_NOOP("INPUT/HOME"), 14}});
    QGroupBox* fiver = ledFrame(QT_TR_NOOP("Fiver Sensor"),
                                 {{QT_TR_NOOP("QUEUE"), 0}, {QT_TR_NOOP("INGRESS"), 1}, {QT_TR_NOOP("LADE"), 2}, {QT_TR_NOOP("EGRESS"), 3}});
    // The reserve inputs need their LEDs too, since Poll may address any of the sixteen bits.
    QGroupBox* tube = ledFrame(QT_TR_NOOP("Tube Sensor"), {{QT_TR_NOOP("PASS"), 8},
                                                           {QT_TR_NOOP("FAIL"), 9},
                                                           {QT_TR_NOOP("RESERVE"), 4},
                                                           {QT_TR_NOOP("RESERVE"), 10},
                                                           {QT_TR_NOOP("RESERVE"), 11},
                                                           {QT_TR_NOOP("RESERVE"), 15}});

    endPicture_ = DrawEndPicture();
    end_ = new QPushButton(this);
    end_->setObjectName(QStringLiteral("end"));
    // The button has no text, only a picture of it, so a screen reader needs the name given here.
    end_->setAccessibleName(tr("END"));
    end_->setToolTip(tr("END"));
    end_->setIcon(QIcon(endPicture_));
    end_->setIconSize(endPicture_.size());
    end_->setAutoDefault(false);
    connect(end_, &QPushButton::clicked, this, &QDialog::accept);

    auto* right = new QVBoxLayout;
    right->addWidget(sw);
    right->addWidget(fiver);
    right->addWidget(tube);
    right->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(cylinders);
    left->addWidget(lamps);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(end_);
    auto* top = new QVBoxLayout(this);
    top->addLayout(columns);
    top->addLayout(bottom);
    // Holds the dialog at the size its contents ask for; the operator can't resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);
}

void CManualIoDlg::Poll() {
    for (int port = 0; port < 2; ++port) {
        const uint8_t in = line_.GetInputByte(port);
        // The exclusive or leaves a 1 for each bit that differs: 0x05 after 0x01 gives 0x04, so
        // only bit 2 is redrawn. On port 1 that is inputs_[10].
        if (const uint8_t changed = in ^ lastInput_[port]) {
            for (int b = 0; b < 8; ++b) {
                if (!(changed & (1u << b))) continue;
                const bool on = in & (1u << b);
                inputs_[port * 8 + b]->SetLed(CLed::LED_GREEN, on ? CLed::LED_ON : CLed::LED_OFF, CLed::LED_SQUARE);
            }
            lastInput_[port] = in;
        }
        const uint8_t out = line_.GetOutputByte(port);
        if (const uint8_t changed = out ^ lastOutput_[port]) {
            // setChecked, not a click: showing the card's state writes nothing back.
            for (int b = 0; b < 8; ++b)
                if (changed & (1u << b)) outputs_[port * 8 + b]->setChecked(out & (1u << b));
            // Remembered only after the buttons are set, so an unchanged port costs one comparison
            // at the next poll.
            lastOutput_[port] = out;
        }
    }
}

// Enter reaches the dialog because buttons with autoDefault off ignore it. It closes the dialog
// only when END has the focus and otherwise moves on to the next control, so it never switches an
// output. Other keys keep QDialog's handling, such as Escape to close.
void CManualIoDlg::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (focusWidget() == end_) accept();
        else focusNextChild();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace settings::ui
