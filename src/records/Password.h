#pragma once
// Password hashing for the member table and the [Administrator] setting: Argon2id
// (libsodium crypto_pwhash_str, interactive limits). Hashing and checking take about
// 0.2 s each: call them at login and when a member is saved, never on a fast path.
#include <string>
#include <string_view>

namespace records {

// The stored form of a password ("$argon2id$v=19$..."); empty when hashing failed. The
// password is read where it is, never copied.
std::string HashPassword(std::string_view password);

// Whether a stored value is a password hash (anything else is a plain password left by
// another tool or typed into the INI file).
bool IsPasswordHash(const std::string& stored);

enum class PasswordCheck {
    Mismatch,
    Match,       // the stored hash verifies
    MatchPlain,  // the stored value is a plain password and equals the typed one exactly
};

// Compares a typed password with a stored one, hash or plain. An empty typed password
// never matches. The typed password is read where it is, never copied.
PasswordCheck CheckPassword(const std::string& stored, std::string_view typed);

}  // namespace records
