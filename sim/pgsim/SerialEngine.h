#pragma once
// The programmer simulator on the serial line: takes the console's program frame
// (0x01 "0" "2" 0x02 "P" 0x03 "B" "8" 0x04), acknowledges it with 0xF9, programs for the
// operation time while sending progress status frames ("A", then "B", then "R") and ends
// with the result frame: "G" pass, "F" fail, "E" hardware error. A status frame is
// 0x01 "0" "1" 0x02 c 0x03 H L 0x04, HL the low byte of the sum of the bytes from 0x01 to
// 0x03 in upper-case hex. The console's pairs: 0x06 0xF9 takes a status frame, 0x14 0xEA
// asks for it again (re-sent a bounded number of times). A malformed program frame is
// refused with 0xEA. The faults of Options::serialFault try the console's receiver.
//
// The next status frame goes out only once the console has answered the last with its
// pair (or after kPairWaitMs without one): the console purges its input before each of its
// writes, so a frame sent while it is answering the one before would be lost.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <random>
#include <string>

#include "sim/pgsim/Counts.h"
#include "sim/pgsim/Outcomes.h"
#include "sim/pgsim/PgSimOptions.h"
#include "sim/pgsim/SerialLine.h"
#include "sim/pgsim/StepClock.h"

class QSocketNotifier;

namespace pgsim {

// The status frame of character c; lowerCase writes the checksum digits in lower case.
std::string StatusFrame(char c, bool lowerCase = false);

class SerialEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int kPairWaitMs = 2000;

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
    // Queues the status frame `frame`, sent as `sent` (they differ under a fault).
    void SendStatus(const std::string& frame, const std::string& sent);
    void SendNext();       // the next queued frame, when no pair is awaited
    void Transmit(const std::string& sent);
    void PairAnswered();   // the awaited pair came (or will not): the next frame may go
    void SendBytes(const std::string& bytes);
    bool Strikes(SerialFault fault);

    Options o_;
    Counts& counts_;
    Outcomes& outcomes_;
    SerialLine line_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer stepTimer_;
    StepClock stepClock_{stepTimer_};
    std::mt19937 noise_;   // its own generator: noise does not change the results
    int faultLeft_;

    bool inFrame_ = false;
    std::string frame_;     // the console's frame under way
    uint8_t pairFirst_ = 0; // 0x06 or 0x14 waiting for its second byte
    std::string lastFrame_; // the last status frame, as it should have been
    int resendsLeft_ = 0;
    std::deque<std::pair<std::string, std::string>> outbox_;  // frame, as sent
    bool awaitingPair_ = false;
    QTimer pairTimer_;

    bool running_ = false;
    int step_ = 0;
    std::string lastResult_;
};

}  // namespace pgsim
