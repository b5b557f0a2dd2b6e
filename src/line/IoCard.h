#pragma once
// The line controller's I/O card: the card search, the rest state of the outputs, the
// output shadow bytes and the debounced input image, and the bit operations on them.
// Bits of 16 or more address nothing: writes do nothing, reads give 0.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "drivers/IoDriver.h"

class CLineOutput;

class CIoCard {
public:
    CIoCard(std::unique_ptr<drivers::CIoDriver> driver, CLineOutput& out);
    ~CIoCard();  // closes the card
    CIoCard(const CIoCard&) = delete;
    CIoCard& operator=(const CIoCard&) = delete;

    // The card search; 1 when a PCI-1750 is open, 0 after an ERR line.
    int OpenCard();
    // Every output off one by one (a dot each, 100 ms apart), then DO_VFON on.
    void RestState();
    // Every output off in bit order without delay, if the card is open (shut-down).
    void AllOutputsOff();
    void Close();
    bool IsOpen() const;

    // Sets or clears the bit in its port's shadow byte and writes that whole byte, under
    // the card lock, so concurrent callers never lose each other's bits. Any thread.
    void SetOutput(int bit, bool on);
    // The bit as the card drives it now (asks the driver); 0 after an ERR line.
    int ReadOutput(int bit);
    // From the input image; touches no hardware.
    int GetInput(int bit) const;
    uint8_t GetInputByte(int port) const;
    uint8_t GetOutputByte(int port) const;
    // Both shadow bytes (port 1 in the high byte) without the card lock, for the scan.
    uint16_t OutputWord() const { return outputs_.load(std::memory_order_relaxed); }

    // The scan's side: one raw input byte (false when the read failed), and the image.
    bool ReadRaw(int port, uint8_t& raw);
    // The driver's text for the last failed input read (takes the card lock).
    std::string ReadErrorText();
    void SetImageByte(int port, uint8_t image) { image_[port & 1].store(image, std::memory_order_relaxed); }

    int16_t DeviceCount() const { return deviceCount_; }
    const drivers::DeviceListEntry& DeviceEntry(int i) const { return list_[i]; }

private:
    // The driver's text for code, kept as the card's last error text; under lock_.
    std::string ErrorText(int32_t code);

    std::unique_ptr<drivers::CIoDriver> driver_;
    CLineOutput& out_;
    mutable std::mutex lock_;  // the card lock: shadow bytes, handle and driver writes
    uint32_t handle_ = 0;
    std::atomic<uint32_t> scanHandle_{0};  // copy of handle_ for the scan's reads
    int16_t deviceCount_ = 0;
    drivers::DeviceListEntry list_[3];
    uint8_t shadow_[2] = {0, 0};
    std::atomic<uint16_t> outputs_{0};  // copy of shadow_ for lock-free reads
    std::atomic<uint8_t> image_[2] = {0, 0};
    char errorText_[drivers::kErrorTextSize] = {};
    std::atomic<int32_t> lastReadError_{0};
};
