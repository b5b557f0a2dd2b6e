#pragma once
// The member page: the member list and the boxes to add, modify and delete members.
// A page without caption; the setup sheet places it as its third tab ("Member "), and
// ShowMemberDialog opens it alone.
#include <QCoreApplication>
#include <QWidget>

#include "records/Member.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace records {
class CQuery;
}

namespace records::ui {

class MemberPage : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(MemberPage)

public:
    explicit MemberPage(CQuery& query, QWidget* parent = nullptr);
    // The password boxes are wiped when the page goes.
    ~MemberPage() override;

    // The member last clicked in the list, or the values last read from the boxes.
    const MemberRow& CurrentMember() const { return current_; }

    void OnAdd();
    void OnModify();
    void OnDelete();

private:
    enum class Save { Add, Modify };

    void FillList();
    void SetListRow(int row, const MemberRow& member);
    void OnRowClicked(int row);
    void ReadBoxes();
    // Checks the boxes for Add or Modify; on success newPassword holds the typed password
    // (empty on Modify with both password boxes empty: the stored one is kept). The caller
    // wipes newPassword.
    bool Validate(Save save, const std::string& previousId, std::string& newPassword);
    void ClearBoxes();
    void Refuse(const char* text, const char* caption = "INPUT ERROR");

    CQuery& query_;
    MemberRow current_;
    std::string storedId_;  // the ID under which the current member is stored, if any
    QTableWidget* list_;
    QLineEdit* id_;
    QLineEdit* password_;
    QLineEdit* retype_;
    QLineEdit* name_;
    QLineEdit* number_;
    QComboBox* level_;
};

// Opens the member page in a modal dialog of its own.
void ShowMemberDialog(CQuery& query, QWidget* parent = nullptr);

}  // namespace records::ui
