#pragma once
// The Times page of the setup sheet: the sixteen timing words of the running record, with
// Default and Save.
#include <QWidget>

#include "settings/RunningSettings.h"

class QLineEdit;

namespace settings::ui {

class TimesPage : public QWidget {
public:
    explicit TimesPage(TimingSettings& timings, QWidget* parent = nullptr);

    void OnDefault();
    void OnSave();

private:
    TimingSettings& timings_;
    QLineEdit* boxes_[16];  // in the order of TimingWords()
};

}  // namespace settings::ui
