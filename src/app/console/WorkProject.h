#pragma once
// The work project: a folder of programmer files chosen in the work project dialog, from
// which each device gets the next file, and the folder's project log eprj.log, which lists
// the files programmed into passing devices.
//
// The console's side (Load Project, WMU_WORK_PROJECT, LoadCurrentFile, AdvanceWorkFile,
// WriteProjectLog) is in WorkProject.cpp as ConsoleLogic operations; the records and the
// rules that need no console are here.
//
// Paths are joined with "/"; the project name is the folder's last component.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/console/WorkReport.h"
#include "programmer/WorkProjectSource.h"

namespace console {

// The loaded work project as the console knows it.
struct ProjectInfo {
    bool loaded = false;         // applied while the programmer had reported a device
    std::string projectName;     // the folder's last component, up to 49 characters
    std::string deviceName;      // as last reported by the programmer, up to 49 characters
    std::string checksumText;    // the last checksum, "%X", up to 19 characters
    std::string projectLogName;  // project name + ".eprj": the eprj_file of the work report
};

inline constexpr uint8_t kFileDone = 0;   // marked done in the dialog, passed over once
inline constexpr uint8_t kFileToDo = 15;
inline constexpr const char* kEndOfList = "|||END|||";
inline constexpr const char* kDefaultFileExtension = "eprj";
inline constexpr const char* kProjectLogFile = "eprj.log";
inline constexpr std::size_t kNameChars = 49;
inline constexpr std::size_t kProjectLogNameChars = 255;
inline constexpr std::size_t kMaxLoadNameChars = 255;  // a longer current file name is not loaded

// The file list of the work project, replaced at each apply.
struct WorkFileList {
    int32_t loading = 0;      // a load request is out and its result awaited
    int32_t projectMode = 0;  // 1: project files, loaded as projects; 0: data files
    int32_t repeat = 0;       // start the list again at its end without ending the run
    int32_t count = 0;
    int32_t currentIndex = 0;
    std::vector<uint8_t> done;       // count + 2 flags
    std::vector<std::string> names;  // count + 2 entries, names[count] = "|||END|||"
    std::string currentFile;
    std::string folder;
    std::string fileExtension = kDefaultFileExtension;

    // Applying a work project: every field cleared (repeat too: it is taken from the
    // dialog when it closes), the dialog's rows in list order, ticked rows marked done; the
    // current file is the first unticked one, or file 0 with every file to do when all are
    // ticked.
    void Replace(const std::string& folder, const std::string& extension, bool projectMode,
                 const std::vector<programmer::WorkProjectItem>& items);

    // The current file's path, folder + "/" + file.
    std::string CurrentPath() const;
    // Whether the current file may be loaded: its name is shorter than 256 characters and
    // the lower-cased path contains the lower-cased extension somewhere.
    bool CurrentFileLoadable() const;
    // Whether the current path names something that is there but is no regular file (a
    // folder named like a data file).
    bool CurrentIsNoFile() const;

    // After the current file's pass: on to the next file to do, passing over (and
    // clearing) the files marked done. At the end of the list it starts again at file 0
    // with every file to do and returns true.
    bool Advance();
};

// The last component of a folder path ("/w/A123" gives "A123"; trailing slashes are
// ignored; the whole text when there is no slash), cut to 49 characters.
std::string ProjectNameOf(const std::string& folder);

// The project log's first two lines: the header "%d/%02d/%02d - %02d:%02d:%02d\r\n" of
// the UTC time and the separator of sixteen A6 A1 pairs (code page 949) and CR LF.
std::string ProjectLogHeader(const CivilTime& utc);

// A file name (UTF-8) as the project log holds it: code page 949 bytes; bytes that are
// not UTF-8 are kept as they are.
std::string ProjectLogName(const std::string& fileName);

// Writes one entry into folder/eprj.log: at index 0 the file is replaced by the header,
// the separator and the entry; otherwise the entry is appended (the file is created when
// missing). A write that fails leaves the file as it was.
enum class ProjectLogWrite { Written, NotOpened, Short };
ProjectLogWrite AppendProjectLog(const std::string& folder, int32_t index, const std::string& fileName,
                                 const CivilTime& utcNow);

}  // namespace console
