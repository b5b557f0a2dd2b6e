/*
 * Puts a shim VFS in front of the system's one: each open file carries the real file behind it,
 * and calls are handed on to that. Writes, truncates, syncs and deletes first pass through one
 * shared step counter, which ends the process at the armed step. For tracked files the size at the
 * last sync is kept per path under g_filesLock, and the crash reads it to choose how much to cut.
 * Install the VFS before opening a database, and arm the plan before that too, because a file is
 * matched against journalName when it is opened.
 */
#include "CrashVfs.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

namespace journal::test {

namespace {

sqlite3_vfs* g_real = nullptr;
// SQLite keeps the pointer it is given at registration, so this must live as long as the process.
sqlite3_vfs g_vfs;
std::atomic<int64_t> g_steps{0};
// Until ArmCrash runs, atStep is 0 and steps are only counted.
CrashPlan g_plan;
std::mutex g_filesLock;
// The journal's files: path -> size at the last sync.
std::map<std::string, int64_t> g_synced;

// SQLite allocates szOsFile raw bytes and uses them as a sqlite3_file, so base must stay the first
// member. No constructor or destructor runs on that memory, which is why path is a pointer to a
// heap string.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;  // follows this struct in the same allocation
    std::string* path;
    bool tracked;
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

// A file that does not exist counts as 0 bytes.
int64_t SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// The map walks its paths in sorted order, so the same seed and the same sizes give the same cuts.
// _exit runs no destructors or exit handlers, so SQLite cannot tidy up its files on the way out.
[[noreturn]] void Crash() {
    if (g_plan.cutJournal) {
        std::mt19937_64 rng(g_plan.seed);
        std::lock_guard<std::mutex> lock(g_filesLock);
        for (const auto& [path, synced] : g_synced) {
            const int64_t now = SizeOf(path);
            // Nothing unsynced to lose; this also skips deleted files and keeps the modulo below
            // above zero.
            if (now <= synced) continue;
            // Both ends are possible: with 4096 synced and 8192 now, the remainder is 0 to 4096
            // and the cut falls from 4096 to 8192.
            const int64_t cut = synced + static_cast<int64_t>(rng() % static_cast<uint64_t>(now - synced + 1));
            // A failed cut exits with 78 instead of 77, so the parent can tell it from a planned
            // crash.
            if (::truncate(path.c_str(), cut) != 0) _exit(kCrashedExit + 1);
        }
    }
    _exit(kCrashedExit);
}

// Callers run this before the real call, so atStep 3 lets two steps through and stops ahead of the
// third. The increment gives each thread its own number, so just one can match.
void Step() {
    const int64_t n = ++g_steps;
    if (g_plan.atStep != 0 && n == g_plan.atStep) Crash();
}

int Close(sqlite3_file* f) {
    ShimFile* s = reinterpret_cast<ShimFile*>(f);
    const int rc = s->real->pMethods ? s->real->pMethods->xClose(s->real) : SQLITE_OK;
    // SQLite frees the block without a destructor, so the string goes here. The path's entry in
    // g_synced stays, and a closed file can still be cut.
    delete s->path;
    s->path = nullptr;
    return rc;
}
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), p, n, o); }
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    Step();
    return Real(f)->pMethods->xWrite(Real(f), p, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    Step();
    const int rc = Real(f)->pMethods->xTruncate(Real(f), size);
    ShimFile* s = reinterpret_cast<ShimFile*>(f);
    if (s->tracked) {
        std::lock_guard<std::mutex> lock(g_filesLock);
        int64_t& synced = g_synced[*s->path];
        // Bytes written after a truncate are unsynced again: with 8192 synced, a truncate to 4096
        // lowers the mark to 4096.
        if (synced > size) synced = size;
    }
    return rc;
}
int Sync(sqlite3_file* f, int flags) {
    Step();
    const int rc = Real(f)->pMethods->xSync(Real(f), flags);
    ShimFile* s = reinterpret_cast<ShimFile*>(f);
    // A failed sync leaves the old mark, so the bytes it did not secure can still be cut.
    if (s->tracked && rc == SQLITE_OK) {
        std::lock_guard<std::mutex> lock(g_filesLock);
        g_synced[*s->path] = SizeOf(*s->path);
    }
    return rc;
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** pp) {
    return Real(f)->pMethods->xShmMap(Real(f), pg, sz, extend, pp);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int del) { return Real(f)->pMethods->xShmUnmap(Real(f), del); }
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** pp) { return Real(f)->pMethods->xFetch(Real(f), o, n, pp); }
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); }

