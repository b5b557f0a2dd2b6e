/*
 * Plays the programmer's side of the remote link on the Qt event loop. A one-shot timer drives
 * TryConnect until a handshake succeeds; from then on the socket notifier calls OnReadable, which
 * cuts the input into lines for HandleLine. Operations advance by ticks of the step timer through
 * Step and end in Finish, with opCode_ telling whether one is running. Reply only collects text
 * while a batch is open, and Changed sends it before it signals the window. A lost connection
 * drops the operation and leads back to the connect timer, or to Finished after a close command.
 */
#include "sim/pgsim/PgSimEngine.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "remotelib/Handshake.h"
#include "remotelib/Wire.h"
#include "sim/pgsim/DataFiles.h"

namespace pgsim {

namespace {
// Registered up front, so the counts show these names from the beginning, at 0 and in this order.
constexpr std::initializer_list<const char*> kCountKeys = {
    "connects", "lines",   "program", "verify", "erase",  "stop",    "status",
    "loadproject", "loadfile", "show", "hide", "close",  "counts",  "unknown",
    "good",     "fail",    "hwerror", "stopped", "raised"};

std::string Hex8(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// Pads the number with zeros to eight digits: 1000 is sent as 00001000.
std::string Serial(const std::string& mode, uint32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08u", n);
    return "devserialnumber: " + mode + "\\*/n\\*/" + buf;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }
}  // namespace

Engine::Engine(const Options& o, Counts& counts, Outcomes& outcomes, QObject* parent)
    : QObject(parent), o_(o), counts_(counts), outcomes_(outcomes), starter_(::getppid()),
      manufacturer_(o.manufacturer), device_(o.device), visible_(!o.headless) {
    counts_.Register(kCountKeys);
    counts_.SetTail([this] { return std::string("visible=") + (visible_ ? "1" : "0"); });
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, &Engine::TryConnect);
    connect(&stepTimer_, &QTimer::timeout, this, &Engine::Step);
}

// The last write comes before the tail is removed, so the final file still has its visible= line.
// The counts belong to the caller and outlive this engine, hence the tail must not stay behind.
Engine::~Engine() {
    Disconnect();
    counts_.Write();
    counts_.SetTail(nullptr);  // the tail names this engine's state
}

void Engine::Begin() {
    // Puts the file in place with its zeros before the first connection.
    counts_.Write();
    connectTimer_.start(o_.RealMs(o_.connectDelayMs));
}

// A pgsim that the console started ("/enableremote...") belongs to that console: once it
// is gone (we have been handed to another parent) there is nobody to reconnect to.
bool Engine::StarterGone() const { return o_.remoteEnabled && ::getppid() != starter_; }

// Connect attempts repeat every retry interval, so the same text is printed once only. A
// successful connect clears the memory, and the same problem is then reported anew.
void Engine::Complain(const std::string& text) {
    if (text == lastComplaint_) return;
    lastComplaint_ = text;
    std::fprintf(stderr, "pgsim: %s\n", text.c_str());
}

void Engine::Raise() {
    Count("raised");
    visible_ = !o_.headless;
    emit VisibilityRequested(visible_);
    Changed();
}

void Engine::TryConnect() {
    if (fd_ >= 0) return;
    if (StarterGone()) {
        std::fprintf(stderr, "pgsim: the console that started us has gone; ending\n");
        emit Finished();
        return;
    }
    // No key, no connection: the console lets in only who proves to know it.
    remoteauth::Key key;
    std::string error;
    if (!remoteauth::ReadKey(o_.KeyPath(), key, error)) {
        Complain(error + "; waiting for the console to make it");
        connectTimer_.start(o_.RealMs(o_.retryMs));
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int rc = ::getaddrinfo(o_.address.c_str(), o_.port.c_str(), &hints, &list);
    if (rc != 0) {
        std::fprintf(stderr, "pgsim: cannot resolve %s port %s: %s\n", o_.address.c_str(),
                     o_.port.c_str(), ::gai_strerror(rc));
        connectTimer_.start(o_.RealMs(o_.retryMs));
        return;
    }
    // Tries the resolved addresses in turn, for example IPv6 and IPv4 of one host name, and stops
    // at the first that both connects and passes the handshake.
    for (addrinfo* a = list; a && fd_ < 0; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            continue;
        }
        int one = 1;  // replies go out line by line, without waiting
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Nothing of ours goes to a listener that does not prove it is our console.
        if (!remoteauth::ClientHandshake(fd, key, error)) {
            Complain("not connected to " + o_.address + " port " + o_.port + ": " + error);
            ::close(fd);
            continue;
        }
        // Set only after the handshake, so neither Connected nor Reply ever takes an unproven
        // socket for the console.
        fd_ = fd;
    }
    ::freeaddrinfo(list);
    if (fd_ < 0) {
        connectTimer_.start(o_.RealMs(o_.retryMs));
        return;
    }
    lastComplaint_.clear();
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &Engine::OnReadable);
    Count("connects");
    ReplyBatch batch(*this);
    Reply("clienprogramisreadyanswer: isready");
    Reply("curdevice: " + manufacturer_ + " #### " + device_);
    Changed();
}

