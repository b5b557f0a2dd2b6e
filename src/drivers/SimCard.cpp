/*
 * Simulates the I/O card in memory and puts the driver interface on top of it. A SimCard holds 16
 * input levels and 16 output bits; inputs are set from outside, and output writes are reported
 * through a hook. CSimIoDriver turns handles into cards, applies the configured faults and passes
 * port calls on. Driver and card each lock their own state, and the card has a second lock for its
 * hook. Reads take the card's lock inside the driver's, while a write releases the driver's lock
 * before it enters the card.
 */
#include "drivers/SimCard.h"

namespace drivers {

// ---------------------------------------------------------------------------------------
// SimCard

SimCard::SimCard(std::string name) : name_(std::move(name)) {}

// Changes one level and keeps the other 15; bits outside 0 to 15 are ignored. Bit 9 has the mask
// 0x0200, which is bit 1 of port 1.
void SimCard::SetInputLevel(int bit, bool high) {
    if (bit < 0 || bit >= 16) return;
    std::lock_guard<std::mutex> lk(m_);
    const uint16_t mask = static_cast<uint16_t>(1u << bit);
    inputs_ = high ? (inputs_ | mask) : (inputs_ & ~mask);
}

void SimCard::SetInputLevels(uint16_t levels) {
    std::lock_guard<std::mutex> lk(m_);
    inputs_ = levels;
}

uint16_t SimCard::InputLevels() const {
    std::lock_guard<std::mutex> lk(m_);
    return inputs_;
}

// Inputs are active low: a level of 0 counts as active. With levels 0xFFFE only bit 0 is active. A
// bit out of range is reported as inactive.
bool SimCard::InputActive(int bit) const {
    if (bit < 0 || bit >= 16) return false;
    return (InputLevels() & (1u << bit)) == 0;
}

uint16_t SimCard::GetOutputs() const {
    std::lock_guard<std::mutex> lk(m_);
    return outputs_;
}

// Outputs are active high, the opposite of InputActive.
bool SimCard::GetOutput(int bit) const {
    if (bit < 0 || bit >= 16) return false;
    return (GetOutputs() & (1u << bit)) != 0;
}

SimCard::PortWrite SimCard::LastWrite(int port) const {
    std::lock_guard<std::mutex> lk(m_);
    return (port == 0 || port == 1) ? last_[port] : PortWrite{};
}

// Shares its lock with the hook call in WriteOutputPort, so it waits for a running hook, and the
// old one is not called after this returns. A hook must not call it on its own card, or it would
// wait for itself.
void SimCard::SetOutputHook(OutputHook hook) {
    std::lock_guard<std::mutex> hk(hookLock_);
    hook_ = std::move(hook);
}

// Port 0 is the low byte and port 1 the high one: inputs 0x12FF give 0x12 for port 1. The driver
// rejects ports above 1 before calling.
uint8_t SimCard::ReadInputPort(int port) const {
    std::lock_guard<std::mutex> lk(m_);
    return static_cast<uint8_t>(inputs_ >> (8 * port));
}

uint8_t SimCard::ReadOutputPort(int port) const {
    std::lock_guard<std::mutex> lk(m_);
    return static_cast<uint8_t>(outputs_ >> (8 * port));
}

void SimCard::WriteOutputPort(int port, uint16_t mask, uint8_t state) {
    // The hook lock is taken first and held over the hook call, so that hooks see the
    // writes in the order the card took them.
    std::lock_guard<std::mutex> hk(hookLock_);
    PortWrite w;
    {
        std::lock_guard<std::mutex> lk(m_);
        const unsigned shift = 8 * static_cast<unsigned>(port);
        const uint16_t m = static_cast<uint16_t>((mask & 0xFFu) << shift);
        // Only bits under the mask change. With outputs 0x1234, port 1, mask 0x0F and state 0xFF,
        // m is 0x0F00 and the result 0x1F34.
        outputs_ = static_cast<uint16_t>((outputs_ & ~m) | ((uint16_t{state} << shift) & m));
        w = PortWrite{port, mask, state, outputs_};
        last_[port] = w;
        ++writes_;
    }
    // The state lock is already released, so the hook may read the card and set its inputs. It
    // must not write outputs of the same card, because the hook lock is still held.
    if (hook_) hook_(w);
}

// One card for the whole process, made at the first call. Drivers built without a device list use
// it, so code that sets its inputs reaches the same card.
SimCard& SimCard::Default() {
    static SimCard card;
    return card;
}

// ---------------------------------------------------------------------------------------
// CSimIoDriver

CSimIoDriver::CSimIoDriver() : CSimIoDriver({Device{SimCard::Default().Name(), &SimCard::Default()}}) {}

// The open flags run parallel to the devices: the same index means the same device in both.
CSimIoDriver::CSimIoDriver(std::vector<Device> devices)
    : devices_(std::move(devices)), open_(devices_.size(), false) {}

void CSimIoDriver::SetFaults(const Faults& f) {
    std::lock_guard<std::mutex> lk(m_);
    faults_ = f;
}

int32_t CSimIoDriver::DRV_DeviceGetNumOfList(int16_t* count) {
    if (!count) return kErrInvalidParameter;
    std::lock_guard<std::mutex> lk(m_);
    if (faults_.count) return kErrIo;
    *count = static_cast<int16_t>(devices_.size());
    return kOk;
}

int32_t CSimIoDriver::DRV_DeviceGetList(DeviceListEntry* list, int16_t maxEntries, int16_t* returned) {
    if (!list || !returned || maxEntries < 0) return kErrInvalidParameter;
    std::lock_guard<std::mutex> lk(m_);
    if (faults_.list) return kErrIo;
    int16_t n = 0;
    for (size_t i = 0; i < devices_.size() && n < maxEntries; ++i, ++n) {
        list[n] = DeviceListEntry{};
        // The device number is the index in devices_, which DRV_DeviceOpen expects back.
        list[n].deviceNumber = static_cast<uint32_t>(i);
        CopyErrorText(devices_[i].name, list[n].name, sizeof list[n].name);
    }
    *returned = n;
    return kOk;
}

int32_t CSimIoDriver::DRV_DeviceOpen(uint32_t deviceNumber, uint32_t* handle) {
    if (!handle) return kErrInvalidParameter;
    std::lock_guard<std::mutex> lk(m_);
    *handle = 0;
    if (deviceNumber >= devices_.size()) return kErrInvalidDevice;
    // A device listed without a card shows up in the list but cannot be opened.
    if (!devices_[deviceNumber].card) return kErrOpenFailed;
    // Opening a device twice gives the same handle and sets one flag, so a single close ends both
    // uses.
    open_[deviceNumber] = true;
    *handle = kHandleBase + deviceNumber;
    return kOk;
}

SimCard* CSimIoDriver::CardOf(uint32_t handle) const {
    const int d = DeviceOfHandle(handle);
    return d < 0 ? nullptr : devices_[static_cast<size_t>(d)].card;
}

// Turns a handle back into a device index, or -1. The caller holds the driver's lock. Handles
// below the base are refused before the subtraction, which would wrap, and the flag makes the
// handle of a closed device invalid.
int CSimIoDriver::DeviceOfHandle(uint32_t handle) const {
    if (handle < kHandleBase) return -1;
    const uint32_t i = handle - kHandleBase;
    if (i >= devices_.size() || !open_[i]) return -1;
    return static_cast<int>(i);
}

int32_t CSimIoDriver::DRV_DioWritePortByte(uint32_t handle, const PortWriteParams& params) {
    SimCard* card;
    {
        std::lock_guard<std::mutex> lk(m_);
        card = CardOf(handle);
        if (!card) return kErrInvalidHandle;
        if (params.port > 1) return kErrInvalidPort;
        if (faults_.write) return kErrIo;
    }
    // Runs without the driver's lock, so a hook that calls back into this driver to read a port
    // does not block on it.
    card->WriteOutputPort(params.port, params.mask, static_cast<uint8_t>(params.state));
    return kOk;
}

int32_t CSimIoDriver::DRV_DioGetCurrentDOByte(uint32_t handle, const PortReadParams& params) {
    std::lock_guard<std::mutex> lk(m_);
    SimCard* card = CardOf(handle);
    if (!card) return kErrInvalidHandle;
    if (params.port > 1) return kErrInvalidPort;
    if (!params.value) return kErrInvalidParameter;
    // The simulated fault comes after the argument checks, so a bad handle or port still gets its
    // own code; the caller's value stays untouched.
    if (faults_.readBack) return kErrIo;
    *params.value = card->ReadOutputPort(params.port);
    return kOk;
}

int32_t CSimIoDriver::DRV_DioReadPortByte(uint32_t handle, const PortReadParams& params) {
    std::lock_guard<std::mutex> lk(m_);
    SimCard* card = CardOf(handle);
    if (!card) return kErrInvalidHandle;
    if (params.port > 1) return kErrInvalidPort;
    if (!params.value) return kErrInvalidParameter;
    if (faults_.read) return kErrIo;
    *params.value = card->ReadInputPort(params.port);
    return kOk;
}

int32_t CSimIoDriver::DRV_GetErrorMessage(int32_t code, char* text, std::size_t size) {
    CopyErrorText(DriverErrorText(code), text, size);
    return kOk;
}

int32_t CSimIoDriver::DRV_DeviceClose(uint32_t* handle) {
    if (!handle) return kErrInvalidParameter;
    std::lock_guard<std::mutex> lk(m_);
    const int d = DeviceOfHandle(*handle);
    if (d < 0) return kErrInvalidHandle;
    // Only the flag is cleared; the card keeps its outputs and inputs for the next open.
    open_[static_cast<size_t>(d)] = false;
    *handle = 0;
    return kOk;
}

}  // namespace drivers
