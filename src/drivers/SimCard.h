#pragma once
// The simulated PCI-1750: 16 outputs it records and 16 input lines that a test or the
// simulated machine drives, and the "sim" driver backend that lists such cards.
//
// Levels are electrical, as the real card sees them: an input is active (a sensor sees
// something, a switch is pressed) while its line is low, so an idle machine reads 0xFF on
// both input ports. Outputs are bit = 1 for on. Everything is thread-safe.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/IoDriver.h"

namespace drivers {

constexpr const char* kSimCardName = "PCI-1750 I/O=b800H (simulated)";

class SimCard {
public:
    explicit SimCard(std::string name = kSimCardName);
    SimCard(const SimCard&) = delete;
    SimCard& operator=(const SimCard&) = delete;

    const std::string& Name() const { return name_; }

    // --- inputs (bit 0..15; other bits are ignored) ---
    void SetInputLevel(int bit, bool high);
    // Convenience for models and tests: active means the line is pulled low.
    void SetInputActive(int bit, bool active) { SetInputLevel(bit, !active); }
    void SetInputLevels(uint16_t levels);
    uint16_t InputLevels() const;
    bool InputActive(int bit) const;

    // --- outputs ---
    uint16_t GetOutputs() const;
    bool GetOutput(int bit) const;

    // One write of an output port as the driver made it, with the outputs afterwards.
    struct PortWrite {
        int port = 0;
        uint16_t mask = 0;
        uint8_t state = 0;
        uint16_t outputs = 0;
    };
    // Called after every output write, in the order of the writes, on the writing thread
    // and outside the card's state lock (so it may set inputs; it must not write outputs).
    using OutputHook = std::function<void(const PortWrite&)>;
    void SetOutputHook(OutputHook hook);
    uint64_t WriteCount() const { return writes_.load(); }
    PortWrite LastWrite(int port) const;

    // --- the driver's side ---
    uint8_t ReadInputPort(int port) const;
    uint8_t ReadOutputPort(int port) const;
    void WriteOutputPort(int port, uint16_t mask, uint8_t state);

    // The process's simulated card, listed by the "sim" backend of CreateIoDriver().
    static SimCard& Default();

private:
    const std::string name_;
    mutable std::mutex m_;
    uint16_t inputs_ = 0xFFFF;  // all lines high: nothing active
    uint16_t outputs_ = 0;
    PortWrite last_[2];
    std::atomic<uint64_t> writes_{0};
    std::mutex hookLock_;  // keeps hook calls in write order
    OutputHook hook_;
};

// The "sim" backend: lists its devices in the given order; device number = list index.
class CSimIoDriver : public CIoDriver {
public:
    struct Device {
        std::string name;
        SimCard* card = nullptr;  // null: the device is listed but cannot be opened
    };
    // Calls that fail on purpose, for tests of the error paths (all off by default).
    struct Faults {
        bool count = false;
        bool list = false;
        bool write = false;
        bool readBack = false;
        bool read = false;
    };

    // The default card alone.
    CSimIoDriver();
    explicit CSimIoDriver(std::vector<Device> devices);

    void SetFaults(const Faults& f);

    int32_t DRV_DeviceGetNumOfList(int16_t* count) override;
    int32_t DRV_DeviceGetList(DeviceListEntry* list, int16_t maxEntries, int16_t* returned) override;
    int32_t DRV_DeviceOpen(uint32_t deviceNumber, uint32_t* handle) override;
    int32_t DRV_DioWritePortByte(uint32_t handle, const PortWriteParams& params) override;
    int32_t DRV_DioGetCurrentDOByte(uint32_t handle, const PortReadParams& params) override;
    int32_t DRV_DioReadPortByte(uint32_t handle, const PortReadParams& params) override;
    int32_t DRV_GetErrorMessage(int32_t code, char* text, std::size_t size) override;
    int32_t DRV_DeviceClose(uint32_t* handle) override;

    // Which device a handle stands for (-1 when none), for tests.
    int DeviceOfHandle(uint32_t handle) const;

private:
    SimCard* CardOf(uint32_t handle) const;

    static constexpr uint32_t kHandleBase = 0x1750;
    std::vector<Device> devices_;
    std::vector<bool> open_;
    mutable std::mutex m_;
    Faults faults_;
};

}  // namespace drivers
