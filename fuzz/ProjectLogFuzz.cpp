// The eprj.log codec: any bytes decode and encode back to themselves (a log that is only
// looked at is written back byte for byte), and any text encodes to bytes that go round
// the codec unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "programmer/ProjectLogText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using fuzzsupport::Check;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u32string text = programmer::DecodeProjectLog(bytes);
    Check(programmer::EncodeProjectLog(text) == bytes, "decoded bytes do not encode back");

    // The same input read as typed text: 21-bit code points, surrogates and all.
    std::u32string typed(size / 4, U'\0');
    for (std::size_t i = 0; i < typed.size(); ++i) {
        uint32_t c;
        std::memcpy(&c, data + 4 * i, 4);
        typed[i] = static_cast<char32_t>(c % 0x110000);
    }
    const std::string encoded = programmer::EncodeProjectLog(typed);
    Check(programmer::EncodeProjectLog(programmer::DecodeProjectLog(encoded)) == encoded,
          "encoded text does not go round the codec");
    return 0;
}
