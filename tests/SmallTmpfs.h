#pragma once
// A real small file system for full-disk cases: a tmpfs of a few pages mounted on a fresh
// folder (needs the right to mount; tests skip when it is missing), and a filler that uses
// up the rest of it.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

class SmallTmpfs {
public:
    explicit SmallTmpfs(const char* size = "64k") {
        std::string templ = (std::filesystem::temp_directory_path() / "ztmpfs-XXXXXX").string();
        if (!mkdtemp(templ.data())) return;
        dir_ = templ;
        const std::string opts = std::string("size=") + size + ",mode=0755";
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, opts.c_str()) == 0;
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
        if (!dir_.empty()) ::rmdir(dir_.c_str());
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Dir() const { return dir_; }

    // Writes a filler file until the file system is full; true when it reached ENOSPC.
    // Bounded: the file system is small, and the loop stops after 64 MiB in any case.
    bool Fill() const {
        const int fd = ::open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        char block[512] = {};
        bool full = false;
        for (int i = 0; i < 128 * 1024 && !full; ++i) {
            if (::write(fd, block, sizeof block) < 0) full = errno == ENOSPC;
        }
        // Single bytes fill the last part page, if any.
        for (int i = 0; i < 4096 && full; ++i)
            if (::write(fd, block, 1) < 0) break;
        ::close(fd);
        return full;
    }

private:
    std::string dir_;
    bool mounted_ = false;
};

#define SKIP_UNLESS_MOUNTED(fs) \
    if (!(fs).Mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here"