void Engine::Disconnect() {
    // This can run inside the notifier's own activated signal, by way of OnReadable, so the object
    // is switched off now and deleted later by the event loop. It must be off before the
    // descriptor is closed.
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Half a line from the old connection must not become the start of the first command on the
    // next one.
    in_.clear();
    out_.clear();
}

void Engine::OnReadable() {
    char buf[4096];
    ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    // Nothing to read after all, or a signal came in between: the connection is still good and the
    // notifier will call again.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
        // The console went away: wait for it to come back, as the real application does,
        // unless it had told us to close (then it is gone for good).
        Disconnect();
        // A running operation ends here without a result: no outcome is drawn and nothing is
        // counted.
        stepTimer_.stop();
        opCode_ = 0;
        Changed();
        if (closeReceived_) {
            emit Finished();
            return;
        }
        connectTimer_.start(o_.RealMs(o_.retryMs));
        return;
    }
    in_.append(buf, static_cast<std::size_t>(n));
    ReplyBatch batch(*this);
    std::size_t nl;
    // One read may bring several commands or part of one; a part stays in in_ until its newline
    // arrives. The descriptor is tested each time round because a close command disconnects inside
    // HandleLine, and the commands behind it are then dropped.
    while (fd_ >= 0 && (nl = in_.find('\n')) != std::string::npos) {
        std::string line = in_.substr(0, nl);
        in_.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        HandleLine(line);
    }
}

void Engine::Reply(const std::string& line) {
    // In silent mode the commands are still carried out and counted; only the answers are missing.
    if (o_.silent || fd_ < 0) return;
    out_ += line;
    out_ += '\n';
    if (batching_ == 0) SendReplies();
}

// The replies go out before the window hears of the change, so that they never wait for it.
void Engine::Changed() {
    SendReplies();
    emit StateChanged();
}

void Engine::SendReplies() {
    std::string out;
    // Emptying out_ first means a later call, such as the end of the batch after Changed, does not
    // send the same lines twice.
    out.swap(out_);
    if (fd_ < 0 || out.empty()) return;
    const char* p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
        ssize_t n = ::send(fd_, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        // send may take fewer bytes than offered, so the loop goes on with the rest.
        left -= static_cast<std::size_t>(n);
    }
}

void Engine::HandleLine(const std::string& line) {
    namespace w = remotewire;
    Count("lines");
    std::string word = line.substr(0, line.find(' '));
    // The argument is everything after the first space, so it may hold spaces itself; a bare word
    // gives an empty one.
    std::string arg = line.size() > word.size() ? w::DecodeArg(line.substr(word.size() + 1)) : "";
    if (word == w::kProgram || word == w::kVerify || word == w::kErase) {
        Count(word);
        StartOperation(word);
    } else if (word == w::kStop) {
        Count(word);
        // A stop while idle is counted under its own word but gets no answer.
        if (opCode_) {
            // Ends the operation without a result word: the console clears its busy flag.
            stepTimer_.stop();
            opCode_ = 0;
            lastResult_ = "stopped";
            Count("stopped");
            Reply("opresult: oprStopped");
        }
    } else if (word == w::kStatus) {
        Count(word);
        if (opCode_) Reply("optype: " + phase_ + " progress " + std::to_string(progress_));
    } else if (word == w::kLoadProject || word == w::kLoadFile) {
        Count(word);
        Load(word == w::kLoadProject, arg);
    } else if (word == w::kShow || word == w::kHide) {
        visible_ = word == w::kShow;
        Count(word);
        emit VisibilityRequested(visible_);
    } else if (word == w::kClose) {
        Count(word);
        // Noted even when the close is ignored: the engine then stays connected, and ends once the
        // console drops the link.
        closeReceived_ = true;
        if (!o_.ignoreClose) {
            Disconnect();
            emit Finished();
        }
    } else if (word == "counts") {
        // Counted before the text is made, so the answer includes this very request.
        Count(word);
        Reply("logline: received " + CountsText());
    } else {
        Count("unknown");
        Reply("logline: unknown command");
    }
    Changed();
}

