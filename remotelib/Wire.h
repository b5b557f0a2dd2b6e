#pragma once
// The line protocol between the console's remote-control library and the programmer
// application (docs/remote-protocol.md). Shared by the library and the programmer
// simulator so that both sides spell every command the same way.
#include <cstddef>
#include <string>
#include <string_view>

namespace remotewire {

// Commands, console -> programmer, one per line.
inline constexpr std::string_view kProgram = "program";
inline constexpr std::string_view kVerify = "verify";
inline constexpr std::string_view kErase = "erase";
inline constexpr std::string_view kStop = "stop";
inline constexpr std::string_view kStatus = "status";
inline constexpr std::string_view kLoadProject = "loadproject";  // + ' ' + encoded path
inline constexpr std::string_view kLoadFile = "loadfile";        // + ' ' + encoded path
inline constexpr std::string_view kShow = "show";
inline constexpr std::string_view kHide = "hide";
inline constexpr std::string_view kClose = "close";

// Longest reply line the library keeps; bytes beyond it up to the line feed are dropped.
inline constexpr std::size_t kMaxLine = 64 * 1024;

// Arguments travel inside one line: every byte below 0x20, 0x7F and '%' is written as
// %XX (upper-case hex), so a path can never end the line or start a second command.
inline std::string EncodeArg(std::string_view raw) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(raw.size());
    for (unsigned char c : raw) {
        if (c < 0x20 || c == 0x7F || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

inline int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Inverse of EncodeArg; a '%' not followed by two hex digits stands for itself.
inline std::string DecodeArg(std::string_view enc) {
    std::string out;
    out.reserve(enc.size());
    for (std::size_t i = 0; i < enc.size(); ++i) {
        if (enc[i] == '%' && i + 2 < enc.size()) {
            int hi = HexValue(enc[i + 1]), lo = HexValue(enc[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += enc[i];
    }
    return out;
}

}  // namespace remotewire
