/*
 * Builds flat JSON text in one growing string. Each adder has Name write the comma, quoted name
 * and colon, then appends its value and returns the object for chaining. Names and texts both pass
 * through JsonString, which relies on Utf8Length to tell good bytes from bad. The object's closing
 * brace is not stored, so members can still be added after the text was taken.
 */
#include "fleet/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace fleet {
namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 (overlong forms, surrogates and
// values above U+10FFFF are not well-formed).
size_t Utf8Length(const std::string& s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    const size_t left = s.size() - i;
    const auto cont = [&](size_t k) { return (b(k) & 0xC0) == 0x80; };
    if (c < 0x80) return 1;
    // C0 and C1 could only start overlong forms, so they end at 0, as do stray continuation bytes
    // and F5 upwards. left is tested before cont, which keeps a sequence cut off at the end from
    // being read past it.
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !cont(i + 1) || !cont(i + 2)) return 0;
        if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
        if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
        if (c == 0xF0 && b(i + 1) < 0x90) return 0;  // overlong
        if (c == 0xF4 && b(i + 1) >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = Utf8Length(text, i);
        // Skipping just one byte lets the scan resume at the next: E2 82 41 gives two U+FFFD and
        // then A.
        if (n == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(text, i, n);
            i += n;
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", c);
                    out += esc;
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

void JsonObject::Name(const char* name) {
    // Length 1 means only the opening brace is there, so the first member gets no comma. Repeated
    // names are not detected.
    if (body_.size() > 1) body_ += ',';
    body_ += JsonString(name);
    body_ += ':';
}

JsonObject& JsonObject::Add(const char* name, const std::string& text) {
    Name(name);
    body_ += JsonString(text);
    return *this;
}

JsonObject& JsonObject::Add(const char* name, int64_t number) {
    Name(name);
    body_ += std::to_string(number);
    return *this;
}

JsonObject& JsonObject::AddFixed(const char* name, double number, int decimals) {
    Name(name);
    if (!std::isfinite(number)) {
        body_ += "null";
        return *this;
    }
    // to_chars, not printf: the C locale of a Qt program follows the environment, and a
    // decimal comma would not be JSON.
    char buf[400];  // the longest fixed form of a double
    // The largest doubles have 309 digits before the point, which with sign and point leaves room
    // for 89 decimals.
    const auto r = std::to_chars(buf, buf + sizeof buf, number, std::chars_format::fixed, decimals);
    body_.append(buf, r.ec == std::errc() ? r.ptr : buf);
    return *this;
}

JsonObject& JsonObject::AddBool(const char* name, bool value) {
    Name(name);
    body_ += value ? "true" : "false";
    return *this;
}

// json goes in unescaped and unchecked, so it must be one complete value.
JsonObject& JsonObject::AddRaw(const char* name, const std::string& json) {
    Name(name);
    body_ += json;
    return *this;
}

}  // namespace fleet
