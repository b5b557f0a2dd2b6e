#pragma once
// Shared by the fuzz targets: a scratch folder of this process for the files a target
// reads back, removed at exit; and the check of a finding that is no crash.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzzsupport {

inline const std::string& ScratchDir() {
    // Never destroyed: the clean-up at exit still needs the name.
    static const std::string* dir = [] {
        // Inside ZORV_FUZZ_SCRATCH when set (tools/fuzz.sh removes it, also after a
        // crash); else memory-backed when there is one: the INI writer syncs every file
        // it replaces.
        const char* given = std::getenv("ZORV_FUZZ_SCRATCH");
        const std::filesystem::path base = given && *given ? std::filesystem::path(given)
                                           : ::access("/dev/shm", W_OK) == 0
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string tmpl = (base / "zorv-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchDir(), ec);
        });
        return new std::string(tmpl);
    }();
    return *dir;
}

inline std::string WriteScratch(const std::string& name, std::string_view bytes) {
    const std::string path = ScratchDir() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A finding that is no crash: libFuzzer keeps the input that made it.
[[noreturn]] inline void Fail(const char* what) {
    ::write(2, what, __builtin_strlen(what));
    ::write(2, "\n", 1);
    std::abort();
}
inline void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

}  // namespace fuzzsupport
