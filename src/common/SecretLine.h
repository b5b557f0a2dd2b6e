#pragma once
// One line of a secret (a password on standard input) read without copies: byte by byte
// from the file descriptor, so that no stream buffer of the program keeps the line and
// nothing after it is taken.
#include <cstddef>
#include <string>

namespace secret {

// Reads up to the line feed (a CR before it is dropped) into out, whose buffer is reserved
// for maxBytes beforehand so that it never moves; bytes beyond maxBytes are read and
// dropped. False when the input ends before the first byte. out is wiped first.
bool ReadLine(int fd, std::string& out, std::size_t maxBytes);

}  // namespace secret
