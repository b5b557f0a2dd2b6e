#pragma once
// The dialog "Tube length & Target": the capacity of an output tube, corrections of the
// PASS and FAIL tube fill counts, and the run's count-down target. "&Update" checks and
// stores the boxes (the length also goes to the INI file) and the dialog stays open;
// "&Close" ends it, and the console reads Values(). Runs modally (exec()).
#include <QCoreApplication>
#include <QDialog>

#include "settings/TubeValues.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace settings::ui {

class CTubeDlg : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(CTubeDlg)

public:
    explicit CTubeDlg(const TubeValues& values, QWidget* parent = nullptr);

    // The stored values: those the dialog was opened with, changed by Update and by
    // unchecking "&Count down".
    const TubeValues& Values() const { return values_; }

    // "&Update" pressed: asks, then checks and stores each box.
    void Update();

private:
    void BuildControls();
    void OnCountDownClicked();
    // A digits-only box as a number; empty or too large reads 0.
    static int32_t BoxValue(const QLineEdit* box);
    // A count box checked against the stored length: stored when it fits, else refused
    // with the message and the focus.
    void TakeCount(QLineEdit* box, int32_t& count, const char* overMessage);

    TubeValues values_;
    QLineEdit* length_ = nullptr;
    QLineEdit* pass_ = nullptr;
    QLineEdit* fail_ = nullptr;
    QCheckBox* countDown_ = nullptr;
    QLineEdit* target_ = nullptr;
    QPushButton* update_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace settings::ui
