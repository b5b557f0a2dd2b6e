/*
 * Draws one machine state at a time from the BannerState handed to Show. The constructor stacks a
 * coloured strip (word, detail line, simulated mark) on an alarm help panel. Show keeps a copy of
 * what it is given, colours the strip from the static per-state tables, fills the labels and looks
 * the alarm up in the help catalogue. The state itself is decided by the caller; this code only
 * turns it into words, colours and visibility.
 */
#include "app/StateBanner.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AlarmHelp.h"
#include "app/FormStyle.h"

using console::MachineState;
using formstyle::Scaled;

namespace app {

namespace {
// Measured by the constructor to find the widest word. A state added to the enum must be added
// here too, or its word may outgrow the reserved width and push the detail line aside.
constexpr MachineState kStates[] = {MachineState::Starting, MachineState::Ready,   MachineState::Running,
                                    MachineState::Paused,   MachineState::CycleEnd, MachineState::TubeEnd,
                                    MachineState::Alarm,    MachineState::NoCard};

QFont BoldFont(const QFont& base, int pixels) {
    QFont f = base;
    f.setBold(true);
    // Qt needs a pixel size above zero, and the floor of 8 keeps the text legible when the scaled
    // size comes out very small.
    f.setPixelSize(std::max(8, pixels));
    return f;
}

// The alarm's line as the log shows it, without its tag.
QString AlarmText(const std::string& logLine) {
    QString text = AlarmHelp::LogKey(QString::fromStdString(logLine));
    // The tag is six characters long, so "ALM > Jam" becomes "Jam"; a text without the tag passes
    // unchanged.
    if (text.startsWith(QLatin1String("ALM > "))) text.remove(0, 6);
    return text;
}
}  // namespace

StateBanner::StateBanner(QWidget* parent) : QWidget(parent) {
    setObjectName("stateBanner");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Scaled(4));

    strip_ = new QFrame(this);
    strip_->setObjectName("stateStrip");
    // A plain child widget does not paint its own background, so without this the Window colour
    // that Show puts in the palette would not appear.
    strip_->setAutoFillBackground(true);
    strip_->setAccessibleName(tr("Machine state"));
    auto* row = new QHBoxLayout(strip_);
    row->setContentsMargins(Scaled(10), Scaled(3), Scaled(8), Scaled(3));
    row->setSpacing(Scaled(14));

    // Large enough to be read from a couple of metres; as wide as the widest word, so
    // that the line beside it does not move with the state.
    word_ = new QLabel(strip_);
    word_->setObjectName("stateWord");
    word_->setAccessibleName(tr("State"));
    word_->setFont(BoldFont(font(), Scaled(40)));
    int widest = 0;
    // The words are measured as translated and in the label's own font, so the font has to be set
    // before this loop.
    for (MachineState s : kStates) widest = std::max(widest, word_->fontMetrics().horizontalAdvance(StateWord(s)));
    word_->setMinimumWidth(widest + Scaled(4));
    row->addWidget(word_);

    detail_ = new QLabel(strip_);
    detail_->setObjectName("stateDetail");
    detail_->setAccessibleName(tr("State detail"));
    detail_->setFont(BoldFont(font(), Scaled(18)));
    detail_->setWordWrap(true);
    // Alarm texts come from log lines, so a "<" in one must appear as typed and not be taken for
    // markup.
    detail_->setTextFormat(Qt::PlainText);
    row->addWidget(detail_, 1);

    // Beside the state, never instead of it: an operator must not take it for a real machine.
    simulated_ = new QLabel(tr("SIMULATED"), strip_);
    simulated_->setObjectName("simulatedMark");
    simulated_->setAccessibleName(tr("Simulated machine"));
    simulated_->setFont(BoldFont(font(), Scaled(18)));
    simulated_->setAlignment(Qt::AlignCenter);
    simulated_->setStyleSheet(QStringLiteral("QLabel#simulatedMark { background: #ffd400; color: #000000;"
                                             " border: 2px solid #000000; padding: 2px 8px; }"));
    simulated_->hide();
    row->addWidget(simulated_, 0, Qt::AlignVCenter);
    strip_->setMinimumHeight(word_->fontMetrics().height() + Scaled(6));
    column->addWidget(strip_);

    help_ = new QFrame(this);
    help_->setObjectName("alarmHelp");
    help_->setAccessibleName(tr("Alarm help"));
    // The object name in the selector keeps the border off the labels inside, since QLabel is
    // itself a QFrame and a bare QFrame rule would match them too.
    help_->setStyleSheet(QStringLiteral("QFrame#alarmHelp { background: #fff0f0; border: 2px solid #cc1414; }"
                                        " QLabel { color: #000000; border: none; background: transparent; }"));
    auto* lines = new QVBoxLayout(help_);
    lines->setContentsMargins(Scaled(8), Scaled(3), Scaled(8), Scaled(3));
    lines->setSpacing(Scaled(1));
    // Looping over the addresses of the two members lets one body create both labels and store
    // them. Rich text is needed for the bold headings that Show writes.
    for (QLabel** l : {&cause_, &remedy_}) {
        *l = new QLabel(help_);
        (*l)->setWordWrap(true);
        (*l)->setTextFormat(Qt::RichText);
        QFont f = font();
        f.setPixelSize(std::max(8, Scaled(14)));
        (*l)->setFont(f);
        lines->addWidget(*l);
    }
    cause_->setObjectName("alarmCause");
    cause_->setAccessibleName(tr("Cause"));
    remedy_->setObjectName("alarmRemedy");
    remedy_->setAccessibleName(tr("Remedy"));
    help_->hide();
    column->addWidget(help_);

