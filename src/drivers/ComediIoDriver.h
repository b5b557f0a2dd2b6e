#pragma once
// The real PCI-1750 through comedilib and the kernel's adv_pci_dio driver: every
// /dev/comediN whose board is "pci1750" is listed, in the order of N (device number N).
// Subdevice 0 holds the 16 inputs, subdevice 1 the 16 outputs; port p is channels
// 8p..8p+7. comedilib failures come back as kComediBase + comedi errno, and
// DRV_GetErrorMessage gives comedilib's text for them.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/IoDriver.h"

typedef struct comedi_t_struct comedi_t;

namespace drivers {

constexpr const char* kComediBoardName = "pci1750";

class CComediIoDriver : public CIoDriver {
public:
    // devicePattern: printf pattern of the device files, %d standing for N.
    explicit CComediIoDriver(std::string devicePattern = "/dev/comedi%d", int maxDevices = 16);
    ~CComediIoDriver() override;

    int32_t DRV_DeviceGetNumOfList(int16_t* count) override;
    int32_t DRV_DeviceGetList(DeviceListEntry* list, int16_t maxEntries, int16_t* returned) override;
    int32_t DRV_DeviceOpen(uint32_t deviceNumber, uint32_t* handle) override;
    int32_t DRV_DioWritePortByte(uint32_t handle, const PortWriteParams& params) override;
    int32_t DRV_DioGetCurrentDOByte(uint32_t handle, const PortReadParams& params) override;
    int32_t DRV_DioReadPortByte(uint32_t handle, const PortReadParams& params) override;
    int32_t DRV_GetErrorMessage(int32_t code, char* text, std::size_t size) override;
    int32_t DRV_DeviceClose(uint32_t* handle) override;

    // What the last device scan found or why it found nothing (also written as a trace),
    // e.g. that no /dev/comedi file exists because the adv_pci_dio module is not loaded.
    std::string LastScanNote() const;

private:
    struct Found {
        uint32_t number;
        std::string path;
    };
    std::string PathOf(uint32_t number) const;
    std::vector<Found> Scan();
    comedi_t* DeviceOf(uint32_t handle) const;

    const std::string pattern_;
    const int maxDevices_;
    mutable std::mutex m_;
    std::map<uint32_t, comedi_t*> open_;
    uint32_t nextHandle_ = 1;
    std::string note_;
};

}  // namespace drivers
