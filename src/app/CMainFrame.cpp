#include "app/CMainFrame.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

#include "app/AboutDialog.h"
#include "app/CZorvView.h"
#include "app/ConsoleKeys.h"
#include "app/ConsoleTexts.h"
#include "app/HelpWindow.h"
#include "app/FormStyle.h"
#include "app/console/ConsoleIds.h"
#include "app/console/ConsoleLogic.h"
#include "common/Messages.h"
#include "widgets/ScreenFit.h"

using namespace console;

namespace {

// A label that ends its text in "..." when it has too little room.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = contentsRect().adjusted(4, 0, -4, 0);
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

}  // namespace

CMainFrame::CMainFrame() {
    setObjectName("CMainFrame");
    setWindowTitle(app::ConsoleTexts::Shown(kTitle));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);  // no maximise box, no close box
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        screenWidth_ = s->geometry().width();
        screenHeight_ = s->geometry().height();
        // The form is built after the frame, at the size that fits this screen.
        formstyle::SetFitFactor(formstyle::FitFactorFor(s->availableGeometry().size()));
    }
    BuildMenu();
    BuildToolBar();
    BuildStatusBar();
    move(0, 0);
    resize(std::min(screenWidth_, 1024), 740);
    // The idle update, as a frame does it between messages.
    if (auto* d = QAbstractEventDispatcher::instance())
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] { UpdateCommandUi(); });
}

CMainFrame::~CMainFrame() {
    // Also a console whose window creation did not finish (it is no central widget yet).
    CZorvView* view = dynamic_cast<CZorvView*>(centralWidget());
    for (QObject* child : children())
        if (!view) view = dynamic_cast<CZorvView*>(child);
    if (view) {
        view->OnDestroyWindow();
        delete view;
    }
    logic_ = nullptr;
}

QAction* CMainFrame::AddMenuEntry(QMenu* menu, const QString& text, uint32_t id) {
    QAction* a = menu->addAction(text);
    a->setData(id);
    a->setEnabled(false);  // both command groups are clear at creation
    connect(a, &QAction::triggered, this, [this, id] { Command(id); });
    menuActions_[id] = a;
    return a;
}

void CMainFrame::BuildMenu() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(tr("&File"));
    file->setObjectName("fileMenu");
    AddMenuEntry(file, tr("Load &Project..."), ID_LOAD_PROJECT);
    AddMenuEntry(file, tr("Work &report..."), ID_WORK_REPORT);

    QMenu* handler = bar->addMenu(tr("H&andler"));
    // Found by name by the windows that add entries: the texts differ by language.
    handler->setObjectName("handlerMenu");
    AddMenuEntry(handler, tr("General &options...\tAlt+S"), ID_GENERAL_OPTIONS);
    AddMenuEntry(handler, tr("&Setup...\tAlt+L"), ID_SETUP);
    handler->addSeparator();
    AddMenuEntry(handler, tr("&Manual && I/O...\tAlt+T"), ID_MANUAL_IO);
    handler->addSeparator();
    QMenu* reset = handler->addMenu(tr("Reset"));
    AddMenuEntry(reset, tr("&Programmer"), ID_RESET_PROGRAMMER);
    AddMenuEntry(reset, tr("&Handler"), ID_RESET_HANDLER);

    QMenu* view = bar->addMenu(tr("&View"));
    view->setObjectName("viewMenu");
    AddMenuEntry(view, tr("&Show PG4UW"), ID_SHOW_PG);
    AddMenuEntry(view, tr("&Hide PG4UW"), ID_HIDE_PG);
    view->addSeparator();
    QMenu* pg = view->addMenu(tr("PG4UW"));
    AddMenuEntry(pg, tr("&Connect PG4UW"), ID_CONNECT_PG);
    AddMenuEntry(pg, tr("&Disconnect PG4UW"), ID_DISCONNECT_PG);

    QAction* about = bar->addAction(tr("&About"));
    about->setData(ID_APP_ABOUT);
    connect(about, &QAction::triggered, this, [this] { Command(ID_APP_ABOUT); });
    menuActions_[ID_APP_ABOUT] = about;
    // Beside About: the alarms with their cause and remedy, and the keys.
    QAction* help = bar->addAction(app::ConsoleKeys::Translated(QT_TRANSLATE_NOOP("ConsoleKeys", "&Help")));
    help->setObjectName("helpAction");
    help->setShortcut(app::ConsoleKeys::HelpKey());
    help->setShortcutContext(Qt::ApplicationShortcut);
    help->setAutoRepeat(false);
    connect(help, &QAction::triggered, this, [this] { ShowHelp(); });

    for (QMenu* m : {file, handler, reset, view, pg})
        connect(m, &QMenu::aboutToShow, this, [this, m] { OnMenuOpening(m); });
}

