#pragma once
// Single-instance guard: a lock held on a file in the runtime folder, which the kernel
// releases if the process dies. A second start asks the first (over a local socket
// beside the lock) to come to the front and then gives up.
#include <functional>
#include <memory>
#include <string>

namespace platform {

class InstanceGuard {
public:
    // name: the guard's name ("ZorvControlSoftwareForKolvar7100"); folder: where the lock
    // and the socket live (default: $XDG_RUNTIME_DIR, else /tmp). Their names hold the
    // user ID: <name>-<uid>.lock and <name>-<uid>.sock.
    explicit InstanceGuard(std::string name, std::string folder = {});
    ~InstanceGuard();

    // True when this process may go on. False when another instance holds the guard; that
    // instance has then been asked to come to the front. When the lock cannot be made at
    // all, or the file there is a link or not ours alone (another user's, or writable by
    // others), the guard is not in force (traced) and the answer is true.
    bool Acquire();
    // Called (on the guard's listener thread) when a later start asks this one to come to
    // the front.
    void SetRaiseHandler(std::function<void()> raise);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace platform
