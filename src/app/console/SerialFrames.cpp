/*
 * Runs the console's end of the serial link as a small state machine fed one byte at a time.
 * OnByte first ends the wait for silence, then takes the byte as a frame start or an
 * acknowledgement when idle, or holds it against the template at position_ when inside a frame. A
 * frame with a good checksum goes on to AnswerStatus, while refusals and silences lead back to
 * SendProgramFrame until their separate counts run out.
 */
#include "app/console/SerialFrames.h"

using namespace serialframes;

namespace {

constexpr uint32_t kPositionLimit = 10;  // a position this far means a lost frame: start again

// "0"-"9" and "A"-"F"; -1 for every other byte (lower case included).
int HexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

CSerialReceiver::CSerialReceiver(ISerialLine& line, ISerialReceiverHost& host) : line_(line), host_(host) {}

void CSerialReceiver::Reset() {
    if (armed_) host_.StopSerialInterval();
    armed_ = false;
    inFrame_ = false;
    position_ = 0;
    buffer_[0] = 0;
    status_ = 0;
    checksum_ = 0;
    digitsValid_ = true;
    refusals_ = 0;
    intervalRetries_ = 0;
}

void CSerialReceiver::StartInterval() {
    host_.StartSerialInterval(kIntervalMs);
    armed_ = true;
}

// Leaves both retry counts alone: OnRefusal and OnIntervalExpired re-send through here, and
// clearing the counts would make the re-sends endless.
void CSerialReceiver::SendProgramFrame() {
    line_.SendBytes(kProgramFrame);
    host_.ShowSerialActivity(false);
    StartInterval();
}

void CSerialReceiver::SendPair(bool positive) {
    line_.SendBytes(positive ? kPositivePair : kNegativePair);
    host_.ShowSerialActivity(false);
}

void CSerialReceiver::LeaveFrame() {
    inFrame_ = false;
    position_ = 0;
}

void CSerialReceiver::OnByte(uint8_t byte) {
    // An 0xF9 does not arm the timer again, so the programmer may then work for longer than a
    // second without a re-send.
    if (armed_) {
        host_.StopSerialInterval();
        armed_ = false;
    }
    if (position_ >= kPositionLimit) {
        LeaveFrame();
        return;
    }
    if (!inFrame_) {
        switch (byte) {
            case kFrameStart:
                buffer_[0] = kFrameStart;
                buffer_[1] = 0;
                inFrame_ = true;
                position_ = 1;
                checksum_ = 0;
                digitsValid_ = true;
                StartInterval();
                break;
            case kTaken: refusals_ = 0; break;
            case kRefused: OnRefusal(); break;
            default: break;  // noise between frames
        }
        return;
    }
    const char t = kReceiveTemplate[position_];
    if (t == '*' || t == '$' || byte == static_cast<uint8_t>(t)) {
        buffer_[position_] = byte;
        // The status and checksum places take any byte, so an 0x04 there also lands here: the
        // frame ends early and is judged by the digits gathered so far.
        if (byte == kFrameEnd) {
            buffer_[position_ + 1] = 0;
            if (digitsValid_ && checksum_ == StatusChecksum(status_)) {
                AnswerStatus();
                // Must follow AnswerStatus, whose SendPair greys the LED.
                host_.ShowSerialActivity(true);
            } else {
                SendPair(false);
            }
            checksum_ = 0;
            intervalRetries_ = 0;
            LeaveFrame();
        } else {
            if (t == '*') status_ = byte;
            if (t == '$') {
                const int digit = HexDigit(byte);
                if (digit < 0) digitsValid_ = false;
                // High digit first: status 'G' (0x47) comes with "AE", which gives 0x0A, then
                // 0xAE, equal to 0x47 + 0x67.
                checksum_ = static_cast<uint8_t>((checksum_ << 4) + (digit < 0 ? 0 : digit));
            }
            ++position_;
            // The log of an interval time-out shows only the frame under way.
            buffer_[position_] = 0;
            StartInterval();
        }
    } else {
        // The byte that does not fit is used up: even an 0x01 opens no new frame here.
        LeaveFrame();
        SendPair(false);
    }
    refusals_ = 0;
}

void CSerialReceiver::OnRefusal() {
    // The count before this refusal decides: 0 to 5 re-send, so the seventh refusal in a row fails
    // the device and raises the alarm.
    const uint32_t noted = refusals_++;
    if (noted <= kRefusalResends) {
        SendProgramFrame();
        return;
    }
    host_.OnSerialResult(ZIF_FAIL);
    host_.SerialLog(kCommunicationFailed, LOG_ALARM);
    host_.SerialAlarm(kVoiceCommunication);
    refusals_ = 0;
}

void CSerialReceiver::AnswerStatus() {
    switch (status_) {
        case 'A':
        case 'B':
        case 'R': SendPair(true); break;
        case 'E':
        case 'F':
            SendPair(true);
            host_.OnSerialResult(ZIF_FAIL);
            break;
        case 'G':
            SendPair(true);
            host_.OnSerialResult(ZIF_PASS);
            break;
        // Refused although the checksum was right; no result is reported.
        default: SendPair(false); break;
    }
}

void CSerialReceiver::OnIntervalExpired() {
    host_.StopSerialInterval();
    armed_ = false;
    const std::string received = ReceiveBuffer();
    // The bytes as they came, on a line of their own: the next log line must not run on.
    if (!received.empty()) host_.SerialLog(received + "\r\n", LOG_PLAIN);
    host_.ShowSerialActivity(false);
    // Counts 0 to 3 re-send and the fifth silence raises the alarm. A frame end clears the count,
    // an acknowledgement byte does not.
    const uint32_t noted = intervalRetries_++;
    // Either way the frame under way is abandoned: its next byte would be a second late.
    LeaveFrame();
    if (noted < kIntervalRetries) {
        SendProgramFrame();
        return;
    }
    host_.SerialLog(kIntervalTimeout, LOG_PLAIN);
    intervalRetries_ = 0;
    host_.SerialAlarm(kVoiceCommunication);
}
