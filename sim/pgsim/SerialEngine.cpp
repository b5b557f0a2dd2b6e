#include "sim/pgsim/SerialEngine.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace pgsim {

namespace {

const std::string kProgramFrame("\x01" "02" "\x02" "P" "\x03" "B8" "\x04", 9);
constexpr uint8_t kSoh = 0x01, kEot = 0x04;
constexpr uint8_t kPositiveFirst = 0x06, kPositive = 0xF9;
constexpr uint8_t kNegativeFirst = 0x14, kNegative = 0xEA;
constexpr std::size_t kFrameLength = 9;
constexpr char kUnknownStatus = 'Z';

// Bytes the console takes for something outside a frame are never noise.
bool Meaningful(uint8_t b) { return b == kSoh || b == kPositive || b == kNegative; }

}  // namespace

std::string StatusFrame(char c, bool lowerCase) {
    std::string f("\x01" "01" "\x02", 4);
    f += c;
    f += '\x03';
    unsigned sum = 0;
    for (unsigned char b : f) sum += b;
    char digits[3];
    std::snprintf(digits, sizeof digits, lowerCase ? "%02x" : "%02X", sum & 0xFFu);
    f += digits;
    f += '\x04';
    return f;
}

SerialEngine::SerialEngine(const Options& o, Counts& counts, Outcomes& outcomes, QObject* parent)
    : QObject(parent), o_(o), counts_(counts), outcomes_(outcomes), noise_(o.randomStart + 1),
      faultLeft_(o.serialFaultCount) {
    counts_.Register({"programframes", "accepted", "refused", "malformed", "ignored",
                      "statusframes", "positive", "negative", "resent", "unanswered", "superseded",
                      "noise", "good", "fail", "hwerror", "faults"});
    connect(&stepTimer_, &QTimer::timeout, this, &SerialEngine::Step);
    pairTimer_.setSingleShot(true);
    connect(&pairTimer_, &QTimer::timeout, this, [this] {
        counts_.Add("unanswered");
        PairAnswered();
    });
}

SerialEngine::~SerialEngine() {
    if (notifier_) notifier_->setEnabled(false);
    line_.Close();
}

bool SerialEngine::Begin(std::string& error) {
    const bool ok = o_.serialPty.empty() ? line_.OpenDevice(o_.InWorkspace(o_.serialPath), error)
                                         : line_.MakePty(o_.InWorkspace(o_.serialPty), error);
    if (!ok) return false;
    notifier_ = new QSocketNotifier(line_.Fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SerialEngine::OnReadable);
    counts_.Write();
    emit StateChanged();
    return true;
}

void SerialEngine::OnReadable() {
    uint8_t buf[256];
    const ssize_t n = ::read(line_.Fd(), buf, sizeof buf);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
        // The other end is gone (a device unplugged, a pty whose master closed).
        std::fprintf(stderr, "pgsim: the serial line %s hung up\n", line_.Name().c_str());
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
        stepTimer_.stop();
        running_ = false;
        emit StateChanged();
        return;
    }
    for (ssize_t i = 0; i < n; ++i) HandleByte(buf[i]);
}

void SerialEngine::HandleByte(uint8_t b) {
    if (inFrame_) {
        if (b == kSoh) {
            // A new frame before the end of the last: the last was malformed.
            counts_.Add("malformed");
            counts_.Add("refused");
            SendBytes(std::string(1, static_cast<char>(kNegative)));
            frame_.assign(1, static_cast<char>(b));
            return;
        }
        frame_ += static_cast<char>(b);
        if (b == kEot || frame_.size() >= kFrameLength) {
            inFrame_ = false;
            HandleFrame();
        }
        return;
    }
    const uint8_t first = pairFirst_;
    pairFirst_ = 0;
    if (b == kSoh) {
        inFrame_ = true;
        frame_.assign(1, static_cast<char>(b));
    } else if (b == kPositiveFirst || b == kNegativeFirst) {
        pairFirst_ = b;
    } else if (b == kPositive && first == kPositiveFirst) {
        counts_.Add("positive");
        PairAnswered();
    } else if (b == kNegative && first == kNegativeFirst) {
        counts_.Add("negative");
        if (resendsLeft_ > 0 && !lastFrame_.empty()) {
            --resendsLeft_;
            counts_.Add("resent");
            Transmit(lastFrame_);
        } else {
            PairAnswered();  // given up on this frame
        }
    }
    // Any other byte outside a frame means nothing to the programmer.
}

