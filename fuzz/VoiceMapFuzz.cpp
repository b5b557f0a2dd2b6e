// The voice map reader on any map.ini: every entry is a single line of the file (no line
// break, no zero byte) naming a .wav file, and reading the same file twice gives the same table.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "line/Voice.h"

namespace {
class SilentPlayer : public CVoicePlayer {
public:
    void Play(const std::string&) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using fuzzsupport::Check;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzzsupport::WriteScratch("map.ini", text);
    CVoice voice(std::make_unique<SilentPlayer>());
    voice.LoadVoiceMapINI(fuzzsupport::ScratchDir(), ".");
    std::string first[CVoice::kVoices];
    for (int n = 0; n < CVoice::kVoices; ++n) {
        const std::string& e = voice.Entry(n);
        Check(e.find('\n') == std::string::npos, "a voice entry holds a line feed");
        Check(e.find('\0') == std::string::npos, "a voice entry holds a zero byte");
        Check(e.empty() || (e.size() >= 4 && e.compare(e.size() - 4, 4, ".wav") == 0),
              "a voice entry is no .wav file");
        first[n] = e;
    }
    Check(voice.Entry(0).empty(), "voice 0 has an entry");
    voice.LoadVoiceMapINI(fuzzsupport::ScratchDir(), ".");
    for (int n = 0; n < CVoice::kVoices; ++n)
        Check(voice.Entry(n) == first[n], "a second read gives another table");
    return 0;
}
