#pragma once
// The General page of the setup sheet: the operation options, the communication mode with
// the remote-control link and the serial port, the programmer action and the handler's
// name. It edits the console's running settings in place and writes its keys on Save.
#include <QCoreApplication>
#include <QWidget>
#include <cstdint>

#include "settings/RunningSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace settings::ui {

class UnsavedKeys;

// The eleven operation boxes and their bits of the option word.
struct OptionBox {
    uint32_t bit;
    const char* text;
};
inline constexpr int kOptionBoxCount = 12;
extern const OptionBox kOptionBoxes[kOptionBoxCount];
// The option bits the page owns; the others are written back as they stand.
uint32_t OptionBits();

class GeneralPage : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(GeneralPage)

public:
    // running: port, together flag and option word; action: 5 Verify, 6 Program, 7 Erase.
    GeneralPage(RunningSettings& running, int32_t& action, QWidget* parent = nullptr);

    void OnSave();

private:
    // The writes of a confirmed Save; the keys that could not be written are noted.
    void Save(UnsavedKeys& unsaved);
    void Fill();
    void OnRemoteControl();
    void OnSerial();
    void OnRemoteSerial();
    void SetActionsFree(bool free);

    RunningSettings& running_;
    int32_t& action_;
    QCheckBox* options_[kOptionBoxCount];
    QRadioButton* remote_;
    QRadioButton* serial_;
    QLabel* remotePortLabel_;
    QLineEdit* remotePort_;
    QLabel* addressLabel_;
    QLineEdit* address_;
    QCheckBox* remoteSerial_;
    QLabel* serialPortLabel_;
    QComboBox* serialPort_;
    QRadioButton* verify_;
    QRadioButton* program_;
    QRadioButton* erase_;
    QLineEdit* handler_;
};

}  // namespace settings::ui
