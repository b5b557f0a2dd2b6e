#include "programmer/ProjectLogText.h"

#include <iconv.h>

#include <cstdint>
#include <cstring>

namespace programmer {
namespace {

constexpr const char* kCodePage = "CP949";
constexpr const char* kUnicode = "UTF-32LE";  // no byte order mark

// One conversion direction of iconv, opened once per call of the codec.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts in as a whole; false when any of it does not convert.
    bool Whole(const char* in, std::size_t inLen, char* out, std::size_t outCap, std::size_t& outLen) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* ip = const_cast<char*>(in);
        char* op = out;
        std::size_t il = inLen, ol = outCap;
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return false;
        if (iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) return false;
        outLen = outCap - ol;
        return true;
    }

    // Decodes the first character of in (at most inLen bytes); returns the bytes it took,
    // 0 when in does not start with a whole character.
    std::size_t First(const char* in, std::size_t inLen, char32_t& c) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* ip = const_cast<char*>(in);
        unsigned char buf[4];
        char* op = reinterpret_cast<char*>(buf);
        std::size_t il = inLen, ol = sizeof buf;
        iconv(cd_, &ip, &il, &op, &ol);  // stops with E2BIG after one character
        if (ol != 0) return 0;
        c = static_cast<char32_t>(buf[0] | (buf[1] << 8) | (buf[2] << 16) | (uint32_t(buf[3]) << 24));
        return inLen - il;
    }

private:
    iconv_t cd_;
};

bool IsEscape(char32_t c) { return c >= kLogRawByteBase && c <= kLogRawByteBase + 0xFF; }

// Characters the box or the encoder give a meaning of their own; never decoded as such.
bool IsReserved(char32_t c) {
    return c < 0x20 || c == 0x7F || c == kLogLoneLineFeed || c == 0x2029 || IsEscape(c) ||
           (c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFFC || c == 0xFFFE || c == 0xFFFF;
}

// Code page 949 bytes of one character; false when it has none.
bool EncodeOne(Converter& enc, char32_t c, std::string& out) {
    unsigned char in[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                           static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 24)};
    char buf[8];
    std::size_t n = 0;
    if (!enc.ok() || !enc.Whole(reinterpret_cast<char*>(in), 4, buf, sizeof buf, n) || n == 0) return false;
    out.append(buf, n);
    return true;
}

}  // namespace

std::u32string DecodeProjectLog(std::string_view bytes) {
    Converter dec(kUnicode, kCodePage);
    Converter enc(kCodePage, kUnicode);
    std::u32string text;
    text.reserve(bytes.size());
    std::string back;
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            text += U'\n';
            i += 2;
        } else if (b == '\n') {
            text += kLogLoneLineFeed;
            ++i;
        } else if (b == '\t' || (b >= 0x20 && b < 0x7F)) {
            text += static_cast<char32_t>(b);
            ++i;
        } else if (b < 0x80) {
            text += kLogRawByteBase + b;  // a lone CR, NUL, other controls, DEL
            ++i;
        } else {
            // A character only when it converts back to exactly the same bytes.
            char32_t c = 0;
            std::size_t took = 0;
            if (dec.ok() && enc.ok()) took = dec.First(bytes.data() + i, std::min<std::size_t>(2, bytes.size() - i), c);
            bool ok = took > 0 && !IsReserved(c);
            if (ok) {
                back.clear();
                ok = EncodeOne(enc, c, back) && back == bytes.substr(i, took);
            }
            if (ok) {
                text += c;
                i += took;
            } else {
                text += kLogRawByteBase + b;
                ++i;
            }
        }
    }
    return text;
}

std::string EncodeProjectLog(std::u32string_view text) {
    Converter enc(kCodePage, kUnicode);
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char32_t c : text) {
        if (c == U'\n' || c == 0x2029) {
            out += "\r\n";
        } else if (c == kLogLoneLineFeed) {
            out += '\n';
        } else if (IsEscape(c)) {
            out += static_cast<char>(c - kLogRawByteBase);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (!EncodeOne(enc, c, out)) {
            out += '?';
        }
    }
    return out;
}

}  // namespace programmer