void CMainFrame::BuildToolBar() {
    toolBar_ = addToolBar(tr("Standard"));
    toolBar_->setObjectName("toolBar");
    toolBar_->setMovable(true);  // the gripper
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(32, 32));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);

    const QPalette pal = palette();
    const QPixmap normal = formstyle::LoadPicture(PIC_TOOLBAR_NORMAL, &pal);
    const QPixmap hot = formstyle::LoadPicture(PIC_TOOLBAR_HOT, &pal);
    const QPixmap disabled = formstyle::LoadPicture(PIC_TOOLBAR_DISABLED, &pal);
    // Picture index in the strips: load project, setup, work report, manual I/O,
    // general options, about.
    struct Button {
        uint32_t id;
        int picture;
        const char* tip;
        const char* accel;
    };
    const Button buttons[] = {
        {ID_LOAD_PROJECT, 0, QT_TR_NOOP("Load project"), nullptr}, {ID_SETUP, 1, QT_TR_NOOP("Tube length and target setup"), "Alt+L"},
        {ID_WORK_REPORT, 2, QT_TR_NOOP("Work report"), nullptr},   {0, -1, nullptr, nullptr},
        {ID_MANUAL_IO, 3, QT_TR_NOOP("Manual I/O"), "Alt+T"},      {ID_GENERAL_OPTIONS, 4, QT_TR_NOOP("General options"), "Alt+S"},
        {0, -1, nullptr, nullptr},                     {ID_APP_ABOUT, 5, QT_TR_NOOP("About"), nullptr},
    };
    for (const Button& b : buttons) {
        if (b.picture < 0) {
            toolBar_->addSeparator();
            continue;
        }
        QIcon icon;
        const QRect cell(b.picture * 32, 0, 32, 32);
        icon.addPixmap(normal.copy(cell), QIcon::Normal);
        icon.addPixmap(hot.copy(cell), QIcon::Active);
        icon.addPixmap(disabled.copy(cell), QIcon::Disabled);
        QAction* a = toolBar_->addAction(icon, tr(b.tip));
        a->setToolTip(tr(b.tip));
        a->setData(b.id);
        // The accelerators share the tool bar's enabling rules.
        if (b.accel) a->setShortcut(QKeySequence(b.accel));
        const uint32_t id = b.id;
        connect(a, &QAction::triggered, this, [this, id] { Command(id); });
        toolActions_[id] = a;
    }
}

void CMainFrame::BuildStatusBar() {
    QStatusBar* s = statusBar();
    s->showMessage(idleText_);
    notice_ = new QLabel(s);
    notice_->setObjectName("statusNotice");
    notice_->setStyleSheet("QLabel { background: #ffd400; color: #000000; font-weight: bold; padding: 0 8px; }");
    notice_->hide();
    // The production figures take the message pane's room while a run goes (elided when
    // the notices leave too little; the whole text is the tool tip).
    figures_ = new ElidedLabel(s);
    figures_->setObjectName("statusFigures");
    figures_->hide();
    s->addWidget(figures_, 1);
    warnings_ = new QLabel(s);
    warnings_->setObjectName("statusWarnings");
    warnings_->setStyleSheet("QLabel { background: #ff8c1a; color: #000000; font-weight: bold; padding: 0 8px; }");
    warnings_->hide();
    s->addPermanentWidget(warnings_);
    s->addPermanentWidget(notice_);
    for (const char* ind : {"CAP", "NUM", "SCRL"}) {
        auto* l = new QLabel(ind, s);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance("SCRL") + 10);
        l->setEnabled(false);  // the lock keys' states are not known here
        s->addPermanentWidget(l);
    }
}

