/*
 * Carries out one end of a challenge and answer over a socket, supplies the line formats for both
 * ends, and loads or creates the file with the shared key. Proof computes the MAC behind both
 * ends' answers, while the line builders and parsers turn nonces and MACs into hex text and back.
 * ClientHandshake goes in a fixed order: read the hello, send its own proof, read the welcome,
 * compare the proof in it. No state is kept between calls, except that libsodium must be
 * initialised; ClientHandshake and ReadOrMakeKey see to that themselves, RandomNonce does not.
 */
#include "remotelib/Handshake.h"

#include <sodium.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace remoteauth {

namespace {

// The labels must differ: with the same key and nonces they give the two ends different MACs, so
// an end cannot pass by echoing the proof it was sent.
constexpr std::string_view kProgrammerLabel = "zorv-remote programmer";
constexpr std::string_view kConsoleLabel = "zorv-remote console";

template <std::size_t N>
std::string Hex(const std::array<unsigned char, N>& bytes) {
    // Two digits for each byte and the terminating NUL, which the conversion to std::string relies
    // on: 65 characters for a 32-byte nonce.
    char buf[2 * N + 1];
    sodium_bin2hex(buf, sizeof buf, bytes.data(), N);
    return buf;
}

// Exactly 2*N lower- or upper-case hex digits.
template <std::size_t N>
bool FromHex(std::string_view hex, std::array<unsigned char, N>& out) {
    if (hex.size() != 2 * N) return false;
    std::size_t len = 0;
    const char* end = nullptr;
    // Given an end pointer, sodium_hex2bin stops at a character that is not a hex digit and still
    // returns 0, so the length and end position must be checked too.
    return sodium_hex2bin(out.data(), N, hex.data(), hex.size(), nullptr, &len, &end) == 0 &&
           len == N && end == hex.data() + hex.size();
}

Mac Proof(std::string_view label, const Key& key, const Nonce& server, const Nonce& client) {
    // The MAC covers label, NUL, server nonce, client nonce; for the programmer's label that is 22
    // + 1 + 32 + 32 = 87 bytes. Both ends must keep this order or their proofs will not match.
    std::string msg(label);
    msg.push_back('\0');
    msg.append(reinterpret_cast<const char*>(server.data()), server.size());
    msg.append(reinterpret_cast<const char*>(client.data()), client.size());
    Mac mac;
    crypto_auth(mac.data(), reinterpret_cast<const unsigned char*>(msg.data()), msg.size(),
                key.data());
    return mac;
}

std::string OctalMode(mode_t m) {
    char buf[8];
    // The mask drops the file type bits, so 0100644 is shown as 0644.
    std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(m & 07777));
    return buf;
}

// One line (without its line feed) from the socket, byte by byte, within the time left.
bool ReadLine(int fd, std::string& line, std::chrono::steady_clock::time_point end,
              std::string& error) {
    line.clear();
    for (;;) {
        // The end is a fixed moment, so the limit covers the whole line; a sender that trickles
        // single bytes gains no time.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        end - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            error = "no handshake line within " + std::to_string(kTimeoutMs / 1000) + " s";
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        int rc = ::poll(&p, 1, static_cast<int>(left));
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) continue;  // the time check above ends it
        char c;
        // MSG_DONTWAIT keeps a blocking socket from holding the loop past its deadline if poll
        // reported data that is no longer there.
        ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (n <= 0) {
            error = "the connection was closed during the handshake";
            return false;
        }
        if (c == '\n') return true;
        // Tested after the line feed, so a line of exactly kMaxLine characters still passes and
        // one more character fails.
        if (line.size() >= kMaxLine) {
            error = "an over-long line instead of the handshake";
            return false;
        }
        line += c;
    }
}

bool SendAll(int fd, const std::string& text) {
    std::size_t off = 0;
    while (off < text.size()) {
        // send may take only part of the text, hence the offset. MSG_NOSIGNAL turns a closed
        // connection into an error return instead of a SIGPIPE.
        ssize_t n = ::send(fd, text.data() + off, text.size() - off, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, kTimeoutMs);
            continue;
        }
        if (n <= 0) return false;
        off += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// sodium_init returns 1 when it has already run, so repeated calls succeed as well.
bool Init() { return sodium_init() >= 0; }

bool ReadKey(const std::string& path, Key& key, std::string& error, bool* missing) {
    if (missing) *missing = false;
    // O_NONBLOCK keeps the open from hanging on a FIFO, which the file type check then rejects.
    // O_NOFOLLOW makes a link in the last path component fail with ELOOP.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        int e = errno;
        if (missing) *missing = e == ENOENT;
        error = e == ELOOP ? path + " is a symbolic link; the key must be a plain file"
                           : "cannot open " + path + ": " + std::strerror(e);
        return false;
    }
    struct stat st{};
    bool ok = false;
    // Checking the open descriptor rather than the path means that the file examined is the file
    // read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = path + " is not a plain file";
    } else if (st.st_uid != ::geteuid()) {
        error = path + " belongs to user " + std::to_string(st.st_uid) +
                ", not to this user (" + std::to_string(::geteuid()) + ")";
    } else if ((st.st_mode & 077) != 0) {
        // Mode 0640 leaves 040 under the mask and is refused; 0600 and 0400 pass.
        error = path + " can be read by others (mode " + OctalMode(st.st_mode) +
                "); make it readable by its owner only (chmod 600)";
    } else if (st.st_size != static_cast<off_t>(kKeySize)) {
        error = path + " holds " + std::to_string(st.st_size) + " bytes, not " +
                std::to_string(kKeySize);
    } else {
        ssize_t n = ::read(fd, key.data(), key.size());
        ok = n == static_cast<ssize_t>(key.size());
        if (!ok) error = "cannot read " + path;
    }
    ::close(fd);
    return ok;
}

