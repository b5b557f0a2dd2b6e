#pragma once
// The text of a work project folder's eprj.log as the log box shows it, and back.
//
// The file is code page 949 with CR LF line ends (its separator line is sixteen A6 A1
// pairs, box-drawing U+2500 on screen). The mapping is lossless in both directions for
// every byte sequence, so a log that is only looked at is written back byte for byte:
//   CR LF                 <-> '\n' (a line of the box)
//   a lone LF             <-> U+2028 LINE SEPARATOR (a line break inside a line)
//   a code page 949 character that maps back to the same bytes <-> that character
//   any other byte b (undecodable, a lone CR, a control other than TAB) <-> U+F700 + b
// Toolkit-free; decoding uses glibc iconv.
#include <string>
#include <string_view>

namespace programmer {

constexpr char32_t kLogRawByteBase = 0xF700;  // U+F700..U+F7FF: one raw byte each
constexpr char32_t kLogLoneLineFeed = 0x2028;

std::u32string DecodeProjectLog(std::string_view bytes);

// Characters that code page 949 cannot hold (typed by the operator) are written as '?',
// as a code page 949 edit box would hold them.
std::string EncodeProjectLog(std::u32string_view text);

}  // namespace programmer
