/*
 * Searches and cuts reply lines without copying: the views returned point into the caller's text
 * and are valid only as long as that text is.
 */
#include "programmer/ReplyText.h"

#include <algorithm>

namespace programmer {

std::string_view TrimBlanks(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsReplyBlank(s[b])) ++b;
    while (e > b && IsReplyBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool ContainsNoCase(std::string_view text, std::string_view word) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(),
                          [&](char a, char b) { return lower(a) == lower(b); });
    // An empty word matches at begin, which equals end when text is empty too, hence the second
    // test.
    return it != text.end() || word.empty();
}

std::string_view ValueAfter(std::string_view line, std::string_view key) {
    std::size_t at = line.find(key);
    return at == std::string_view::npos ? std::string_view() : line.substr(at + key.size());
}

}  // namespace programmer
