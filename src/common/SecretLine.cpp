/*
 * Fills the caller's string through one-byte reads and wipes the local byte afterwards.
 */
#include "common/SecretLine.h"

#include <unistd.h>

#include <cerrno>

#include "common/Wipe.h"

namespace secret {

bool ReadLine(int fd, std::string& out, std::size_t maxBytes) {
    Wipe(out);
    out.reserve(maxBytes);
    bool any = false;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        // A signal that interrupts the read is not the end of the input, so the read is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        any = true;
        if (c == '\n') break;
        if (out.size() < maxBytes) out.push_back(c);
    }
    Wipe(&c, 1);
    if (!out.empty() && out.back() == '\r') out.back() = '\0', out.pop_back();
    return any;
}

}  // namespace secret
