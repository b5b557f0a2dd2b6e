#pragma once
// The digital I/O driver interface: exactly the driver calls the line controller makes on
// its PCI-1750 card, with their parameter blocks. Every call returns an error code, 0 for
// success; DRV_GetErrorMessage turns any other code into a readable text.
//
// Backends: the real card through comedilib (ComediIoDriver.h) and the simulated card
// (SimCard.h). CreateIoDriver() makes the one named by the INI file's [IO] Driver, which
// the program's assembly reads (app/LineAssembly.h) and passes in:
//
//   "comedi": the PCI-1750 through comedilib and the kernel's adv_pci_dio driver; every
//             /dev/comediN whose board is "pci1750" is listed.
//   "sim":    the simulated card, listed as "PCI-1750 I/O=b800H (simulated)"; the
//             simulated machine drives its inputs.
//   Names are compared without regard to case. Any other name lists no card and makes
//   the card search fail with a message naming the bad value.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace drivers {

// One entry of the device list: the driver's device number and the device's name.
struct DeviceListEntry {
    uint32_t deviceNumber = 0;
    char name[50] = {};  // zero-terminated
};

// DRV_DioWritePortByte: port 0 or 1, mask (0xFFFF: the whole byte), the byte to drive.
struct PortWriteParams {
    uint16_t port = 0;
    uint16_t mask = 0xFFFF;
    uint16_t state = 0;
};

// DRV_DioReadPortByte and DRV_DioGetCurrentDOByte: the port and where the byte goes.
struct PortReadParams {
    uint16_t port = 0;
    uint16_t* value = nullptr;
};

// Error codes shared by the backends (comedilib errors carry their errno above kComediBase).
enum DriverError : int32_t {
    kOk = 0,
    kErrInvalidHandle = 1,
    kErrInvalidPort = 2,
    kErrInvalidDevice = 3,
    kErrInvalidParameter = 4,
    kErrOpenFailed = 5,
    kErrIo = 6,
    kErrNoDriver = 7,
    kErrUnknownDriverSetting = 8,
    kComediBase = 0x10000,
};

// Size of the error text buffer the card operations hand to DRV_GetErrorMessage.
constexpr std::size_t kErrorTextSize = 256;

class CIoDriver {
public:
    virtual ~CIoDriver() = default;

    virtual int32_t DRV_DeviceGetNumOfList(int16_t* count) = 0;
    // Fills up to maxEntries entries in the driver's order; *returned says how many.
    virtual int32_t DRV_DeviceGetList(DeviceListEntry* list, int16_t maxEntries, int16_t* returned) = 0;
    virtual int32_t DRV_DeviceOpen(uint32_t deviceNumber, uint32_t* handle) = 0;
    virtual int32_t DRV_DioWritePortByte(uint32_t handle, const PortWriteParams& params) = 0;
    virtual int32_t DRV_DioGetCurrentDOByte(uint32_t handle, const PortReadParams& params) = 0;
    virtual int32_t DRV_DioReadPortByte(uint32_t handle, const PortReadParams& params) = 0;
    // Writes a zero-terminated text of at most size-1 characters into text.
    virtual int32_t DRV_GetErrorMessage(int32_t code, char* text, std::size_t size) = 0;
    // Releases the device and sets *handle to 0.
    virtual int32_t DRV_DeviceClose(uint32_t* handle) = 0;
};

// The texts of the shared codes (backends add their own above these).
const char* DriverErrorText(int32_t code);
// Copies text into a caller's buffer, cut to size-1 characters (helper of the backends).
void CopyErrorText(const std::string& text, char* out, std::size_t size);

// The backend when nothing is configured: the real card.
inline constexpr const char* kDefaultIoDriver = "comedi";

// The backend of the given name (see the block above).
std::unique_ptr<CIoDriver> CreateIoDriver(const std::string& backend);
// Whether a name stands for the simulated card.
bool IsSimulatedIoDriver(const std::string& backend);

}  // namespace drivers