void SerialEngine::HandleFrame() {
    if (frame_ != kProgramFrame) {
        counts_.Add("malformed");
        counts_.Add("refused");
        SendBytes(std::string(1, static_cast<char>(kNegative)));
        return;
    }
    counts_.Add("programframes");
    if (Strikes(SerialFault::Silent)) {
        counts_.Add("ignored");
        return;
    }
    if (Strikes(SerialFault::Refuse)) {
        counts_.Add("refused");
        SendBytes(std::string(1, static_cast<char>(kNegative)));
        return;
    }
    counts_.Add("accepted");
    SendBytes(std::string(1, static_cast<char>(kPositive)));
    if (running_) {
        // A program frame again while programming: the console lost our last frame. The
        // operation under way goes on, and the frame comes again.
        if (awaitingPair_ && !lastFrame_.empty()) Transmit(lastFrame_);
        return;
    }
    // Idle: whatever the console did not take of the last operation is forgotten.
    if (awaitingPair_) counts_.Add("superseded");
    outbox_.clear();
    awaitingPair_ = false;
    pairTimer_.stop();
    StartOperation();
}

void SerialEngine::StartOperation() {
    running_ = true;
    step_ = 0;
    lastResult_.clear();
    SendStatus(StatusFrame('A'), StatusFrame('A'));
    emit StateChanged();
    if (o_.opTimeMs == 0 && !o_.busy) {
        while (running_) Step();
        return;
    }
    stepClock_.Start(o_.RealMs(o_.opTimeMs), o_.steps);
}

// Progress "B" on each step, "R" and the result on the last; a busy programmer hangs
// before the last.
void SerialEngine::Step() {
    if (!running_) return;
    if (o_.busy && step_ + 1 >= o_.steps) return;
    ++step_;
    if (step_ < o_.steps) {
        SendStatus(StatusFrame('B'), StatusFrame('B'));
        stepClock_.Next();
        return;
    }
    SendStatus(StatusFrame('R'), StatusFrame('R'));
    Finish();
}

void SerialEngine::Finish() {
    const Outcome outcome = outcomes_.Next();
    const char c = outcome == Outcome::Good ? 'G' : outcome == Outcome::Fail ? 'F' : 'E';
    counts_.Add(outcome == Outcome::Good ? "good" : outcome == Outcome::Fail ? "fail" : "hwerror");
    running_ = false;
    lastResult_ = std::string(1, c);
    const std::string frame = StatusFrame(c);
    if (Strikes(SerialFault::Checksum)) {
        std::string bad = frame;
        bad[7] = bad[7] == 'F' ? 'E' : 'F';  // a low digit that is wrong and still hex
        SendStatus(frame, bad);
    } else if (Strikes(SerialFault::Cut)) {
        SendStatus(frame, frame.substr(0, 5));
    } else if (Strikes(SerialFault::UnknownStatus)) {
        // The unknown frame first; the console's negative pair brings the result.
        SendStatus(frame, StatusFrame(kUnknownStatus));
    } else if (Strikes(SerialFault::LowerCase)) {
        SendStatus(frame, StatusFrame(c, true));
    } else {
        SendStatus(frame, frame);
    }
    emit StateChanged();
}

void SerialEngine::SendStatus(const std::string& frame, const std::string& sent) {
    outbox_.emplace_back(frame, sent);
    SendNext();
}

void SerialEngine::SendNext() {
    if (awaitingPair_ || outbox_.empty()) return;
    auto [frame, sent] = outbox_.front();
    outbox_.pop_front();
    lastFrame_ = frame;
    resendsLeft_ = o_.serialResends;
    Transmit(sent);
}

void SerialEngine::PairAnswered() {
    awaitingPair_ = false;
    pairTimer_.stop();
    SendNext();
}

// One status frame on the line, with stray bytes before it under the noise fault; then
// the console's pair is awaited.
void SerialEngine::Transmit(const std::string& sent) {
    counts_.Add("statusframes");
    std::string bytes;
    if (Strikes(SerialFault::Noise)) {
        const int n = std::uniform_int_distribution<int>(1, 3)(noise_);
        for (int i = 0; i < n; ++i) {
            uint8_t b;
            do b = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(noise_));
            while (Meaningful(b));
            bytes += static_cast<char>(b);
            counts_.Add("noise");
        }
    }
    awaitingPair_ = true;
    pairTimer_.start(kPairWaitMs);
    SendBytes(bytes + sent);
}

void SerialEngine::SendBytes(const std::string& bytes) {
    if (line_.Fd() < 0) return;
    if (!line_.Write(bytes))
        std::fprintf(stderr, "pgsim: the serial line %s takes nothing; %zu bytes dropped\n",
                     line_.Name().c_str(), bytes.size());
}

// The configured fault strikes this time: always, or while its count lasts.
bool SerialEngine::Strikes(SerialFault fault) {
    if (o_.serialFault != fault) return false;
    if (o_.serialFaultCount != 0) {
        if (faultLeft_ <= 0) return false;
        --faultLeft_;
    }
    counts_.Add("faults");  // a test driver tells an injected silence from a slow answer by it
    return true;
}

}  // namespace pgsim
