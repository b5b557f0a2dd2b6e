// The console form's controls, their layout and their keys. Everything is placed by
// layouts, so the form follows the system font; only the pictures keep their pixel sizes.
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/CZorvView.h"
#include "app/ConsoleKeys.h"
#include "app/FormStyle.h"
#include "widgets/Accessible.h"
#include "app/StateBanner.h"
#include "widgets/CColorStatic.h"
#include "widgets/CLed.h"
#include "widgets/CProgressBar.h"

using namespace console;
using formstyle::Scaled;

namespace {
// The console's captions, marked with QT_TR_NOOP where they are written.
QString Shown(const char* text) { return QCoreApplication::translate("CZorvView", text); }

QLabel* Caption(const char* text, QWidget* parent, Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter) {
    auto* l = new QLabel(Shown(text), parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(align);
    return l;
}

// A tube bar in a sunken frame, so that an inactive (button-face) bar still shows its place.
QFrame* Framed(QWidget* inner, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* lay = new QVBoxLayout(frame);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->addWidget(inner);
    return frame;
}
}  // namespace

CColorStatic* CZorvView::AddField(ControlId id, const char* name) {
    auto* f = new CColorStatic(this);
    f->setObjectName(name);
    f->setProperty("controlId", static_cast<uint>(id));
    f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    f->setMargin(Scaled(3));
    f->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fields_[id] = f;
    return f;
}

QPushButton* CZorvView::AddButton(ControlId id, const char* text, bool checkable) {
    // The object name comes from the English text in every language (readers and the
    // unattended run find the buttons by it).
    const QString shown = Shown(text);
    auto* b = new QPushButton(shown, this);
    b->setObjectName(QString(text).remove('&').remove(' ').remove('/').toLower());
    b->setProperty("controlId", static_cast<uint>(id));
    b->setCheckable(checkable);
    ui::NameAs(b, shown);
    b->setToolTip(ui::PlainText(shown));
    // Room for a picture from the start, so nothing moves when the pictures arrive.
    b->setMinimumSize(104 + Scaled(14), 60 + Scaled(10));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    buttons_[id] = b;
    connect(b, &QPushButton::clicked, this, [this, id] { Press(id); });
    return b;
}

void CZorvView::BuildForm() {
    // Two columns: the state banner heads the project fields, counts, progress and log;
    // the lamps and the buttons stand beside them. The banner takes its room from the log.
    auto* columns = new QHBoxLayout(this);
    const int gap = Scaled(8);
    columns->setContentsMargins(gap, gap / 2, gap, gap);
    columns->setSpacing(gap);

    auto* left = new QVBoxLayout();
    left->setSpacing(gap);
    banner_ = new app::StateBanner(this);
    left->addWidget(banner_);
    left->addWidget(BuildInfoBand());
    left->addWidget(BuildCountBand());

    progress_ = new CProgressBar(this, Qt::Horizontal);
    progress_->setObjectName("progress");
    progress_->setMinimumHeight(Scaled(22));
    left->addWidget(Framed(progress_, this));

    logBox_ = new QTextEdit(this);
    logBox_->setObjectName("log");
    logBox_->setMinimumSize(Scaled(420), Scaled(150));
    ui::NameAs(logBox_, QCoreApplication::translate("CZorvView", "Log"));
    left->addWidget(logBox_, 1);
    // The alarm help takes its room from the log just after the alarm's line: a log shown
    // to its end stays at its end, so that line stays in view.
    QScrollBar* bar = logBox_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { logAtEnd_ = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (logAtEnd_) bar->setValue(maximum);
    });
    columns->addLayout(left, 1);

    auto* right = new QVBoxLayout();
    right->setSpacing(gap);
    right->addWidget(BuildIndicators());
    right->addWidget(BuildButtonPanel(), 1);
    columns->addLayout(right);

    // The template's fonts until the console's own are made at window creation.
    largeFont_ = formstyle::LargeFont();
    tahomaFont_ = formstyle::TahomaFont();
    ApplyFonts();
    InstallKeys();
}