// Memory maps would let SQLite write pages without a call here: the shim offers
// version 2 (no xFetch), so every write goes through xWrite.
const sqlite3_io_methods kMethods = {2,        Close,     Read,          Write,        Truncate,        Sync,
                                     FileSize, Lock,      Unlock,        CheckReservedLock, FileControl, SectorSize,
                                     DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap,
                                     nullptr,  nullptr};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    ShimFile* s = reinterpret_cast<ShimFile*>(f);
    // The real file starts right behind the shim; InstallCrashVfs asks for room for both in
    // szOsFile.
    s->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(ShimFile));
    s->path = new std::string(name ? name : "");
    // A substring match, so "devices.db-wal" is tracked along with "devices.db". Temporary files
    // come with a null name and are not tracked.
    s->tracked = name && std::strstr(name, g_plan.journalName.c_str()) != nullptr;
    std::memset(s->real, 0, g_real->szOsFile);
    const int rc = g_real->xOpen(g_real, name, s->real, flags, outFlags);
    // SQLite calls xClose only if pMethods is set. After a failed open it stays null, so the path
    // has to be freed below.
    s->base.pMethods = rc == SQLITE_OK && s->real->pMethods ? &kMethods : nullptr;
    if (rc != SQLITE_OK) {
        delete s->path;
        s->path = nullptr;
    } else if (s->tracked) {
        std::lock_guard<std::mutex> lock(g_filesLock);
        // What the file holds at its first open counts as synced. A reopen keeps the older mark,
        // since opening a file syncs nothing.
        if (!g_synced.count(*s->path)) g_synced[*s->path] = SizeOf(*s->path);
    }
    return rc;
}
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    Step();
    return g_real->xDelete(g_real, name, syncDir);
}
// The real VFS is passed in place of the shim, as its functions expect their own object.
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return g_real->xFullPathname(g_real, name, n, out); }
void* DlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void DlError(sqlite3_vfs*, int n, char* out) { g_real->xDlError(g_real, n, out); }
void (*DlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return g_real->xDlSym(g_real, h, sym); }
void DlClose(sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); }
int Randomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int Sleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int CurrentTime(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
int GetLastError(sqlite3_vfs*, int n, char* out) { return g_real->xGetLastError(g_real, n, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_real->xCurrentTimeInt64(g_real, out); }

}  // namespace

void InstallCrashVfs() {
    // A second run would find the shim itself as the default VFS and make it call itself without
    // end.
    if (g_real) return;
    g_real = sqlite3_vfs_find(nullptr);
    std::memset(&g_vfs, 0, sizeof g_vfs);
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "crashvfs";
    g_vfs.xOpen = Open;
    g_vfs.xDelete = Delete;
    g_vfs.xAccess = Access;
    g_vfs.xFullPathname = FullPathname;
    g_vfs.xDlOpen = DlOpen;
    g_vfs.xDlError = DlError;
    g_vfs.xDlSym = DlSym;
    g_vfs.xDlClose = DlClose;
    g_vfs.xRandomness = Randomness;
    g_vfs.xSleep = Sleep;
    g_vfs.xCurrentTime = CurrentTime;
    g_vfs.xGetLastError = GetLastError;
    g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    sqlite3_vfs_register(&g_vfs, 1);
}

void ArmCrash(const CrashPlan& plan) {
    {
        std::lock_guard<std::mutex> lock(g_filesLock);
        g_plan = plan;
    }
    // Zeroed once the plan is in place: atStep 1 then ends the process at the very next step.
    g_steps = 0;
}

// With atStep 0 the count still runs, so a run without a crash shows which step numbers can be
// armed.
int64_t WriteSteps() { return g_steps.load(); }

}  // namespace journal::test
