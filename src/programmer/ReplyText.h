#pragma once
// Text rules of the programmer's reply lines, shared by the console's line handling and
// the site's interpretation.
#include <string>
#include <string_view>

namespace programmer {

// A blank is any character whose code, read as a signed byte, is 32 or less: so bytes of
// 128 and above count as blanks at the ends of a line too.
constexpr bool IsReplyBlank(char c) { return static_cast<signed char>(c) <= 32; }

std::string_view TrimBlanks(std::string_view s);

// Whether text contains word, without regard to case (ASCII letters).
bool ContainsNoCase(std::string_view text, std::string_view word);

// The text after the first occurrence of key (key must occur).
std::string_view ValueAfter(std::string_view line, std::string_view key);

// At most n bytes of s.
inline std::string Cut(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, n));
}

}  // namespace programmer
