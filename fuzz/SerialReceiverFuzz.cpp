// The serial frame receiver on any byte stream, with the console's other moves between
// the bytes: a zero byte followed by k is an event (k % 4: 0 the interval timer expires,
// if armed; 1 the program frame is sent; 2 the link is set up again; 3 a received zero).
// The receiver writes only its three texts, the host's timer follows the receiver's,
// a pass comes only right after a good "G" status frame (a send of the program frame
// may come between its bytes), and a failure only after a good "E" or "F" frame or a
// refusal.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "app/console/SerialFrames.h"

namespace {

using fuzzsupport::Check;
using namespace serialframes;

std::string GoodFrame(char status) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", StatusChecksum(static_cast<uint8_t>(status)));
    return std::string("\x01" "01" "\x02") + status + "\x03" + digits + "\x04";
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class Rig : public ISerialLine, public ISerialReceiverHost {
public:
    void SendBytes(const char* text) override {
        Check(std::strcmp(text, kProgramFrame) == 0 || std::strcmp(text, kPositivePair) == 0 ||
                  std::strcmp(text, kNegativePair) == 0,
              "the receiver wrote something else than its frame and pairs");
    }
    void OnSerialResult(int32_t result) override {
        if (result == ZIF_PASS) {
            Check(EndsWith(received, GoodFrame('G')), "a pass without a good G frame");
        } else {
            Check(result == ZIF_FAIL, "a result that is neither pass nor fail");
            Check(EndsWith(received, GoodFrame('E')) || EndsWith(received, GoodFrame('F')) ||
                      (!received.empty() && static_cast<uint8_t>(received.back()) == kRefused),
                  "a failure without a failure frame or a refusal");
        }
    }
    void SerialLog(const std::string&, LogKind) override {}
    void SerialAlarm(int voice) override {
        Check(voice == CSerialReceiver::kVoiceCommunication, "an alarm with another voice");
    }
    void ShowSerialActivity(bool) override {}
    void StartSerialInterval(uint32_t ms) override {
        Check(ms == CSerialReceiver::kIntervalMs, "an interval of another length");
        armed = true;
    }
    void StopSerialInterval() override { armed = false; }

    bool armed = false;
    std::string received;  // bytes since the last event
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Rig rig;
    CSerialReceiver receiver(rig, rig);
    receiver.Reset();
    for (std::size_t i = 0; i < size; ++i) {
        uint8_t byte = data[i];
        if (byte == 0 && i + 1 < size) {
            const uint8_t k = data[++i] % 4;
            if (k != 3) {
                // A send leaves a frame under way alone; an expiry and a new set-up end it.
                if (k != 1) rig.received.clear();
                if (k == 0 && rig.armed) receiver.OnIntervalExpired();
                if (k == 1) receiver.SendProgramFrame();
                if (k == 2) receiver.Reset();
                Check(rig.armed == receiver.TimerArmed(), "the host's timer and the receiver's differ");
                continue;
            }
        }
        rig.received += static_cast<char>(byte);
        receiver.OnByte(byte);
        Check(rig.armed == receiver.TimerArmed(), "the host's timer and the receiver's differ");
        Check(receiver.Position() <= kTemplateLength, "the receiver ran past its frame");
    }
    return 0;
}
