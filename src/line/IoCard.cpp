/*
 * Opens the I/O card through the driver, switches its outputs and hands out its inputs. The output
 * path keeps a shadow byte per port under the card lock, because the driver writes a whole port at
 * a time. On the input path ReadRaw fetches bytes for the scan without that lock, and GetInput
 * reads the debounced image the scan stores. Error text is gathered under the lock and logged
 * after its release.
 */
#include "line/IoCard.h"

#include <algorithm>
#include <cstring>

#include "line/IoMap.h"
#include "line/LineOutput.h"
#include "platform/Clock.h"

using line::kIoBits;
using line::MaskOf;
using line::PortOf;

// driver must not be null, as no method tests it, and out must outlive the card, which keeps a
// reference.
CIoCard::CIoCard(std::unique_ptr<drivers::CIoDriver> driver, CLineOutput& out)
    : driver_(std::move(driver)), out_(out) {}

CIoCard::~CIoCard() { Close(); }

std::string CIoCard::ErrorText(int32_t code) {
    // Emptied first, so that a code for which the driver writes no text does not return the
    // previous message.
    errorText_[0] = '\0';
    driver_->DRV_GetErrorMessage(code, errorText_, sizeof errorText_);
    return std::string(errorText_) + "\r\n";
}

int CIoCard::OpenCard() {
    out_.Log("Search built-in card.\r\n");
    std::string err;
    {
        std::lock_guard<std::mutex> lk(lock_);
        int16_t count = 0;
        int32_t rc = driver_->DRV_DeviceGetNumOfList(&count);
        if (rc != 0) {
            err = ErrorText(rc);
        } else if (count <= 0) {
            err = "Not found I/O card\r\n";
        } else {
            // list_ has room for 3 entries, so further devices are not looked at.
            deviceCount_ = std::min<int16_t>(count, 3);
            int16_t returned = 0;
            rc = driver_->DRV_DeviceGetList(list_, deviceCount_, &returned);
            if (rc != 0) {
                err = ErrorText(rc);
            } else {
                for (int i = 0; i < std::min(returned, deviceCount_); ++i) {
                    if (!std::strstr(list_[i].name, "PCI-1750")) continue;
                    // The last matching entry decides; one opened before it is released.
                    if (handle_) driver_->DRV_DeviceClose(&handle_);
                    if (driver_->DRV_DeviceOpen(list_[i].deviceNumber, &handle_) != 0) handle_ = 0;
                }
                if (handle_ == 0) err = "Device PCI-1750 open error\r\n";
                // ReadRaw uses this copy because it runs without lock_; a change of handle_ must
                // be followed by this store.
                scanHandle_.store(handle_);
            }
        }
    }
    if (!err.empty()) {
        out_.Err(err);
        return 0;
    }
    return 1;
}

void CIoCard::RestState() {
    out_.Log("Initial I/O.");
    // Takes at least 1.6 s (16 bits at 100 ms each) and clears DO_VFON as well, so that output is
    // switched on only after the loop.
    for (int bit = 0; bit < kIoBits; ++bit) {
        SetOutput(bit, false);
        out_.Log(".");
        platform::SleepMs(100);
    }
    out_.Output(" OK\r\n", LOG_NOTIFY);
    SetOutput(DO_VFON, true);
}

void CIoCard::AllOutputsOff() {
    // IsOpen and SetOutput each take lock_, and std::mutex is not recursive, so it must not be
    // held here.
    if (!IsOpen()) return;
    for (int bit = 0; bit < kIoBits; ++bit) SetOutput(bit, false);
}

void CIoCard::Close() {
    std::lock_guard<std::mutex> lk(lock_);
    // handle_ is 0 after a first Close, so the destructor's later call skips the driver.
    if (handle_) driver_->DRV_DeviceClose(&handle_);
    handle_ = 0;
    scanHandle_.store(0);
}

bool CIoCard::IsOpen() const {
    std::lock_guard<std::mutex> lk(lock_);
    return handle_ != 0;
}

void CIoCard::SetOutput(int bit, bool on) {
    if (bit < 0 || bit >= kIoBits) return;
    const uint16_t port = static_cast<uint16_t>(PortOf(bit));
    std::string err;
    {
        std::lock_guard<std::mutex> lk(lock_);
        uint8_t& shadow = shadow_[port];
        // Switching bit 10 on sets mask 0x04 in port 1; with that port empty before and port 0 at
        // 0x80, outputs_ becomes 0x0480. A failed write does not undo the shadow, so the next
        // write to the port carries the bit again.
        shadow = on ? (shadow | MaskOf(bit)) : (shadow & ~MaskOf(bit));
        outputs_.store(static_cast<uint16_t>(shadow_[0] | (shadow_[1] << 8)), std::memory_order_relaxed);
        drivers::PortWriteParams w{port, 0xFFFF, shadow};
        int32_t rc = driver_->DRV_DioWritePortByte(handle_, w);
        if (rc == 0) {
            uint16_t current = 0;
            rc = driver_->DRV_DioGetCurrentDOByte(handle_, drivers::PortReadParams{port, &current});
        }
        if (rc != 0) err = ErrorText(rc);
    }
    if (!err.empty()) out_.Err(err);  // reported outside the card lock
}

int CIoCard::ReadOutput(int bit) {
    if (bit < 0 || bit >= kIoBits) return 0;
    const uint16_t port = static_cast<uint16_t>(PortOf(bit));
    std::string err;
    uint16_t current = 0;
    {
        std::lock_guard<std::mutex> lk(lock_);
        const int32_t rc = driver_->DRV_DioGetCurrentDOByte(handle_, drivers::PortReadParams{port, &current});
        if (rc != 0) err = ErrorText(rc);
    }
    if (!err.empty()) {
        out_.Err(err);
        return 0;
    }
    return (current & MaskOf(bit)) ? 1 : 0;
}

int CIoCard::GetInput(int bit) const {
    if (bit < 0 || bit >= kIoBits) return 0;
    return (image_[PortOf(bit)].load(std::memory_order_relaxed) & MaskOf(bit)) ? 1 : 0;
}

uint8_t CIoCard::GetInputByte(int port) const {
    if (port < 0 || port > 1) return 0;
    return image_[port].load(std::memory_order_relaxed);
}

uint8_t CIoCard::GetOutputByte(int port) const {
    if (port < 0 || port > 1) return 0;
    std::lock_guard<std::mutex> lk(lock_);
    return shadow_[port];
}

std::string CIoCard::ReadErrorText() {
    std::lock_guard<std::mutex> lk(lock_);
    return ErrorText(lastReadError_.load(std::memory_order_relaxed));
}

bool CIoCard::ReadRaw(int port, uint8_t& raw) {
    // Without the card lock: the backends are thread-safe, and the scan must not wait
    // behind a slow output write. A failed read is not reported (the scan skips the port).
    uint16_t v = 0;
    const int32_t rc = driver_->DRV_DioReadPortByte(scanHandle_.load(std::memory_order_relaxed),
                                                    drivers::PortReadParams{static_cast<uint16_t>(port), &v});
    if (rc != 0) {
        // Kept until the next failure; a good read does not clear it. raw stays as the caller set
        // it.
        lastReadError_.store(rc, std::memory_order_relaxed);
        return false;
    }
    raw = static_cast<uint8_t>(v);
    return true;
}
