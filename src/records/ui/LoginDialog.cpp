/*
 * Takes an ID and a password, hands them to TryLogin and acts on its result: a good login accepts
 * the dialog, a lost database ends it with kDatabaseGone, and the rest keeps it open for another
 * try. OnOk leaves the outcome in mark_ and failedId_, NoteText turns these into the message, and
 * paintEvent draws it. The mouse handlers are separate from this and let the dialog be dragged by
 * its own surface.
 */
#include "records/ui/LoginDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

#include "records/Query.h"
#include "records/ui/Artwork.h"
#include "common/Wipe.h"
#include "widgets/Accessible.h"
#include "widgets/MessageBox.h"
#include "widgets/SecretText.h"

namespace records::ui {

namespace {

const QPoint kLogoAt(15, 15);
// Built from two corner points, both included, so it is 306 wide and 51 high and lies within the
// note frame set up in the constructor.
const QRect kNoteRect(QPoint(25, 165), QPoint(330, 215));
const QColor kNoteColour(100, 37, 0);

const char* const kDatabaseGoneText = QT_TRANSLATE_NOOP("MessageBox", "Program is going to shutdown\n\nfor the connections with database is problem.    \n\n");
const char* const kDatabaseGoneCaption = QT_TRANSLATE_NOOP("MessageBox", "DATABASE ACCESS ERROR");

}  // namespace

LoginDialog::LoginDialog(LoggedMember& member, CQuery* query, const settings::IniFile& ini, QWidget* parent)
    : QDialog(parent), member_(member), query_(query), ini_(ini), logo_(LoginLogo()) {
    setWindowTitle(tr("Login"));
    setFixedSize(350, 235);

    auto* idLabel = new QLabel(tr("Id"), this);
    idLabel->setGeometry(175, 28, 35, 20);
    id_ = new QLineEdit(this);
    id_->setObjectName("idEdit");
    id_->setMaxLength(static_cast<int>(kLoginIdChars));
    id_->setGeometry(215, 26, 120, 22);

    auto* passLabel = new QLabel(tr("Pass"), this);
    passLabel->setGeometry(175, 60, 35, 20);
    pass_ = new QLineEdit(this);
    pass_->setObjectName("passEdit");
    pass_->setEchoMode(QLineEdit::Password);
    pass_->setMaxLength(static_cast<int>(kPasswordChars));
    pass_->setGeometry(215, 58, 120, 22);
    ::ui::NameAfter(id_, idLabel);
    ::ui::NameAfter(pass_, passLabel);

    auto* ok = new QPushButton(tr("&OK"), this);
    ok->setObjectName("okButton");
    ok->setGeometry(175, 100, 75, 28);
    // Enter in either box presses OK.
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("&CANCEL"), this);
    cancel->setObjectName("cancelButton");
    cancel->setGeometry(260, 100, 75, 28);

    // The frame only; the message inside is painted by the dialog.
    auto* note = new QGroupBox(tr("Note"), this);
    note->setGeometry(15, 148, 325, 77);
    // Presses on the frame go to the dialog beneath it, whose press handler moves the window.
    note->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(ok, &QPushButton::clicked, this, &LoginDialog::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    id_->setFocus();
}

LoginDialog::~LoginDialog() { ::ui::WipeEdit(*pass_); }

// The default branch serves the state before the first try as well as a try that ended as Empty.
QString LoginDialog::NoteText() const {
    switch (mark_) {
        case LoginResult::UnknownId: return tr("Member ID : %1 \n > The ID is unregistered.").arg(failedId_);
        case LoginResult::WrongPassword: return tr("Member ID : %1 \n > Invalid password.").arg(failedId_);
        default: return tr("Input id and password");
    }
}

void LoginDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(kLogoAt, logo_);
    p.setBackgroundMode(Qt::TransparentMode);
    p.setPen(kNoteColour);
    p.drawText(kNoteRect, Qt::AlignLeft | Qt::AlignTop, NoteText());
}

void LoginDialog::OnOk() {
    // Forgets the last refusal first, so a try that ends as Empty brings back the prompt and not
    // the old message.
    mark_ = LoginResult::Empty;
    const std::string typedId = CutChars(id_->text().toStdString(), kLoginIdChars);
    // The password's one copy of ours, wiped on every way out; after a good login the
    // box's own text too. After a refused one the box keeps it for the next try.
    std::string password;
    // Declared after password, so it is destroyed first, while the string it refers to still
    // exists. Keep the two in this order.
    const secret::WipeOnExit wipePassword(password);
    ::ui::SecretUtf8(pass_->text(), password);
    const LoginResult r = TryLogin(query_, ini_, typedId, password, member_);
    switch (r) {
        case LoginResult::LoggedIn:
            ::ui::WipeEdit(*pass_);
            accept();
            return;
        case LoginResult::UnknownId:
        case LoginResult::WrongPassword:
            // The tried ID is kept apart from the box, so the note goes on naming it while the
            // operator types another.
            mark_ = r;
            failedId_ = QString::fromStdString(typedId);
            break;
        case LoginResult::NoDatabase:
            ::ui::ShowMessage(this, kDatabaseGoneText, kDatabaseGoneCaption, ::ui::Icon::Stop);
            // The value 2 differs from QDialog's Rejected (0) and Accepted (1), so the caller can
            // tell a lost database from a cancelled login.
            done(kDatabaseGone);
            return;
        case LoginResult::Empty:
            break;
    }
    // The note is painted, not a label, so a new message appears only with a repaint.
    update();
}

// A press anywhere on the dialog moves it as a press on its caption would: the window
// system moves it where it can; elsewhere (offscreen) the dialog follows the mouse.
void LoginDialog::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QDialog::mousePressEvent(e);
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragging_ = true;
    // The grip point within the window: a press at (500, 400) on a window at (450, 300) gives (50,
    // 100). When the mouse reaches (510, 420), the window goes to (460, 320).
    dragOffset_ = e->globalPosition().toPoint() - pos();
}

void LoginDialog::mouseMoveEvent(QMouseEvent* e) {
    // The button state is checked too, so the window does not stick to the mouse if the release
    // went elsewhere.
    if (dragging_ && (e->buttons() & Qt::LeftButton)) move(e->globalPosition().toPoint() - dragOffset_);
    else QDialog::mouseMoveEvent(e);
}

void LoginDialog::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) dragging_ = false;
    QDialog::mouseReleaseEvent(e);
}

}  // namespace records::ui