bool ReadOrMakeKey(const std::string& path, Key& key, std::string& error) {
    bool missing = false;
    if (ReadKey(path, key, error, &missing)) return true;
    // A key file that exists but fails a check is left alone; only a missing one is created.
    if (!missing) return false;
    if (!Init()) {
        error = "cannot start the random generator";
        return false;
    }
    // Written whole beside it and linked into place: a reader never sees half a key, and
    // of two makers at the same moment the first one's key stands.
    std::string tmp = path + ".new-" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot make " + path + ": " + std::strerror(errno);
        return false;
    }
    Key fresh;
    randombytes_buf(fresh.data(), fresh.size());
    // The umask can take bits away from the mode given to open, so it is set again. The fsync
    // comes before the link, so that the final name is not given to data still waiting to be
    // written.
    bool written = ::fchmod(fd, 0600) == 0 &&
                   ::write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) &&
                   ::fsync(fd) == 0;
    // Saved here because close and unlink may overwrite errno.
    int e = errno;
    ::close(fd);
    sodium_memzero(fresh.data(), fresh.size());
    if (!written) {
        ::unlink(tmp.c_str());
        error = "cannot write " + path + ": " + std::strerror(e);
        return false;
    }
    // link fails with EEXIST where rename would replace the file, and that case counts as success.
    if (::link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        e = errno;
        ::unlink(tmp.c_str());
        error = "cannot make " + path + ": " + std::strerror(e);
        return false;
    }
    ::unlink(tmp.c_str());
    // Read back from the path instead of returning the fresh bytes: if another maker was first,
    // its key is the valid one.
    return ReadKey(path, key, error);
}

Nonce RandomNonce() {
    Nonce n;
    randombytes_buf(n.data(), n.size());
    return n;
}

Mac ProgrammerProof(const Key& key, const Nonce& server, const Nonce& client) {
    return Proof(kProgrammerLabel, key, server, client);
}

Mac ConsoleProof(const Key& key, const Nonce& server, const Nonce& client) {
    return Proof(kConsoleLabel, key, server, client);
}

bool Equal(const Mac& a, const Mac& b) { return sodium_memcmp(a.data(), b.data(), a.size()) == 0; }

std::string HelloLine(const Nonce& server) { return std::string(kHello) + ' ' + Hex(server); }
std::string AuthLine(const Nonce& client, const Mac& proof) {
    return std::string(kAuth) + ' ' + Hex(client) + ' ' + Hex(proof);
}
std::string WelcomeLine(const Mac& proof) { return std::string(kWelcome) + ' ' + Hex(proof); }

bool ParseHello(std::string_view line, Nonce& server) {
    // The exact length is settled first, which keeps the indexing below within the line.
    if (line.size() != kHello.size() + 1 + 2 * kNonceSize) return false;
    if (line.substr(0, kHello.size()) != kHello || line[kHello.size()] != ' ') return false;
    return FromHex(line.substr(kHello.size() + 1), server);
}

bool ParseAuth(std::string_view line, Nonce& client, Mac& proof) {
    std::size_t a = kAuth.size();
    // With the 11 characters of kAuth, the spaces are at 11 and 76, the nonce starts at 12, the
    // proof at 77, and the line has 141 characters.
    if (line.size() != a + 2 + 2 * kNonceSize + 2 * kMacSize) return false;
    if (line.substr(0, a) != kAuth || line[a] != ' ' || line[a + 1 + 2 * kNonceSize] != ' ')
        return false;
    return FromHex(line.substr(a + 1, 2 * kNonceSize), client) &&
           FromHex(line.substr(a + 2 + 2 * kNonceSize), proof);
}

bool ParseWelcome(std::string_view line, Mac& proof) {
    if (line.size() != kWelcome.size() + 1 + 2 * kMacSize) return false;
    if (line.substr(0, kWelcome.size()) != kWelcome || line[kWelcome.size()] != ' ') return false;
    return FromHex(line.substr(kWelcome.size() + 1), proof);
}

bool ClientHandshake(int fd, const Key& key, std::string& error, int timeoutMs) {
    if (!Init()) {
        error = "cannot start the random generator";
        return false;
    }
    std::string line;
    Nonce server;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!ReadLine(fd, line, end, error)) return false;
    if (!ParseHello(line, server)) {
        error = "the console did not open with the handshake";
        return false;
    }
    Nonce client = RandomNonce();
    if (!SendAll(fd, AuthLine(client, ProgrammerProof(key, server, client)) + "\n")) {
        error = "the connection was closed during the handshake";
        return false;
    }
    // The welcome gets a full time allowance of its own, whatever the hello used up.
    end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!ReadLine(fd, line, end, error)) {
        // A prefix test on ReadLine's own text, so the two must change together. The server closes
        // without a reply when the proof is wrong, so a close at this point is reported as a
        // refusal; a timeout keeps its message.
        if (error.rfind("the connection was closed", 0) == 0)
            error = "the console refused our answer (is it another workspace's key?)";
        return false;
    }
    Mac proof;
    // Parsing comes first because proof is uninitialised until ParseWelcome succeeds.
    if (!ParseWelcome(line, proof) || !Equal(proof, ConsoleProof(key, server, client))) {
        error = "the console's answer is wrong: it does not know the workspace's key";
        return false;
    }
    return true;
}

}  // namespace remoteauth
