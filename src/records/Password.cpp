/*
 * Makes Argon2id strings of passwords and checks typed passwords against such a string or a plain
 * value. Each function asks SodiumReady first, so a libsodium that cannot start yields no hash and
 * no match.
 */
#include "records/Password.h"

#include <sodium.h>

namespace records {

namespace {

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

std::string HashPassword(std::string_view password) {
    if (!SodiumReady()) return {};
    char out[crypto_pwhash_STRBYTES];
    // The string carries its own salt and limits, so equal passwords give different strings and
    // verifying needs nothing else.
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return out;
}

bool IsPasswordHash(const std::string& stored) {
    if (!SodiumReady()) return false;
    // -1 means "not a hash of this library"; 0 and 1 are hashes (current or older limits).
    return crypto_pwhash_str_needs_rehash(stored.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

PasswordCheck CheckPassword(const std::string& stored, std::string_view typed) {
    if (typed.empty() || !SodiumReady()) return PasswordCheck::Mismatch;
    // Decided before any plain comparison, so typing the text of a stored hash is verified as a
    // password and does not count as an equal plain value.
    if (IsPasswordHash(stored)) {
        return crypto_pwhash_str_verify(stored.c_str(), typed.data(), typed.size()) == 0
                   ? PasswordCheck::Match
                   : PasswordCheck::Mismatch;
    }
    // A plain value: exact comparison, in constant time for equal lengths.
    if (stored.size() != typed.size()) return PasswordCheck::Mismatch;
    return sodium_memcmp(stored.data(), typed.data(), stored.size()) == 0 ? PasswordCheck::MatchPlain
                                                                          : PasswordCheck::Mismatch;
}

}  // namespace records
