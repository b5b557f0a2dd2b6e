#pragma once
// The login dialog: an ID and a password, checked against the built-in administrator of
// the INI file or the member table. OK closes it only after a good login.
#include <QCoreApplication>
#include <QDialog>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include "records/Login.h"
#include "records/Member.h"

class QLineEdit;
class QPushButton;

namespace settings {
class IniFile;
}

namespace records {
class CQuery;
}

namespace records::ui {

class LoginDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(LoginDialog)

public:
    // Result when the database connection is gone at OK: the program ends.
    static constexpr int kDatabaseGone = 2;

    LoginDialog(LoggedMember& member, CQuery* query, const settings::IniFile& ini, QWidget* parent = nullptr);
    // The password box is wiped, however the dialog ended.
    ~LoginDialog() override;

    // The message of the note area as painted.
    QString NoteText() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void OnOk();

    LoggedMember& member_;
    CQuery* query_;
    const settings::IniFile& ini_;
    QLineEdit* id_;
    QLineEdit* pass_;
    QPixmap logo_;
    LoginResult mark_ = LoginResult::Empty;  // UnknownId or WrongPassword after a failed try
    QString failedId_;
    bool dragging_ = false;
    QPoint dragOffset_;
};

}  // namespace records::ui
