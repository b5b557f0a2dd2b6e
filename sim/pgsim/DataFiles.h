#pragma once
// The files the programmer simulator loads: data files (Intel HEX, or any other file taken
// as raw bytes) and project files of its own form:
//
//   PG4UW SW configuration PRJ file        <- required in the first 49 characters
//   Manufacturer=Kolvar
//   Device=KV24C16
//   DataFile=kv24c16-a.hex                 <- relative to the project's folder
//   Serialization=Incremental              <- optional
//   SerialStart=1000
//
// The checksum is the 32-bit sum of the data bytes (of the data file when the project
// names one, else of the project file itself).
#include <cstdint>
#include <string>

namespace pgsim {

inline constexpr const char* kProjectHeader = "PG4UW SW configuration PRJ file";

struct DataResult {
    bool ok = false;
    std::string error;
    uint32_t checksum = 0;
    uint32_t bytes = 0;
};
DataResult ReadDataFile(const std::string& path);

struct ProjectResult {
    bool ok = false;
    std::string error;
    std::string manufacturer, device;
    std::string serialMode;  // empty: no serialization
    uint32_t serialStart = 0;
    uint32_t checksum = 0;
};
// manufacturer and device stay as given when the project does not name them.
ProjectResult ReadProjectFile(const std::string& path, const std::string& manufacturer,
                              const std::string& device);

}  // namespace pgsim