void CZorvView::InstallKeys() {
    for (const app::ButtonKey& k : app::ConsoleKeys::Buttons()) {
        QAbstractButton* b = Button(k.button);
        // Also while the Help or the machine window is in front; never past a modal dialog.
        auto* key = new QShortcut(k.key, this, nullptr, nullptr, Qt::ApplicationShortcut);
        key->setObjectName(QStringLiteral("key-") + b->objectName());
        key->setAutoRepeat(false);  // a key held down is one press, as a button held down
        connect(key, &QShortcut::activated, b, [b] {
            if (b->isEnabled() && b->isVisible()) b->click();
        });
        b->setToolTip(app::ConsoleKeys::Tip(b->toolTip(), k.key));
    }
    QAbstractButton* exit = Button(IDC_EXIT);
    exit->setToolTip(app::ConsoleKeys::Tip(exit->toolTip(), QKeySequence(Qt::ALT | Qt::Key_X)));
}

QWidget* CZorvView::BuildInfoBand() {
    auto* band = new QWidget(this);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Scaled(12));

    auto* info = new QGridLayout();
    info->setHorizontalSpacing(Scaled(6));
    info->setVerticalSpacing(Scaled(4));
    struct Line {
        const char* caption;
        ControlId id;
        const char* name;
        int row, col;
    };
    const Line lines[] = {
        {QT_TR_NOOP("Project :"), IDC_PROJECT, "project", 0, 0},      {QT_TR_NOOP("Device :"), IDC_DEVICE, "device", 1, 0},
        {QT_TR_NOOP("Checksum :"), IDC_CHECKSUM, "checksum", 2, 0},   {QT_TR_NOOP("T/L :"), IDC_TUBE_LENGTH, "tubeLength", 0, 2},
        {QT_TR_NOOP("Target :"), IDC_TARGET, "target", 1, 2},         {QT_TR_NOOP("Work time :"), IDC_WORK_TIME, "workTime", 2, 2},
    };
    for (const Line& l : lines) {
        QLabel* caption = Caption(l.caption, band);
        info->addWidget(caption, l.row, l.col);
        CColorStatic* f = AddField(l.id, l.name);
        caption->setBuddy(f);  // readers find each field by its caption (the label relation)
        if (l.col == 2) f->setAlignment(Qt::AlignCenter);
        info->addWidget(f, l.row, l.col + 1);
    }
    info->setColumnStretch(1, 1);
    row->addLayout(info, 1);

    return band;
}

// Link LEDs and the tower lamps, stacked as on the machine: lamp 2 above lamp 1.
QWidget* CZorvView::BuildIndicators() {
    auto* box = new QFrame(this);
    box->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* lamps = new QGridLayout(box);
    lamps->setContentsMargins(Scaled(8), Scaled(6), Scaled(8), Scaled(6));
    lamps->setHorizontalSpacing(Scaled(6));
    lamps->setVerticalSpacing(Scaled(6));
    linkLed_ = new CLed(box);
    linkLed_->setObjectName("linkLed");
    activityLed_ = new CLed(box);
    activityLed_->setObjectName("activityLed");
    for (CLed* led : {linkLed_, activityLed_}) led->setFixedSize(28, 28);
    QLabel* linkCaption = Caption(QT_TR_NOOP("PG link"), box, Qt::AlignLeft | Qt::AlignVCenter);
    QLabel* activityCaption = Caption(QT_TR_NOOP("Serial"), box, Qt::AlignLeft | Qt::AlignVCenter);
    ui::NameAfter(linkLed_, linkCaption);
    ui::NameAfter(activityLed_, activityCaption);
    lamps->addWidget(linkLed_, 0, 0);
    lamps->addWidget(linkCaption, 0, 1);
    lamps->addWidget(activityLed_, 1, 0);
    lamps->addWidget(activityCaption, 1, 1);
    CColorStatic* lamp2 = AddField(IDC_LAMP2, "lamp2");
    CColorStatic* lamp1 = AddField(IDC_LAMP1, "lamp1");
    lamp2->setText(tr("LAMP 2"));
    lamp1->setText(tr("LAMP 1"));
    for (CColorStatic* lamp : {lamp2, lamp1}) {
        lamp->setParent(box);
        lamp->setAlignment(Qt::AlignCenter);
        lamp->setMinimumSize(Scaled(80), Scaled(30));
        QFont f = lamp->font();
        f.setBold(true);
        lamp->setFont(f);
    }
    lamps->addWidget(lamp2, 0, 2);
    lamps->addWidget(lamp1, 1, 2);
    lamps->setColumnStretch(1, 1);
    return box;
}

