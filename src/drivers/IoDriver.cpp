/*
 * Picks the I/O backend for a configured name and holds the error-text helpers the backends share.
 * A name that matches no backend still gives a driver object, so callers meet an error code with a
 * readable text instead of a null pointer. That object never hands out a handle: listing and
 * opening report the bad setting, and port calls report an invalid handle.
 */
#include "drivers/IoDriver.h"

#include <strings.h>

#include <cstring>

#include "drivers/ComediIoDriver.h"
#include "drivers/SimCard.h"

namespace drivers {
namespace {

// Stands in when [IO] Driver names no known backend: the card search fails with a text
// that names the bad value, so the operator sees why the machine does not move.
class CUnknownIoDriver : public CIoDriver {
public:
    explicit CUnknownIoDriver(std::string value) : value_(std::move(value)) {}
    int32_t DRV_DeviceGetNumOfList(int16_t*) override { return kErrUnknownDriverSetting; }
    int32_t DRV_DeviceGetList(DeviceListEntry*, int16_t, int16_t*) override { return kErrUnknownDriverSetting; }
    int32_t DRV_DeviceOpen(uint32_t, uint32_t* handle) override {
        if (handle) *handle = 0;
        return kErrUnknownDriverSetting;
    }
    // DRV_DeviceOpen gives out no handle here, so whatever value arrives in the port calls cannot
    // be valid.
    int32_t DRV_DioWritePortByte(uint32_t, const PortWriteParams&) override { return kErrInvalidHandle; }
    int32_t DRV_DioGetCurrentDOByte(uint32_t, const PortReadParams&) override { return kErrInvalidHandle; }
    int32_t DRV_DioReadPortByte(uint32_t, const PortReadParams&) override { return kErrInvalidHandle; }
    int32_t DRV_GetErrorMessage(int32_t code, char* text, std::size_t size) override {
        // Only this code gets the text with the configured value; the others use the shared table.
        if (code == kErrUnknownDriverSetting)
            CopyErrorText("unknown [IO] Driver \"" + value_ + "\" in the INI file (comedi or sim)", text, size);
        else
            CopyErrorText(DriverErrorText(code), text, size);
        return kOk;
    }
    int32_t DRV_DeviceClose(uint32_t* handle) override {
        if (handle) *handle = 0;
        return kErrInvalidHandle;
    }

private:
    std::string value_;
};

}  // namespace

// Returns string literals, which the caller must not free. Codes from kComediBase up would end in
// the default text, so the comedi backend translates them before coming here.
const char* DriverErrorText(int32_t code) {
    switch (code) {
    case kOk: return "The operation completed successfully.";
    case kErrInvalidHandle: return "Invalid device handle.";
    case kErrInvalidPort: return "Invalid port number.";
    case kErrInvalidDevice: return "The device is not a PCI-1750.";
    case kErrInvalidParameter: return "Invalid parameter.";
    case kErrOpenFailed: return "The device could not be opened.";
    case kErrIo: return "I/O error on the card.";
    case kErrNoDriver: return "No I/O driver.";
    case kErrUnknownDriverSetting: return "Unknown I/O driver setting.";
    default: return "Unknown driver error.";
    }
}

void CopyErrorText(const std::string& text, char* out, std::size_t size) {
    // Size 0 must be caught first, since size - 1 would wrap to a huge count. With size 50, a text
    // of 60 characters is cut to 49 plus the zero.
    if (!out || size == 0) return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

bool IsSimulatedIoDriver(const std::string& backend) { return strcasecmp(backend.c_str(), "sim") == 0; }

std::unique_ptr<CIoDriver> CreateIoDriver(const std::string& backend) {
    if (strcasecmp(backend.c_str(), "comedi") == 0) return std::make_unique<CComediIoDriver>();
    if (IsSimulatedIoDriver(backend)) return std::make_unique<CSimIoDriver>();
    return std::make_unique<CUnknownIoDriver>(backend);
}

}  // namespace drivers
