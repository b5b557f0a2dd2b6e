/*
 * Gives each test a uniquely named folder in the system's temporary directory and deletes it with
 * its contents when the object goes.
 */
#pragma once
// A temporary folder of one test, removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace journal::test {

class JournalFolder {
public:
    JournalFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zorv-journal-XXXXXX").string();
        // mkdtemp fills in the X's in place; if it fails, path_ stays empty and the destructor
        // removes nothing.
        if (char* made = mkdtemp(tmpl.data())) path_ = made;
    }
    ~JournalFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    JournalFolder(const JournalFolder&) = delete;
    JournalFolder& operator=(const JournalFolder&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace journal::test