QWidget* CZorvView::BuildCountBand() {
    auto* band = new QWidget(this);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Scaled(8));

    for (auto [caption, id, name] : {std::tuple{QT_TR_NOOP("Success :"), IDC_SUCCESS, "success"},
                                     std::tuple{QT_TR_NOOP("Failure :"), IDC_FAILURE, "failure"}}) {
        auto* box = new QGroupBox(Shown(caption), band);
        QFont f = box->font();
        f.setBold(true);
        box->setFont(f);
        auto* lay = new QVBoxLayout(box);
        lay->setContentsMargins(Scaled(4), Scaled(2), Scaled(4), Scaled(4));
        CColorStatic* count = AddField(id, name);
        count->setParent(box);
        count->setFrameStyle(QFrame::NoFrame);
        count->setAlignment(Qt::AlignCenter);
        count->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        lay->addWidget(count);
        row->addWidget(box, 1);
    }

    socket_ = new QLabel(band);
    socket_->setObjectName("socket");
    socket_->setAlignment(Qt::AlignCenter);
    socket_->setMinimumSize(112 + Scaled(8), 124);
    ui::NameAs(socket_, QCoreApplication::translate("CZorvView", "Socket"));
    row->addWidget(socket_);

    auto* tubes = new QGridLayout();
    tubes->setHorizontalSpacing(Scaled(6));
    tubes->setVerticalSpacing(Scaled(2));
    passTube_ = new CProgressBar(band, Qt::Vertical);
    passTube_->setObjectName("passTube");
    failTube_ = new CProgressBar(band, Qt::Vertical);
    failTube_->setObjectName("failTube");
    int col = 0;
    ui::NameAs(passTube_, QCoreApplication::translate("CZorvView", "PASS tube"));
    ui::NameAs(failTube_, QCoreApplication::translate("CZorvView", "FAIL tube"));
    for (auto [bar, caption] : {std::pair{passTube_, QT_TR_NOOP("PASS")}, std::pair{failTube_, QT_TR_NOOP("FAIL")}}) {
        QFont f = bar->font();
        f.setBold(true);
        f.setPixelSize(Scaled(15));  // the tube count, read from a step away
        bar->setFont(f);
        bar->setMinimumSize(Scaled(36), Scaled(110));
        tubes->addWidget(Framed(bar, band), 0, col);
        tubes->addWidget(Caption(caption, band, Qt::AlignCenter), 1, col);
        ++col;
    }
    row->addLayout(tubes);
    return band;
}

QWidget* CZorvView::BuildButtonPanel() {
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(Scaled(6));

    QPushButton* start = AddButton(IDC_START, QT_TR_NOOP("Start"), false);
    start->setEnabled(false);  // until the line controller is ready
    QPushButton* prj = AddButton(IDC_PRJ, QT_TR_NOOP("PRJ"), false);
    prj->setEnabled(false);
    grid->addWidget(start, 0, 0, 1, 2);
    grid->addWidget(AddButton(IDC_CYCLE_END, QT_TR_NOOP("Cycle End"), true), 1, 0);
    grid->addWidget(AddButton(IDC_TUBE_END, QT_TR_NOOP("Tube End"), true), 1, 1);
    grid->addWidget(AddButton(IDC_INPUT_HOME, QT_TR_NOOP("Input / Home"), false), 2, 0);
    grid->addWidget(prj, 2, 1);
    grid->addWidget(AddButton(IDC_EMERGENCY, QT_TR_NOOP("Emergency"), true), 3, 0, 1, 2);
    // The logo fills the room between the machine's buttons and Exit.
    logo_ = new QLabel(panel);
    logo_->setObjectName("logo");
    logo_->setPixmap(formstyle::Fitted(formstyle::LoadPicture(PIC_LOGO)));
    logo_->setAlignment(Qt::AlignCenter);
    grid->addWidget(logo_, 4, 0, 1, 2);
    grid->setRowStretch(4, 1);
    grid->addWidget(AddButton(IDC_EXIT, QT_TR_NOOP("E&xit"), false), 5, 0, 1, 2);
    return panel;
}

// Exit asks the operator here; every other press is the console's command.
void CZorvView::Press(ControlId id) {
    if (id == IDC_EXIT) OnExit();
    else logic_->OnCommand(id);
}
