#include "common/DailyLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace dailylog {
namespace {

std::mutex g_m;
std::string g_base = ".";
bool g_dateFixed = false;
std::tm g_date{};

std::tm Today() {
    std::lock_guard<std::mutex> lk(g_m);
    if (g_dateFixed) return g_date;
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

// The folder beside the program (here: in the workspace), made when no entry of that
// name exists. A file of that name makes the open below fail: the output is lost.
std::string Folder(const char* name) {
    std::string folder = BaseFolder() + "/" + name;
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) mkdir(folder.c_str(), 0775);
    return folder;
}

// Opens for appending with "read sharing only": an exclusive lock, so a second writer at
// the same moment fails and loses its output, as on Windows.
int OpenShared(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0664);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Appends bytes to a daily file of the named folder: the number of bytes written, -1 when
// the file could not be opened.
long WriteDaily(const char* folderName, const std::string& fileName, const std::string& bytes) {
    int fd = OpenShared(Folder(folderName) + "/" + fileName);
    if (fd < 0) return -1;
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    close(fd);
    return n < 0 ? 0 : static_cast<long>(n);
}

// 0 on a short write, else 1 (also when the file could not be opened).
int AppendDaily(const char* folderName, const std::string& fileName, const std::string& bytes) {
    const long n = WriteDaily(folderName, fileName, bytes);
    return n < 0 || n == static_cast<long>(bytes.size()) ? 1 : 0;
}

std::string DatedName(const char* prefix, const char* format) {
    std::tm t = Today();
    char name[160];
    std::snprintf(name, sizeof name, format, prefix, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return name;
}

}  // namespace

void SetBaseFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lk(g_m);
    g_base = folder.empty() ? "." : folder;
}

const std::string& BaseFolder() {
    std::lock_guard<std::mutex> lk(g_m);
    return g_base;
}

void SetDateOverride(const std::tm* date) {
    std::lock_guard<std::mutex> lk(g_m);
    g_dateFixed = date != nullptr;
    if (date) g_date = *date;
}

std::string ProgramLogPath() { return BaseFolder() + "/logs/" + DatedName("PGM", "%s-%d%02d%02d.txt"); }

int AppendProgramLog(const std::string& text) {
    return AppendDaily("logs", DatedName("PGM", "%s-%d%02d%02d.txt"), text);
}

long WriteProgramLog(const std::string& text) {
    return WriteDaily("logs", DatedName("PGM", "%s-%d%02d%02d.txt"), text);
}

void AppendDataLog(const std::string& tag, const std::string& line) {
    AppendDaily("data", DatedName(tag.c_str(), "%s-%d-%02d-%02d.txt"), line + "\r\n");
}

}  // namespace dailylog

void WriteDataLog(const std::string& tag, const std::string& line) { dailylog::AppendDataLog(tag, line); }
