/*
 * Gives each test its own folder and INI path, and removes both afterwards. The file itself
 * doesn't exist until Write, or the code under test, creates it.
 */
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A scratch folder with one INI file for a test.
struct IniScratch {
    std::filesystem::path dir;
    std::string path;
    IniScratch() {
        dir = std::filesystem::temp_directory_path() /
              ("zini-" + std::to_string(getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(dir);
        path = (dir / "ZorvCons.ini").string();
    }
    ~IniScratch() {
        // Errors go into ec and are dropped: the file may never have been created, and a
        // destructor must not throw.
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir, ec);
    }
    void Write(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
    std::string Read() const {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    static int& counter() {
        static int c = 0;
        return c;
    }
};
