#pragma once
// Looks for a secret in this process's own memory, as a core dump would hold it: every
// private writable mapping that is not a file's (the heap, the allocator's other arenas,
// anonymous mappings, the threads' stacks) read through /proc/self/mem, looked through for
// the secret as bytes (UTF-8) and as UTF-16 (Qt's strings). The main thread's stack is left
// out: the frames below the test's own hold whatever the libraries left there.
//
// The secret is kept scrambled in the test (ScrambledSecret), so that the test's own copy
// is no match; the scan compares without ever building the plain secret in memory, and
// reads into a buffer of its own that it leaves out. Bounded: a mapping larger than
// kMaxRegion is passed over (and counted), at most kMaxTotal bytes are read.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace memscan {

inline constexpr uint8_t kScramble = 0xA5;

// A secret of N characters (ASCII), scrambled at compile time.
template <std::size_t N>
struct ScrambledSecret {
    std::array<uint8_t, N> bytes{};
    static constexpr std::size_t size = N;
    // The plain character i, one at a time (for typing it).
    char At(std::size_t i) const { return static_cast<char>(bytes[i] ^ kScramble); }
    // The plain secret into a caller's buffer of at least N bytes (wipe it after use).
    void RevealInto(char* out) const {
        for (std::size_t i = 0; i < N; ++i) out[i] = At(i);
    }
};

template <std::size_t L>
constexpr ScrambledSecret<L - 1> Scramble(const char (&plain)[L]) {
    ScrambledSecret<L - 1> s;
    for (std::size_t i = 0; i + 1 < L; ++i) s.bytes[i] = static_cast<uint8_t>(plain[i]) ^ kScramble;
    return s;
}

struct Result {
    bool found = false;
    std::string where;  // the mapping and the form it was found in, or why nothing was read
    std::size_t bytesRead = 0;
    int regionsRead = 0;
    int regionsPassedOver = 0;
};

inline constexpr std::size_t kMaxRegion = std::size_t(1) << 30;
inline constexpr std::size_t kMaxTotal = std::size_t(4) << 30;
inline constexpr std::size_t kChunk = std::size_t(1) << 20;

namespace detail {

// The pattern byte i of the secret in its UTF-8 (wide false) or UTF-16LE (wide true) form.
template <typename S>
inline uint8_t PatternAt(const S& s, bool wide, std::size_t i) {
    if (!wide) return s.bytes[i] ^ kScramble;
    return (i % 2) ? 0 : static_cast<uint8_t>(s.bytes[i / 2] ^ kScramble);
}

template <typename S>
inline bool MatchAt(const uint8_t* p, std::size_t avail, const S& s, bool wide) {
    const std::size_t len = wide ? 2 * S::size : S::size;
    if (avail < len) return false;
    for (std::size_t i = 0; i < len; ++i)
        if (p[i] != PatternAt(s, wide, i)) return false;
    return true;
}

}  // namespace detail

template <typename S>
Result FindInMemory(const S& secret) {
    Result r;
    const std::size_t longest = 2 * S::size;
    void* mapped = ::mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        r.where = "no buffer for the scan";  // nothing read: regionsRead stays 0
        return r;
    }
    auto* buf = static_cast<uint8_t*>(mapped);
    const uintptr_t bufStart = reinterpret_cast<uintptr_t>(buf), bufEnd = bufStart + kChunk;
    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (mem >= 0 && !r.found && std::getline(maps, line)) {
        std::istringstream in(line);
        std::string range, perms, offset, dev, inode, path;
        in >> range >> perms >> offset >> dev >> inode;
        std::getline(in >> std::ws, path);
        if (perms != "rw-p" || inode != "0" || path == "[stack]") continue;
        if (!path.empty() && path != "[heap]" && path.rfind("[anon", 0) != 0) continue;
        const uintptr_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        const uintptr_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        if (end - start > kMaxRegion || r.bytesRead + (end - start) > kMaxTotal) {
            ++r.regionsPassedOver;
            continue;
        }
        ++r.regionsRead;
        // The scan's own buffer may have been merged into this mapping: its range is left out.
        for (uintptr_t at = start; at < end && !r.found;) {
            if (at >= bufStart && at < bufEnd) {
                at = bufEnd;
                continue;
            }
            std::size_t want = std::min<uintptr_t>(kChunk, end - at);
            if (at < bufStart && at + want > bufStart) want = bufStart - at;
            const ssize_t got = ::pread(mem, buf, want, static_cast<off_t>(at));
            if (got <= 0) break;  // not readable after all: the next mapping
            r.bytesRead += static_cast<std::size_t>(got);
            const std::size_t n = static_cast<std::size_t>(got);
            const uint8_t first = detail::PatternAt(secret, false, 0);
            for (std::size_t i = 0; i < n && !r.found; ++i) {
                if (buf[i] != first) continue;
                for (bool wide : {false, true}) {
                    if (!detail::MatchAt(buf + i, n - i, secret, wide)) continue;
                    char where[160];
                    std::snprintf(where, sizeof where, "at 0x%jx in %s %s, as %s", static_cast<uintmax_t>(at + i),
                                  range.c_str(), path.empty() ? "(anonymous)" : path.c_str(),
                                  wide ? "UTF-16" : "UTF-8");
                    r.where = where;
                    r.found = true;
                    break;
                }
            }
            // The next piece overlaps this one by a pattern's length less one.
            at += n > longest ? n - (longest - 1) : n;
        }
    }
    if (mem >= 0) ::close(mem);
    if (mem < 0) r.where = "/proc/self/mem cannot be read";  // nothing read: regionsRead stays 0
    std::memset(buf, 0, kChunk);
    ::munmap(mapped, kChunk);
    return r;
}

}  // namespace memscan
