#pragma once
// The Times page of the setup sheet: the sixteen timing words of the running record, with
// Default and Save.
#include <QCoreApplication>
#include <QWidget>

#include "settings/RunningSettings.h"

class QLineEdit;

namespace settings::ui {

class TimesPage : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(TimesPage)

public:
    explicit TimesPage(TimingSettings& timings, QWidget* parent = nullptr);

    void OnDefault();
    void OnSave();

private:
    TimingSettings& timings_;
    QLineEdit* boxes_[16];  // in the order of TimingWords()
};

}  // namespace settings::ui
