#pragma once
// An SQLite VFS for crash tests: it passes every call to the system's own VFS and counts
// the write steps (each write, truncate and sync of any file). Armed with a step number,
// it ends the process (_exit) just before that step, as a kill or a power loss would stop
// it between two writes. With cutJournal the power loss also takes what the journal's
// files had not synced yet: each file whose name holds journalName is cut at a random
// byte between its size at its last sync and its size now.
//
// Installed as the default VFS, it sees the writes of every SQLite database of the
// process: the journal and the records database behind the SQLite ODBC driver (which
// uses the same library).
#include <cstdint>
#include <string>

namespace journal::test {

inline constexpr int kCrashedExit = 77;

struct CrashPlan {
    int64_t atStep = 0;  // 0: never
    bool cutJournal = false;
    uint64_t seed = 1;
    std::string journalName = "devices.db";
};

// Registers the VFS as the default (once per process).
void InstallCrashVfs();
// Counting starts again at 0 from here.
void ArmCrash(const CrashPlan& plan);
int64_t WriteSteps();

}  // namespace journal::test