    // Draws the default state, Starting, so the banner is complete before the first call from
    // outside. It has to come last, because Show uses the strip, the labels and the help panel
    // without checking for null.
    Show(shown_);
}

QString StateBanner::StateWord(MachineState state) {
    switch (state) {
        case MachineState::Starting: return tr("STARTING");
        case MachineState::Ready: return tr("READY");
        case MachineState::Running: return tr("RUNNING");
        case MachineState::Paused: return tr("PAUSED");
        case MachineState::CycleEnd: return tr("CYCLE END");
        case MachineState::TubeEnd: return tr("TUBE END");
        case MachineState::Alarm: return tr("ALARM");
        case MachineState::NoCard: return tr("NO CARD");
    }
    // Reached only for a value outside the enumerators. With no default case, a compiler can warn
    // when a new state is left out of the switch.
    return {};
}

// Tower-lamp habits: green runs, amber waits for the operator, red is an alarm.
QColor StateBanner::Background(MachineState state) {
    switch (state) {
        case MachineState::Starting: return QColor(0x7a, 0x7a, 0x7a);
        case MachineState::Ready: return QColor(0x1d, 0x5f, 0xb4);
        case MachineState::Running: return QColor(0x1a, 0x8a, 0x32);
        case MachineState::Paused: return QColor(0xf5, 0xa3, 0x00);
        case MachineState::CycleEnd:
        case MachineState::TubeEnd: return QColor(0x0a, 0x7d, 0x8c);
        case MachineState::Alarm: return QColor(0xcc, 0x14, 0x14);
        case MachineState::NoCard: return QColor(0x3c, 0x3c, 0x3c);
    }
    // An invalid QColor, again only for a value that is not an enumerator.
    return {};
}

QColor StateBanner::Foreground(MachineState state) {
    switch (state) {
        case MachineState::Paused: return QColor(0, 0, 0);
        case MachineState::NoCard: return QColor(0xff, 0xd4, 0x00);
        // A new state gets white text unless it is given a case, so its background must be dark
        // enough for that.
        default: return QColor(0xff, 0xff, 0xff);
    }
}

QString StateBanner::DetailFor(const console::BannerState& banner) const {
    switch (banner.state) {
        case MachineState::Starting: return tr("The handler is getting ready");
        case MachineState::Ready: return tr("Press START (F5) to run");
        case MachineState::Running: return tr("The handler is running");
        case MachineState::Paused: return tr("Paused: START (F5) goes on");
        case MachineState::CycleEnd: return tr("The devices under way are finished, then the run ends");
        case MachineState::TubeEnd: return tr("The input tube is used up, then the run ends");
        case MachineState::Alarm:
            // The alarm text can be empty, for instance in an emergency for which no alarm line
            // stands; the operator is then sent to the log.
            return banner.alarm.empty() ? tr("The handler has stopped: see the log") : AlarmText(banner.alarm);
        case MachineState::NoCard: return tr("No I/O card: the handler cannot start (see the log)");
    }
    return {};
}

void StateBanner::Show(const console::BannerState& banner) {
    shown_ = banner;
    // Changing a copy of the palette keeps its other roles. The word and detail labels inherit the
    // text colour from the strip, while the simulated mark keeps the colours of its own style
    // sheet.
    QPalette pal = strip_->palette();
    pal.setColor(QPalette::Window, Background(banner.state));
    pal.setColor(QPalette::WindowText, Foreground(banner.state));
    strip_->setPalette(pal);
    word_->setText(StateWord(banner.state));
    detail_->setText(DetailFor(banner));
    simulated_->setVisible(banner.simulated);
    // Gives screen readers the whole strip as one sentence, such as "READY: Press START (F5) to
    // run (Simulated machine)". It is built from the labels, so their texts must be set first.
    QString description = word_->text() + QStringLiteral(": ") + detail_->text();
    if (banner.simulated) description += QStringLiteral(" (") + simulated_->accessibleName() + QStringLiteral(")");
    strip_->setAccessibleDescription(description);

    // Stays null outside the Alarm state, for an empty alarm text or when the catalogue has no
    // match; each of these hides the panel.
    const AlarmEntry* help = banner.state == MachineState::Alarm && !banner.alarm.empty()
                                 ? AlarmHelp::Catalogue().Find(QString::fromStdString(banner.alarm))
                                 : nullptr;
    if (help) {
        // The catalogue text is escaped because the label renders rich text. Passing both
        // arguments to one arg call fills them in a single pass, so a "%1" inside a text is not
        // replaced again.
        cause_->setText(QStringLiteral("<b>%1</b> %2").arg(tr("Cause:"), AlarmHelp::Translated(help->cause).toHtmlEscaped()));
        remedy_->setText(
            QStringLiteral("<b>%1</b> %2").arg(tr("Remedy:"), AlarmHelp::Translated(help->remedy).toHtmlEscaped()));
    }
    // Without an entry the labels keep their previous texts, which is harmless only because the
    // panel is hidden with them.
    help_->setVisible(help != nullptr);
}

}  // namespace app
