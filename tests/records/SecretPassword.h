#pragma once
// The password whose traces the memory scans look for (MemoryScan.h), and the ways the tests
// hand it on without a plain copy of their own: typed key by key, hashed from a buffer on
// the stack, written to a file or a pipe from one, each buffer wiped afterwards.
#include <string.h>  // explicit_bzero
#include <unistd.h>

#include <QLineEdit>
#include <QtTest/QTest>
#include <string>
#include <string_view>

#include "../MemoryScan.h"
#include "records/Password.h"

namespace records::test {

// Ten characters: within the 11 that the password boxes take.
inline constexpr auto kSecretPassword = memscan::Scramble("Zq8#Lw3!pV");

// Types the password into a box one key at a time.
inline void TypeSecretPassword(QLineEdit* box) {
    for (std::size_t i = 0; i < kSecretPassword.size; ++i) QTest::keyClick(box, kSecretPassword.At(i));
}

// Runs fn(plain) on the password in a stack buffer, wiped afterwards.
template <typename F>
auto WithSecretPassword(F fn) {
    char plain[kSecretPassword.size];
    kSecretPassword.RevealInto(plain);
    struct Wiper {
        char* p;
        ~Wiper() { explicit_bzero(p, kSecretPassword.size); }
    } wiper{plain};
    return fn(std::string_view(plain, kSecretPassword.size));
}

inline std::string SecretPasswordHash() {
    return WithSecretPassword([](std::string_view plain) { return HashPassword(plain); });
}

// Writes before, the password, after to fd.
inline bool WriteWithSecretPassword(int fd, std::string_view before, std::string_view after) {
    return WithSecretPassword([&](std::string_view plain) {
        return ::write(fd, before.data(), before.size()) == static_cast<ssize_t>(before.size()) &&
               ::write(fd, plain.data(), plain.size()) == static_cast<ssize_t>(plain.size()) &&
               ::write(fd, after.data(), after.size()) == static_cast<ssize_t>(after.size());
    });
}

// Fails the test when the password is found in the process's memory.
#define EXPECT_NO_PASSWORD_IN_MEMORY(what)                                                                      \
    do {                                                                                                        \
        const memscan::Result scan_ = memscan::FindInMemory(::records::test::kSecretPassword);                 \
        EXPECT_FALSE(scan_.found) << (what) << ": the password is in memory " << scan_.where;                   \
        EXPECT_GT(scan_.regionsRead, 0) << scan_.where;                                                         \
    } while (0)

}  // namespace records::test