void CMainFrame::SetStatusFigures(const QString& figures) {
    if (figures_->text() == figures) return;
    figures_->setText(figures);
    figures_->setToolTip(figures);
    // A temporary message would hide the figures: the idle text shows when there are none.
    if (figures.isEmpty()) statusBar()->showMessage(idleText_);
    else statusBar()->clearMessage();
    figures_->setVisible(!figures.isEmpty());
}

void CMainFrame::SetStatusIdleText(const QString& text) {
    if (idleText_ == text) return;
    idleText_ = text;
    if (figures_->text().isEmpty()) statusBar()->showMessage(idleText_);
}

void CMainFrame::SetStatusWarnings(const QString& warnings) {
    if (warnings_->text() != warnings) warnings_->setText(warnings);
    warnings_->setVisible(!warnings.isEmpty());
}

void CMainFrame::SetStatusNotice(const QString& notice) {
    notice_->setText(notice);
    notice_->setVisible(!notice.isEmpty());
}

void CMainFrame::OnMenuOpening(QMenu* menu) {
    if (!logic_) return;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || a->menu()) continue;
        a->setEnabled(logic_->IsCommandEnabled(a->data().toUInt(), ConsoleLogic::CommandSource::Menu));
    }
}

void CMainFrame::UpdateCommandUi() {
    if (!logic_) return;
    for (auto& [id, a] : toolActions_) {
        const bool on = logic_->IsCommandEnabled(id, ConsoleLogic::CommandSource::Toolbar);
        if (a->isEnabled() != on) a->setEnabled(on);
    }
}

QAction* CMainFrame::MenuAction(uint32_t id) const {
    auto it = menuActions_.find(id);
    return it == menuActions_.end() ? nullptr : it->second;
}

QAction* CMainFrame::ToolAction(uint32_t id) const {
    auto it = toolActions_.find(id);
    return it == toolActions_.end() ? nullptr : it->second;
}

void CMainFrame::Command(uint32_t id) {
    if (id == ID_APP_ABOUT) {
        ShowAbout();
        return;
    }
    if (logic_) logic_->OnCommand(id);
}

void CMainFrame::ShowAbout() {
    AboutDialog dlg(this);
    dlg.exec();
}

void CMainFrame::ShowHelp() {
    if (!help_) help_ = new app::HelpWindow(this);
    help_->ShowFor(logic_ ? logic_->Banner().alarm : std::string());
}

void CMainFrame::FitToForm() {
    QSize fit = sizeHint().expandedTo(QSize(std::min(screenWidth_, 1024), 740));
    if (QScreen* s = screen()) {
        // The window manager's frame comes on top of the client size.
        const QRect available = s->availableGeometry();
        fit = fit.boundedTo(available.size() - ui::WindowDecoration(this));
        if (!available.contains(frameGeometry().topLeft())) move(available.topLeft());
    }
    setFixedSize(fit.expandedTo(minimumSizeHint()));
    // Once the window manager has framed and placed the window, pull its title bar back
    // onto the screen if the placement left it outside.
    QTimer::singleShot(300, this, [this] {
        if (QScreen* s = screen()) {
            const QRect available = s->availableGeometry();
            const QRect outer = frameGeometry();
            if (!available.contains(outer.topLeft()))
                move(std::max(outer.left(), available.left()), std::max(outer.top(), available.top()));
        }
    });
}

void CMainFrame::ComeToFront() {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

intptr_t CMainFrame::OnMessage(const platform::Message& m) {
    if (m.id == kComeToFront) ComeToFront();
    if (m.id == msg::WM_APP_EXIT) EndApproved();
    return 0;
}

void CMainFrame::EndApproved() {
    exitApproved_ = true;
    close();
    QCoreApplication::exit(0);
}

bool CMainFrame::event(QEvent* e) {
    // A menu entry without a prompt clears the message pane; the idle text comes back, so
    // that a handler that cannot start keeps saying so.
    if (e->type() == QEvent::StatusTip && static_cast<QStatusTipEvent*>(e)->tip().isEmpty() &&
        figures_ && figures_->text().isEmpty()) {
        statusBar()->showMessage(idleText_);
        return true;
    }
    return QMainWindow::event(e);
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    if (exitApproved_) e->accept();
    else e->ignore();  // the close box and Alt+F4 do nothing
}
