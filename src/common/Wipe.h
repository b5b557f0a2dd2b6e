#pragma once
// Wiping of buffers that held a secret (a typed password, the text of the INI file): the
// bytes are overwritten by a call the compiler may not drop as a dead store, before the
// memory goes back to the allocator, so that neither a later allocation nor a core dump
// finds a copy.
#include <string.h>  // explicit_bzero

#include <cstddef>
#include <string>

namespace secret {

inline void Wipe(void* p, std::size_t n) noexcept {
    if (p && n) ::explicit_bzero(p, n);
}

// The whole buffer of s, also what a longer earlier value left behind it; s is then empty
// and keeps its buffer (which holds zeros only).
inline void Wipe(std::string& s) noexcept {
    s.resize(s.capacity());  // within the capacity: no new buffer
    Wipe(s.data(), s.size());
    s.clear();
}

// Wipes a string when the scope ends, whichever way it ends.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& s) noexcept : s_(s) {}
    ~WipeOnExit() { Wipe(s_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& s_;
};

}  // namespace secret
