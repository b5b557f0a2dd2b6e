#pragma once
// The serial link in the console: the port COMn (CPort, owned here, its bytes sent to the
// console as WMU_SERIAL_RX) and the frame receiver that works on them.
//
// Open creates and opens the port at 9600 baud, 8 data bits, one stop bit, no parity,
// DTR and RTS off, starts its thread and resets the receiver. Close deletes the port,
// which joins its thread. The join runs on the user-interface thread, which keeps
// handling sent messages while it waits (platform::Thread::Join), so a byte that the
// port's thread is delivering at that moment is still handled: it finds no port here and
// is dropped, and the thread ends.
#include <cstdint>
#include <memory>
#include <string>

#include "app/console/SerialFrames.h"

class CPort;
class ConsoleLogic;

class SerialLink : private ISerialLine, private ISerialReceiverHost {
public:
    static constexpr uint32_t kBaudRate = 9600;
    static constexpr uint8_t kDataBits = 8;

    explicit SerialLink(ConsoleLogic& console);
    ~SerialLink() override;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // True when COMn is open and watched.
    bool Open(int32_t portNumber);
    void Close();
    bool IsOpen() const { return port_ != nullptr; }
    int32_t PortNumber() const { return portNumber_; }

    // BeginProgramming over the serial link; nothing goes out while no port is open.
    void SendProgramFrame();
    // WMU_SERIAL_RX: ignored unless the serial link is in use and the byte comes from the
    // configured port.
    void OnByte(uintptr_t byte, intptr_t portNumber);
    // SERIALINTERVAL_TIMER.
    void OnIntervalTimer();

    const CSerialReceiver& Receiver() const { return receiver_; }

private:
    // ISerialLine
    void SendBytes(const char* text) override;
    // ISerialReceiverHost
    void OnSerialResult(int32_t result) override;
    void SerialLog(const std::string& text, LogKind kind) override;
    void SerialAlarm(int voice) override;
    void ShowSerialActivity(bool lit) override;
    void StartSerialInterval(uint32_t ms) override;
    void StopSerialInterval() override;

    bool InUse() const;

    ConsoleLogic& console_;
    std::unique_ptr<CPort> port_;
    int32_t portNumber_ = 0;
    CSerialReceiver receiver_;
};