void Engine::StartOperation(const std::string& op) {
    if (opCode_) {
        Reply("programisbusy");
        return;
    }
    // Any value but 0 means running. Finish tests for 6, as only programming moves the serial
    // number on.
    opCode_ = op == remotewire::kVerify ? 5 : op == remotewire::kProgram ? 6 : 7;
    opName_ = op;
    phases_ = op == remotewire::kProgram ? std::vector<std::string>{"program", "verify"}
                                         : std::vector<std::string>{op};
    phaseIndex_ = 0;
    stepInPhase_ = 0;
    progress_ = 0;
    phase_ = phases_[0];
    Reply("programisbusy");
    // With no duration the result follows within the same call and no progress is reported. A busy
    // simulator takes the stepped way instead, since Finish would end the operation.
    if (o_.opTimeMs == 0 && !o_.busy) {
        Finish();
        return;
    }
    // The time covers the whole operation, not a phase: programming with 4 steps per phase is
    // spread over 8 steps.
    stepClock_.Start(o_.RealMs(o_.opTimeMs), static_cast<int>(phases_.size()) * o_.steps);
}

void Engine::Step() {
    if (!opCode_) return;
    ReplyBatch batch(*this);
    // With 4 steps the progress stops at 75 percent, and programming never gets to its verify
    // phase. With 1 step there is no report at all.
    if (o_.busy && stepInPhase_ + 1 >= o_.steps) return;  // hangs just before the end
    ++stepInPhase_;
    // Whole-number division: 3 steps report 33, 66 and 100.
    progress_ = stepInPhase_ * 100 / o_.steps;
    Reply("optype: " + phase_ + " progress " + std::to_string(progress_));
    if (stepInPhase_ >= o_.steps) {
        if (++phaseIndex_ >= phases_.size()) {
            Finish();
            return;
        }
        phase_ = phases_[phaseIndex_];
        stepInPhase_ = 0;
    }
    stepClock_.Next();
    Changed();
}

void Engine::Finish() {
    const Outcome outcome = outcomes_.Next();
    const std::string word = outcome == Outcome::Good   ? "oprGood"
                             : outcome == Outcome::Fail ? "oprFail"
                                                        : "oprHWError";
    Count(word == "oprGood" ? "good" : word == "oprFail" ? "fail" : "hwerror");
    // Must be worked out before opCode_ is cleared in the next line.
    bool programmed = opCode_ == 6 && word == "oprGood";
    opCode_ = 0;
    progress_ = 100;
    lastResult_ = word;
    Reply("opresult: " + word);
    if (programmed && !serialMode_.empty()) {
        // The number sent is the next one to use: a project with SerialStart=1000 announces 1000
        // when loaded and 1001 after the first good programming. Failed operations, verify and
        // erase leave it alone.
        ++serial_;
        Reply(Serial(serialMode_, serial_));
    }
    Changed();
}

// Answers a load command, and changes the engine's state only once the file has been read without
// error, so a refused load keeps the former device, checksum and serial number. HandleLine calls
// Changed afterwards.
void Engine::Load(bool project, const std::string& path) {
    if (opCode_) {
        Reply("loadresult: frcancelled");
        return;
    }
    if (o_.loadFail) {
        Reply("loadresult: frerror");
        return;
    }
    if (project) {
        // The current maker and device go in as defaults for a project that does not name its own.
        ProjectResult p = ReadProjectFile(path, manufacturer_, device_);
        if (!p.ok) {
            Reply("infoline: load refused: " + p.error);
            Reply("loadresult: frerror");
            return;
        }
        manufacturer_ = p.manufacturer;
        device_ = p.device;
        checksum_ = p.checksum;
        serialMode_ = p.serialMode;
        serial_ = p.serialStart;
    } else {
        DataResult d = ReadDataFile(path);
        if (!d.ok) {
            Reply("infoline: load refused: " + d.error);
            Reply("loadresult: frerror");
            return;
        }
        // A data file replaces the checksum only; device and serial numbering stay as the last
        // project set them.
        checksum_ = d.checksum;
    }
    loadedPath_ = path;
    Reply("loadresult: frgood " + BaseName(path));
    Reply("curdevice: " + manufacturer_ + " #### " + device_);
    Reply("getdevchecksumresult:" + Hex8(checksum_));
    if (project)
        Reply(serialMode_.empty() ? std::string("devserialnumber: None") : Serial(serialMode_, serial_));
}

// Counted before any answer goes out, so whoever sees the answer finds the count.
void Engine::Count(const std::string& key) { counts_.Add(key); }

std::string Engine::CountsText() const { return counts_.Text(); }

}  // namespace pgsim
