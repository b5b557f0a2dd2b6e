#pragma once
// CPort: one serial port COMn and the thread that watches it.
//
// COMn is the device that [SERIAL] Device names for n (%d stands for n-1), opened
// exclusively: TIOCEXCL keeps other openers out, and an flock keeps out the ones TIOCEXCL
// lets through (root). Every received byte is sent to the owner as WMU_SERIAL_RX (the
// thread waits until it was handled); failures are sent as kind-4 WMU_LOG_LINE texts.
//
// The thread waits with poll over the port and two eventfds owned by the port, the
// shutdown and the send event (platform::Event has no descriptor to poll). Priority when
// several are ready: shutdown, port, send.
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/Thread.h"
#include "platform/UiQueue.h"

class CPort {
public:
    static constexpr std::size_t kSendBufferSize = 1024;

    CPort();
    ~CPort();
    CPort(const CPort&) = delete;
    CPort& operator=(const CPort&) = delete;

    // 1 open, 0 failed (one kind-4 line to the owner names the failed step). stopBits:
    // 0 one, 1 one and a half (taken as two), 2 two; parity: 0 none, 1 odd, 2 even,
    // 3 mark, 4 space; dtr and rts: 0 off, 1 on, 2 handshake.
    int Open(platform::MessageTarget* owner, int32_t portNumber, uint32_t baudRate, uint8_t dataBits,
             uint8_t stopBits, uint8_t parity, uint8_t dtrMode, uint8_t rtsMode);
    // 1 started, 0 a thread already runs (or the port is not open).
    int StartMonitoring();
    // Copies text up to its first zero byte, at most 1023 bytes, for the thread to write.
    // A text given while the one before is still waiting to be written is added behind
    // it (as far as the buffer holds), so that an answer and a frame sent in quick
    // succession both go out.
    void Send(const char* text);

    // The device path of COMn by the [SERIAL] Device pattern.
    static std::string DevicePath(int32_t portNumber);

    int32_t PortNumber() const { return port_; }
    // How often the thread has woken from its wait (an idle or gone port adds none).
    uint64_t Wakeups() const;

private:
    void Run();
    bool ReadInput();  // false when the port went away
    void WriteSendBuffer();
    void ReportError(const char* step, int err);
    void ClosePort();
    void StopThread();

    platform::MessageTarget* owner_ = nullptr;
    int32_t port_ = 0;
    uint8_t rtsMode_ = 0;
    int fd_ = -1;
    int shutdownFd_ = -1;
    int sendFd_ = -1;
    mutable std::mutex lock_;
    char sendBuffer_[kSendBufferSize] = {};
    std::size_t sendLength_ = 0;  // under lock_: bytes waiting in sendBuffer_ to be written
    platform::Thread thread_;
    bool gone_ = false;  // the port went away (hang-up, I/O error): the thread stops using it
    uint64_t wakeups_ = 0;
};
