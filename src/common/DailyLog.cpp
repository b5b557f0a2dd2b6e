#include "common/DailyLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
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
    // Read as well, for its last byte; a file we may only write to is still appended to.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0664);
    if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Where this program's own last append left each daily file: a file that still ends
// there ends as this program left it, also in the middle of a line (a text continued by
// the next one).
struct Tail {
    dev_t dev;
    ino_t ino;
    off_t size;
};
std::mutex g_tailsLock;
std::map<std::string, Tail> g_tails;

bool OwnTail(const std::string& path, const struct stat& st) {
    std::lock_guard<std::mutex> lk(g_tailsLock);
    const auto it = g_tails.find(path);
    return it != g_tails.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
           it->second.size == st.st_size;
}

void NoteTail(const std::string& path, const struct stat& st, off_t size) {
    std::lock_guard<std::mutex> lk(g_tailsLock);
    g_tails[path] = Tail{st.st_dev, st.st_ino, size};
}

void ForgetTail(const std::string& path) {
    std::lock_guard<std::mutex> lk(g_tailsLock);
    g_tails.erase(path);
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Appends bytes to a daily file of the named folder, whole or not at all: a write that
// fails part way (a full disk) is taken back, so that the file never keeps half a text
// for the next one to run into. A last line that someone else left unfinished (a run
// killed in the middle of a write) is ended first, so the bytes start on a line of
// their own. The number of bytes written, 0 when the write failed (error: errno), -1
// when the file could not be opened.
long WriteDaily(const char* folderName, const std::string& fileName, const std::string& bytes, int* error) {
    if (error) *error = 0;
    const std::string path = Folder(folderName) + "/" + fileName;
    int fd = OpenShared(path);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        if (error) *error = errno;
        close(fd);
        return 0;
    }
    std::string out;
    char last = '\n';
    const bool foreignTail = !bytes.empty() && st.st_size > 0 && !OwnTail(path, st);
    if (foreignTail && pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') out = "\r\n";
    out += bytes;
    if (!WriteAll(fd, out)) {
        const int err = errno;
        // Cut back to where the file ended; if even that fails, its last line is torn and
        // the next append ends it first.
        if (ftruncate(fd, st.st_size) != 0) ForgetTail(path);
        close(fd);
        if (error) *error = err;
        return 0;
    }
    NoteTail(path, st, st.st_size + static_cast<off_t>(out.size()));
    close(fd);
    return static_cast<long>(bytes.size());
}

// 0 on a failed write, else 1 (also when the file could not be opened).
int AppendDaily(const char* folderName, const std::string& fileName, const std::string& bytes, int* error) {
    const long n = WriteDaily(folderName, fileName, bytes, error);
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

int AppendProgramLog(const std::string& text, int* error) {
    return AppendDaily("logs", DatedName("PGM", "%s-%d%02d%02d.txt"), text, error);
}

long WriteProgramLog(const std::string& text, int* error) {
    return WriteDaily("logs", DatedName("PGM", "%s-%d%02d%02d.txt"), text, error);
}

void AppendDataLog(const std::string& tag, const std::string& line) {
    AppendDaily("data", DatedName(tag.c_str(), "%s-%d-%02d-%02d.txt"), line + "\r\n", nullptr);
}

}  // namespace dailylog

void WriteDataLog(const std::string& tag, const std::string& line) { dailylog::AppendDataLog(tag, line); }
