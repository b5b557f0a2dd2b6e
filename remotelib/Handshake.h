#pragma once
// The handshake of the remote link (docs/remote-protocol.md): both ends prove that they
// know the workspace's secret key, without the key ever crossing the wire. Each end sends
// a fresh random nonce; each answers with a keyed MAC (crypto_auth, HMAC-SHA-512-256) over
// its role label and both nonces, so an answer seen once is worth nothing on another
// connection. Shared by the library (server), the programmer simulator and the tests.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace remoteauth {

// The key file in the workspace: 32 random bytes, readable by its owner only.
inline constexpr const char* kKeyFileName = "remote.key";
inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 32;
inline constexpr std::size_t kMacSize = 32;
// How long each end waits for the other's next handshake line.
inline constexpr int kTimeoutMs = 2000;
// Longest handshake line; a longer one is not a handshake.
inline constexpr std::size_t kMaxLine = 256;

// Handshake lines (each ended by a line feed on the wire).
inline constexpr std::string_view kHello = "remote-hello 1";  // + ' ' + server nonce (hex)
inline constexpr std::string_view kAuth = "remote-auth";      // + ' ' + nonce + ' ' + MAC
inline constexpr std::string_view kWelcome = "remote-welcome"; // + ' ' + MAC

using Key = std::array<unsigned char, kKeySize>;
using Nonce = std::array<unsigned char, kNonceSize>;
using Mac = std::array<unsigned char, kMacSize>;

// Initialises libsodium; false when it cannot.
bool Init();

// Reads the key file. It must be a regular file (not a link) of exactly kKeySize bytes,
// owned by this user, and neither group nor others may have any access to it. False with
// a plain reason otherwise; missing is set when the file does not exist.
bool ReadKey(const std::string& path, Key& key, std::string& error, bool* missing = nullptr);
// Reads the key file, making it first (mode 0600, fresh random bytes) when it is missing.
bool ReadOrMakeKey(const std::string& path, Key& key, std::string& error);

Nonce RandomNonce();
// The programmer's and the console's answers: MAC over label, server nonce, client nonce.
Mac ProgrammerProof(const Key& key, const Nonce& server, const Nonce& client);
Mac ConsoleProof(const Key& key, const Nonce& server, const Nonce& client);
// Constant-time comparison.
bool Equal(const Mac& a, const Mac& b);

std::string HelloLine(const Nonce& server);
std::string AuthLine(const Nonce& client, const Mac& proof);
std::string WelcomeLine(const Mac& proof);
bool ParseHello(std::string_view line, Nonce& server);
bool ParseAuth(std::string_view line, Nonce& client, Mac& proof);
bool ParseWelcome(std::string_view line, Mac& proof);

// The programmer's side on a connected blocking or non-blocking socket: waits for the
// hello, answers, and checks the console's answer; at most kTimeoutMs for each line. Reads
// byte by byte so that nothing after the welcome line is taken from the socket. False with
// a plain reason when the console did not prove that it knows the key.
bool ClientHandshake(int fd, const Key& key, std::string& error, int timeoutMs = kTimeoutMs);

}  // namespace remoteauth
