#pragma once
// The manual I/O dialog "MANUAL": sixteen toggle buttons drive the card's outputs by hand
// and sixteen green square LEDs show its inputs. Every 200 ms it reads the line
// controller's input and output bytes of both ports and shows the bits that changed, so
// an output that a sequence switched appears pressed and a held switch lights its LED.
// Runs modally (exec()) on the user-interface thread.
#include <QCoreApplication>
#include <QDialog>
#include <QColor>
#include <QPixmap>
#include <array>
#include <cstdint>
#include <memory>

#include "platform/UiQueue.h"

class CLed;
class QPushButton;
class QTimer;

namespace settings::ui {

// What the dialog uses of the line controller: its copies of the port bytes and the bit
// operation that writes an output port to the card.
class ManualIoLine {
public:
    virtual ~ManualIoLine() = default;
    virtual uint8_t GetInputByte(int port) const = 0;
    virtual uint8_t GetOutputByte(int port) const = 0;
    virtual void SetOutput(int bit, bool on) = 0;
};

// ManualIoLine over anything that offers the three operations by these names (the line
// controller, its card operations, the console's view of the line controller).
template <class Line>
class ManualIoLineOf final : public ManualIoLine {
public:
    explicit ManualIoLineOf(Line& line) : line_(line) {}
    uint8_t GetInputByte(int port) const override { return line_.GetInputByte(port); }
    uint8_t GetOutputByte(int port) const override { return line_.GetOutputByte(port); }
    void SetOutput(int bit, bool on) override { line_.SetOutput(bit, on); }

private:
    Line& line_;
};

class CManualIoDlg : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(CManualIoDlg)

public:
    static constexpr int kBits = 16;
    static constexpr uint32_t kPollMs = 200;
    static constexpr uint32_t kPollTimer = 1;
    // A pressed toggle: this colour and a checked mark of this size beside its word.
    static constexpr QColor kPressedColour{30, 130, 30};
    static constexpr int kMarkSize = 14;

    explicit CManualIoDlg(ManualIoLine& line, QWidget* parent = nullptr);
    ~CManualIoDlg() override;

    // One poll: both ports' input and output bytes, port 0 first.
    void Poll();

    QPushButton* OutputButton(int bit) const { return outputs_[bit]; }
    CLed* InputLed(int bit) const { return inputs_[bit]; }
    QPushButton* EndButton() const { return end_; }
    const QPixmap& EndPicture() const { return endPicture_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The poll timer is a window timer of the UI queue (so tests run it on the simulated
    // clock); a QTimer stands in where no queue is installed.
    class PollTarget : public platform::MessageTarget {
    public:
        explicit PollTarget(CManualIoDlg& d) : dlg_(d) {}
        intptr_t OnMessage(const platform::Message& m) override;

    private:
        CManualIoDlg& dlg_;
    };

    void BuildControls();
    QPushButton* MakeOutput(int bit);
    CLed* MakeInput(int bit);

    ManualIoLine& line_;
    PollTarget pollTarget_;
    platform::UiQueue* queue_ = nullptr;
    QTimer* fallbackTimer_ = nullptr;
    std::array<QPushButton*, kBits> outputs_{};
    std::array<CLed*, kBits> inputs_{};
    QPushButton* end_ = nullptr;
    QPixmap endPicture_;
    uint8_t lastInput_[2] = {0, 0};
    uint8_t lastOutput_[2] = {0, 0};
};

}  // namespace settings::ui
