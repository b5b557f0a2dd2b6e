#pragma once
// What the console reads from the work project dialog while it handles WMU_WORK_PROJECT.
// Toolkit-free, so the console's logic reads the dialog (and its tests a stand-in)
// without widgets.
//
// WMU_WORK_PROJECT carries the dialog seen through this interface: msg::WorkProject and
// msg::ReadWorkProject (common/MessageData.h).
#include <cstdint>
#include <string>
#include <vector>

namespace programmer {

// One row of the dialog's file list, in list order.
struct WorkProjectItem {
    std::string name;      // file name as listed (UTF-8, no folder)
    bool checked = false;  // ticked: marked done, passed over once (done flag 0, else 15)
};

class WorkProjectSource {
public:
    virtual ~WorkProjectSource() = default;

    // The folder box (UTF-8); also the folder of eprj.log.
    virtual std::string GetFolder() const = 0;
    // Extension of the listed files, lower case, at most 4 characters ("eprj" in eprj mode).
    virtual std::string FileExtension() const = 0;
    // True: the list holds programmer project files (load as projects); false: data files.
    // Taken from the "eprj" check box at Apply.
    virtual bool ProjectMode() const = 0;
    // The "&Repeat" check box (the console takes it after the dialog has closed).
    virtual bool Repeat() const = 0;
    // The T/L box, taken at Apply and when the dialog closes.
    virtual int32_t TubeLength() const = 0;
    // The list's rows in order.
    virtual int ItemCount() const = 0;
    virtual std::vector<WorkProjectItem> Items() const = 0;
};

}  // namespace programmer
