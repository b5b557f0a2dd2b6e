/*
 * Drives PCI-1750 cards through comedilib behind the numeric handles of the driver interface. A
 * scan opens each device file only to learn its board name and closes it again; opening a card for
 * use also checks its subdevices and files it under a fresh handle. Port calls look up that
 * handle, then move one byte of a 16-channel subdevice. The mutex guards the handle map, the
 * handle counter and the scan note, and is not held while scanning or transferring a port.
 */
#include "drivers/ComediIoDriver.h"

#include <comedilib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/Trace.h"

namespace drivers {
namespace {

// Call it straight after the failing comedilib call, before another one can change the errno. An
// errno of 5 becomes 0x10005, clear of the shared codes.
int32_t ComediError() { return kComediBase + comedi_errno(); }

// The port's channels within the 16-channel subdevice.
unsigned Shift(uint16_t port) { return 8u * port; }

}  // namespace

CComediIoDriver::CComediIoDriver(std::string devicePattern, int maxDevices)
    : pattern_(std::move(devicePattern)), maxDevices_(maxDevices) {}

CComediIoDriver::~CComediIoDriver() {
    std::lock_guard<std::mutex> lk(m_);
    for (auto& [handle, dev] : open_) comedi_close(dev);
    open_.clear();
}

// Replaces the first %d, or appends the number when the pattern has none: number 3 gives
// /dev/comedi3 with the default pattern.
std::string CComediIoDriver::PathOf(uint32_t number) const {
    std::string path = pattern_;
    const auto at = path.find("%d");
    const std::string n = std::to_string(number);
    if (at == std::string::npos)
        path += n;
    else
        path.replace(at, 2, n);
    return path;
}

// Probes the numbers 0 to maxDevices_ - 1 and steps over gaps. A card keeps the number of its
// file, so one at /dev/comedi2 is device 2 even when it is the only card.
std::vector<CComediIoDriver::Found> CComediIoDriver::Scan() {
    std::vector<Found> found;
    std::string note;
    int files = 0;
    for (int n = 0; n < maxDevices_; ++n) {
        const std::string path = PathOf(static_cast<uint32_t>(n));
        struct stat st {};
        // Files that do not exist are left out of the note. The count of those that do tells a
        // missing driver apart from a wrong or unopenable board.
        if (stat(path.c_str(), &st) != 0) continue;
        ++files;
        comedi_t* dev = comedi_open(path.c_str());
        if (!dev) {
            note += path + ": " + comedi_strerror(comedi_errno()) + "; ";
            continue;
        }
        const char* board = comedi_get_board_name(dev);
        if (board && std::strcmp(board, kComediBoardName) == 0)
            found.push_back(Found{static_cast<uint32_t>(n), path});
        else
            note += path + ": board " + (board ? board : "?") + ", not a PCI-1750; ";
        // Closed only after the last use of board, whose text belongs to the open device.
        comedi_close(dev);
    }
    if (files == 0) {
        note = "comedi: no device file " + PathOf(0) +
               " or later: no comedi card driver is loaded (a PCI-1750 needs adv_pci_dio)";
    } else if (found.empty()) {
        note = "comedi: no PCI-1750 (board " + std::string(kComediBoardName) + ") found: " + note;
    } else {
        note = "comedi: " + std::to_string(found.size()) + " PCI-1750 found" +
               (note.empty() ? std::string() : "; " + note);
    }
    platform::Trace(note + "\r\n");
    std::lock_guard<std::mutex> lk(m_);
    note_ = note;
    return found;
}

std::string CComediIoDriver::LastScanNote() const {
    std::lock_guard<std::mutex> lk(m_);
    return note_;
}

// Runs a full scan, as DRV_DeviceGetList does again, so the two can differ if device files change
// in between.
int32_t CComediIoDriver::DRV_DeviceGetNumOfList(int16_t* count) {
    if (!count) return kErrInvalidParameter;
    *count = static_cast<int16_t>(Scan().size());
    return kOk;
}

int32_t CComediIoDriver::DRV_DeviceGetList(DeviceListEntry* list, int16_t maxEntries, int16_t* returned) {
    if (!list || !returned || maxEntries < 0) return kErrInvalidParameter;
    const auto found = Scan();
    int16_t n = 0;
    for (const Found& f : found) {
        if (n >= maxEntries) break;
        list[n] = DeviceListEntry{};
        list[n].deviceNumber = f.number;
        CopyErrorText("PCI-1750 " + f.path, list[n].name, sizeof list[n].name);
        ++n;
    }
    *returned = n;
    return kOk;
}

// The handle is 0 until everything has succeeded, so a failed open leaves no usable value behind.
int32_t CComediIoDriver::DRV_DeviceOpen(uint32_t deviceNumber, uint32_t* handle) {
    if (!handle) return kErrInvalidParameter;
    *handle = 0;
    comedi_t* dev = comedi_open(PathOf(deviceNumber).c_str());
    if (!dev) return ComediError();
    const char* board = comedi_get_board_name(dev);
    // The port calls take subdevice 0 for inputs and 1 for outputs without asking again, so a
    // device with another layout is turned away here.
    if (!board || std::strcmp(board, kComediBoardName) != 0 ||
        comedi_get_subdevice_type(dev, 0) != COMEDI_SUBD_DI ||
        comedi_get_subdevice_type(dev, 1) != COMEDI_SUBD_DO) {
        comedi_close(dev);
        return kErrInvalidDevice;
    }
    std::lock_guard<std::mutex> lk(m_);
    *handle = nextHandle_++;
    // 0 is what a failed open and a close leave in the caller's handle, so the counter steps over
    // it when it wraps.
    if (nextHandle_ == 0) nextHandle_ = 1;
    open_[*handle] = dev;
    return kOk;
}

comedi_t* CComediIoDriver::DeviceOf(uint32_t handle) const {
    std::lock_guard<std::mutex> lk(m_);
    auto it = open_.find(handle);
    return it == open_.end() ? nullptr : it->second;
}

int32_t CComediIoDriver::DRV_DioWritePortByte(uint32_t handle, const PortWriteParams& params) {
    comedi_t* dev = DeviceOf(handle);
    if (!dev) return kErrInvalidHandle;
    if (params.port > 1) return kErrInvalidPort;
    // Port 1 with state 0x05 and mask 0xFFFF gives bits 0x0500 and mask 0xFF00, so the channels of
    // port 0 keep their state.
    unsigned bits = static_cast<unsigned>(params.state & 0xFF) << Shift(params.port);
    const unsigned mask = static_cast<unsigned>(params.mask & 0xFF) << Shift(params.port);
    if (comedi_dio_bitfield2(dev, 1, mask, &bits, 0) < 0) return ComediError();
    return kOk;
}

int32_t CComediIoDriver::DRV_DioGetCurrentDOByte(uint32_t handle, const PortReadParams& params) {
    comedi_t* dev = DeviceOf(handle);
    if (!dev) return kErrInvalidHandle;
    if (params.port > 1) return kErrInvalidPort;
    if (!params.value) return kErrInvalidParameter;
    unsigned bits = 0;
    // A write mask of 0 changes no output; the call only fetches the current state of all 16. If
    // that is 0xA53C, port 1 yields 0xA5.
    if (comedi_dio_bitfield2(dev, 1, 0, &bits, 0) < 0) return ComediError();
    *params.value = static_cast<uint16_t>((bits >> Shift(params.port)) & 0xFF);
    return kOk;
}

int32_t CComediIoDriver::DRV_DioReadPortByte(uint32_t handle, const PortReadParams& params) {
    comedi_t* dev = DeviceOf(handle);
    if (!dev) return kErrInvalidHandle;
    if (params.port > 1) return kErrInvalidPort;
    if (!params.value) return kErrInvalidParameter;
    unsigned bits = 0;
    // The same read with an empty write mask, but on the input subdevice.
    if (comedi_dio_bitfield2(dev, 0, 0, &bits, 0) < 0) return ComediError();
    *params.value = static_cast<uint16_t>((bits >> Shift(params.port)) & 0xFF);
    return kOk;
}

int32_t CComediIoDriver::DRV_GetErrorMessage(int32_t code, char* text, std::size_t size) {
    // Undoes the offset added by ComediError: 0x10005 asks comedilib for the text of 5. Lower
    // codes have their text in the shared table.
    if (code >= kComediBase) {
        CopyErrorText(std::string("comedi: ") + comedi_strerror(code - kComediBase), text, size);
        return kOk;
    }
    CopyErrorText(DriverErrorText(code), text, size);
    return kOk;
}

int32_t CComediIoDriver::DRV_DeviceClose(uint32_t* handle) {
    if (!handle) return kErrInvalidParameter;
    comedi_t* dev = nullptr;
    {
        // The entry leaves the map before the device is closed, so no later lookup can find a
        // closed device. The handle is zeroed even if the close then fails, because the map no
        // longer knows it.
        std::lock_guard<std::mutex> lk(m_);
        auto it = open_.find(*handle);
        if (it == open_.end()) return kErrInvalidHandle;
        dev = it->second;
        open_.erase(it);
    }
    *handle = 0;
    if (comedi_close(dev) < 0) return ComediError();
    return kOk;
}

}  // namespace drivers
