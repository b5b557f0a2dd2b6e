#pragma once
// The programmer simulator on the serial line: takes the console's program frame
// (0x01 "0" "2" 0x02 "P" 0x03 "B" "8" 0x04), acknowledges it with 0xF9, programs for the
// operation time while sending progress status frames ("A", then "B", then "R") and ends
// with the result frame: "G" pass, "F" fail, "E" hardware error. A status frame is
// 0x01 "0" "1" 0x02 c 0x03 H L 0x04, HL the low byte of the sum of the bytes from 0x01 to
// 0x03 in upper-case hex. The console's pairs: 0x06 0xF9 takes a status frame, 0x14 0xEA
// asks for it again (re-sent a bounded number of times). A malformed program frame is
// refused with 0xEA. The faults of Options::serialFault try the console's receiver.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <random>
#include <string>

#include "sim/pgsim/Counts.h"
#include "sim/pgsim/Outcomes.h"
#include "sim/pgsim/PgSimOptions.h"
#include "sim/pgsim/SerialLine.h"

class QSocketNotifier;

namespace pgsim {

// The status frame of character c; lowerCase writes the checksum digits in lower case.
std::string StatusFrame(char c, bool lowerCase = false);

class SerialEngine : public QObject {
    Q_OBJECT
public:
    SerialEngine(const Options& o, Counts& counts, Outcomes& outcomes, QObject* parent = nullptr);
    ~SerialEngine() override;

    // Opens the device or makes the pty; false with the reason.
    bool Begin(std::string& error);

    bool Open() const { return line_.Fd() >= 0 && notifier_ != nullptr; }
    const std::string& LineName() const { return line_.Name(); }
    bool Running() const { return running_; }
    const std::string& LastResult() const { return lastResult_; }

signals:
    void StateChanged();

private:
    void OnReadable();
    void HandleByte(uint8_t b);
    void HandleFrame();
    void StartOperation();
    void Step();
    void Finish();
    void SendStatus(const std::string& frame, const std::string& sent, bool resend = false);
    void SendBytes(const std::string& bytes);
    bool Strikes(SerialFault fault);

    Options o_;
    Counts& counts_;
    Outcomes& outcomes_;
    SerialLine line_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer stepTimer_;
    std::mt19937 noise_;   // its own generator: noise does not change the results
    int faultLeft_;

    bool inFrame_ = false;
    std::string frame_;     // the console's frame under way
    uint8_t pairFirst_ = 0; // 0x06 or 0x14 waiting for its second byte
    std::string lastFrame_; // the last status frame, as it should have been
    int resendsLeft_ = 0;

    bool running_ = false;
    int step_ = 0;
    std::string lastResult_;
};

}  // namespace pgsim
