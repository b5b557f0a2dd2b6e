#pragma once
// Single-instance guard: a lock held on a file in a folder that only this user may write,
// which the kernel releases if the process dies. A second start asks the first (over a
// local socket beside the lock) to come to the front and then gives up.
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

namespace platform {

class InstanceGuard {
public:
    enum class Outcome {
        Acquired,       // this process holds the guard
        OtherInstance,  // another instance holds it (see Other()); it was asked to come to the front
        Refused,        // the guard's folder or lock file is another user's, or others may write it
                        // (see Problem()): going on could let two instances run side by side
        Unguarded,      // the lock cannot be made at all (see Problem()): no guard is in force
    };
    // What the instance holding the guard left in the lock file.
    struct Holder {
        pid_t pid = 0;     // 0: not known (the holder had not written it yet)
        std::string note;  // the holder's note (the console: its workspace)
    };

    // name: the guard's name ("ZorvControlSoftwareForKolvar7100"). folder: where the lock
    // and the socket live; by default $XDG_RUNTIME_DIR when it is a folder of this user that
    // nobody else may write, else the per-user folder <tmp>/zorv-<uid>, made with mode 0700.
    // Their names hold the user ID: <name>-<uid>.lock and <name>-<uid>.sock.
    explicit InstanceGuard(std::string name, std::string folder = {}, std::string tmp = "/tmp");
    ~InstanceGuard();

    // Takes the guard. note (one line) is left in the lock file for a later start to show.
    Outcome Acquire(const std::string& note = {});
    // After OtherInstance: who holds the guard.
    const Holder& Other() const;
    // After Refused or Unguarded: what is wrong, naming the folder or file (and its owner).
    const std::string& Problem() const;
    // The folder in use (after Acquire).
    const std::string& Folder() const;
    // Called (on the guard's listener thread) when a later start asks this one to come to
    // the front.
    void SetRaiseHandler(std::function<void()> raise);

    // How long the listener waits for a connected start to say what it wants.
    static constexpr int kRequestWaitMs = 1000;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// "name (uid N)", or "uid N" for a user without a name.
std::string UserDescription(uid_t uid);

}  // namespace platform
