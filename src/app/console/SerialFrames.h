#pragma once
// The serial frame protocol of the programmer link, console side.
//
// The console starts a programming with the program frame; the programmer answers with
// acknowledgement bytes (0xF9 taken, 0xEA refused) and status frames
//   0x01 "0" "1" 0x02 <status> 0x03 <two upper-case hex digits> 0x04
// whose checksum is the status character plus 0x67 (the low byte of the sum of the bytes
// from 0x01 to 0x03). The console acknowledges each status frame with the positive or the
// negative pair. CSerialReceiver checks every incoming byte against the receive template,
// answers, turns good status frames into programming results, re-sends the program frame
// when it is refused or when the programmer stays silent, and raises the two alarms.
//
// The receiver is toolkit-free: it writes through ISerialLine and reports through
// ISerialReceiverHost (results, log lines, alarms, the activity LED, the interval timer).
// Everything runs on the user-interface thread, one byte at a time.
#include <cstdint>
#include <string>

#include "common/Types.h"

namespace serialframes {

// Zero-terminated, as the port's Send takes them; none of them holds a zero byte.
inline constexpr char kProgramFrame[] = "\x01" "02" "\x02" "P" "\x03" "B8" "\x04";
inline constexpr char kPositivePair[] = "\x06\xF9";
inline constexpr char kNegativePair[] = "\x14\xEA";
// The status frame with "*" for the status character and "$" for the checksum digits.
inline constexpr char kReceiveTemplate[] = "\x01" "01" "\x02" "*" "\x03" "$$" "\x04";
inline constexpr std::size_t kTemplateLength = sizeof kReceiveTemplate - 1;  // 9

inline constexpr uint8_t kFrameStart = 0x01;
inline constexpr uint8_t kFrameEnd = 0x04;
inline constexpr uint8_t kTaken = 0xF9;    // second byte of the positive pair
inline constexpr uint8_t kRefused = 0xEA;  // second byte of the negative pair
inline constexpr uint8_t kChecksumOffset = 0x67;

// The checksum a status frame with this status character carries.
constexpr uint8_t StatusChecksum(uint8_t status) { return static_cast<uint8_t>(status + kChecksumOffset); }

}  // namespace serialframes

// Where the receiver's frames and pairs go: the serial port.
class ISerialLine {
public:
    virtual ~ISerialLine() = default;
    // Writes the bytes of a zero-terminated text.
    virtual void SendBytes(const char* text) = 0;
};

// What the receiver asks of the console.
class ISerialReceiverHost {
public:
    virtual ~ISerialReceiverHost() = default;
    // A result from the programmer: ZIF_PASS or ZIF_FAIL.
    virtual void OnSerialResult(int32_t result) = 0;
    virtual void SerialLog(const std::string& text, LogKind kind) = 0;
    // Stops the line with an alarm and the voice prompt.
    virtual void SerialAlarm(int voice) = 0;
    // The activity LED: lit after a good frame, grey when something is sent.
    virtual void ShowSerialActivity(bool lit) = 0;
    // SERIALINTERVAL_TIMER: started (or restarted) for one expiry, stopped.
    virtual void StartSerialInterval(uint32_t ms) = 0;
    virtual void StopSerialInterval() = 0;
};

class CSerialReceiver {
public:
    static constexpr uint32_t kIntervalMs = 1000;      // SERIALINTERVAL_TIMER
    static constexpr uint32_t kRefusalResends = 5;     // re-sends while the noted count is at most this
    static constexpr uint32_t kIntervalRetries = 4;    // re-sends after a silence before the alarm
    static constexpr int kVoiceCommunication = 21;
    static constexpr const char* kCommunicationFailed = "ALM > Serial communication failed!\r\n";
    static constexpr const char* kIntervalTimeout = "ALM > Serial port rx interval timeout!\r\n";

    CSerialReceiver(ISerialLine& line, ISerialReceiverHost& host);

    // The link is set up: the receiver is idle, every count cleared.
    void Reset();

    // Writes the program frame, greys the activity LED and arms the interval timer.
    void SendProgramFrame();
    // Writes the positive (0x06 0xF9) or the negative (0x14 0xEA) pair; greys the LED.
    void SendPair(bool positive);

    // WMU_SERIAL_RX, after the console checked the port and the link mode.
    void OnByte(uint8_t byte);
    // SERIALINTERVAL_TIMER expired: no byte for a second after the program frame or
    // inside a frame.
    void OnIntervalExpired();

    bool InFrame() const { return inFrame_; }
    uint32_t Position() const { return position_; }
    uint32_t RefusalCount() const { return refusals_; }
    // The status byte of the last status frame (0 before any).
    char Status() const { return static_cast<char>(status_); }
    uint32_t IntervalRetries() const { return intervalRetries_; }
    bool TimerArmed() const { return armed_; }
    // The frame under way or the last complete one, up to its zero byte.
    std::string ReceiveBuffer() const { return reinterpret_cast<const char*>(buffer_); }

private:
    void StartInterval();
    void LeaveFrame();
    // A complete status frame with a good checksum: answer and act by its status.
    void AnswerStatus();
    void OnRefusal();

    ISerialLine& line_;
    ISerialReceiverHost& host_;
    bool inFrame_ = false;
    uint32_t position_ = 0;
    uint8_t buffer_[serialframes::kTemplateLength + 2] = {};
    uint8_t status_ = 0;
    uint8_t checksum_ = 0;
    // Both checksum characters so far were upper-case hexadecimal digits; any other byte
    // in their place makes the frame fail its checksum, whatever its value.
    bool digitsValid_ = true;
    uint32_t refusals_ = 0;
    uint32_t intervalRetries_ = 0;
    bool armed_ = false;
};
