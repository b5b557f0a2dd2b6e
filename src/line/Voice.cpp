#include "line/Voice.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/Trace.h"

namespace {

// Joins the program folder, the [VOICE] Folder setting and a file name; Windows
// backslashes in the setting or the map become slashes, empty parts are left out.
std::string JoinPath(const std::string& base, const std::string& folder, const std::string& name) {
    std::string out = base;
    for (std::string part : {folder, name}) {
        for (char& c : part)
            if (c == '\\') c = '/';
        if (part.empty()) continue;
        if (!out.empty() && out.back() != '/') out += '/';
        out += part;
    }
    return out;
}

// The number of the first "voice_NNN" in [b, e), or -1; at receives its position.
int VoiceNumberIn(const std::string& s, size_t b, size_t e, size_t& at) {
    static const std::string kKey = "voice_";
    for (size_t k = s.find(kKey, b); k != std::string::npos && k + kKey.size() + 3 <= e;
         k = s.find(kKey, k + 1)) {
        const size_t d = k + kKey.size();
        if (isdigit(static_cast<unsigned char>(s[d])) && isdigit(static_cast<unsigned char>(s[d + 1])) &&
            isdigit(static_cast<unsigned char>(s[d + 2]))) {
            at = k;
            return (s[d] - '0') * 100 + (s[d + 1] - '0') * 10 + (s[d + 2] - '0');
        }
    }
    return -1;
}

// ALSA prints each of its errors on standard error, some ten lines for every device SDL
// fails to open. SDL loads ALSA at run time; the same library, loaded here first, takes a
// handler that drops them (the failure is reported once, by NoSoundDevice).
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);  // kept for the process
        if (!alsa) return;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        auto set = reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler"));
        if (set) set(&QuietAlsaErrors);
    });
}

// One line on standard error (and in the trace) the first time no sound can be played;
// later prompts stay silent without a word.
void NoSoundDevice(const char* why) {
    static std::atomic<bool> reported{false};
    if (reported.exchange(true)) return;
    std::fprintf(stderr, "voice: no sound device: %s\n", why && *why ? why : "unknown reason");
    platform::Tracef("==== Voice : no sound device: %s ====\r\n", why ? why : "");
}

}  // namespace

// ---------------------------------------------------------------------------------------
// SDL player

void CSdlVoicePlayer::Play(const std::string& path) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SilenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {  // no audio at all: silence
        NoSoundDevice(SDL_GetError());
        return;
    }
    SDL_AudioSpec want{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (SDL_LoadWAV(path.c_str(), &want, &buf, &len)) {
        // A buffer of about 20 ms, so a prompt starts and ends without a long lag.
        Uint16 samples = 64;
        while (samples < want.freq / 50 && samples < 8192) samples = static_cast<Uint16>(samples * 2);
        want.samples = samples;
        SDL_AudioSpec got{};
        const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
        if (dev != 0) {
            SDL_QueueAudio(dev, buf, len);
            SDL_PauseAudioDevice(dev, 0);
            // Bounded by the prompt's own length and a margin, should a device stall.
            const int bytesPerSecond = want.freq * want.channels * (SDL_AUDIO_BITSIZE(want.format) / 8);
            const int64_t ms = bytesPerSecond > 0 ? int64_t{len} * 1000 / bytesPerSecond : 0;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms + 2000);
            while (SDL_GetQueuedAudioSize(dev) > 0 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // The device still plays its last buffer.
            if (got.freq > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(int64_t{got.samples} * 1000 / got.freq + 5));
            SDL_CloseAudioDevice(dev);
        } else {
            NoSoundDevice(SDL_GetError());
        }
        SDL_FreeWAV(buf);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// ---------------------------------------------------------------------------------------
// CVoice

CVoice::CVoice(std::unique_ptr<CVoicePlayer> player)
    : player_(player ? std::move(player) : std::make_unique<CSdlVoicePlayer>()) {
    for (auto& s : queue_) s.store(kEndMarker);
}

CVoice::~CVoice() { StopThread(); }

const std::string& CVoice::Entry(int n) const {
    static const std::string kNone;
    return (n >= 0 && n < kVoices) ? table_[n] : kNone;
}

void CVoice::LoadVoiceMapINI(const std::string& programFolder, const std::string& folder) {
    const std::string mapPath = JoinPath(programFolder, folder, kMapFile);
    std::ifstream f(mapPath, std::ios::binary);
    if (!f) return;  // no map: the table stays as it is
    for (auto& e : table_) e.clear();
    std::ostringstream ss;
    ss << f.rdbuf();
    std::string buf = ss.str();
    buf = buf.substr(0, buf.find('\0'));  // the text ends at a zero, as read into memory

    // The voice lines are expected in ascending order. The search for voice n runs from
    // the search position and ends at the first voice line with a higher number, so a line
    // out of order is skipped and its voice stays silent; other lines are passed over.
    size_t pos = 0;
    for (int n = kFirstVoice; n <= kLastVoice && pos < buf.size(); ++n) {
        size_t found = std::string::npos;
        for (size_t line = pos; line < buf.size();) {
            size_t end = buf.find('\n', line);
            if (end == std::string::npos) end = buf.size();
            size_t at = 0;
            const int num = VoiceNumberIn(buf, line, end, at);
            if (num == n) {
                found = at;
                break;
            }
            if (num > n) break;
            line = end + 1;
        }
        if (found == std::string::npos) continue;  // keep the search position

        const size_t lf = buf.find('\n', found);
        const size_t end = lf == std::string::npos ? buf.size() : lf;
        const size_t eq = buf.find('=', found);
        if (eq < end) {
            const size_t wav = buf.find(".wav", eq + 1);
            if (wav != std::string::npos && wav + 4 <= end)
                table_[n] = JoinPath(programFolder, folder, buf.substr(eq + 1, wav + 4 - (eq + 1)));
        }
        if (lf == std::string::npos) break;  // that was the last line
        // The line feed and the blanks after it end the line; the next line starts after them.
        pos = lf + 1;
        while (pos < buf.size() && static_cast<unsigned char>(buf[pos]) < '!') ++pos;
    }
    platform::Trace("==== LoadVoiceMapINI... OK ====\r\n");
}

bool CVoice::Queue(int n) {
    std::lock_guard<std::mutex> lk(lock_);
    int end = 0;
    for (; end < kSlots && queue_[end].load() != kEndMarker; ++end) {
        if (queue_[end].load() == kDone) {
            queue_[end].store(n);
            return true;
        }
    }
    if (end < 98) {
        queue_[end].store(n);  // the slot after it still holds the end marker
        return true;
    }
    return false;
}

bool CVoice::Speak(int n) {
    if (n < kFirstVoice || n > kLastVoice) return false;
    if (!Queue(n)) return false;
    events_[EV_PLAY].Set();
    return true;
}

void CVoice::ResetEvents() {
    for (auto& e : events_) e.Reset();
}

bool CVoice::StartThread() {
    if (thread_.Running()) return false;
    return thread_.Start([this] { ThreadBody(); }, platform::Priority::Normal, "voice");
}

void CVoice::StopThread() {
    if (!thread_.Running()) {
        thread_.Join();  // a thread that ended by itself is still joined
        return;
    }
    events_[EV_SHUTDOWN].Set();
    thread_.Join();
}

void CVoice::ThreadBody() {
    platform::Event* evs[kEvents];
    for (int i = 0; i < kEvents; ++i) evs[i] = &events_[i];
    for (;;) {
        const int i = platform::WaitAny(evs, kEvents);
        if (i < 0) continue;
        events_[i].Reset();
        if (i == EV_SHUTDOWN) return;
        if (i != EV_PLAY) continue;
        for (int s = 0; s < kSlots; ++s) {
            const int32_t v = queue_[s].load();
            if (v == kEndMarker) break;
            if (v == kDone) continue;
            const std::string path = Entry(v);
            if (path.find(".wav") != std::string::npos) player_->Play(path);
            platform::Tracef("==== PlaySound : %s ====\r\n", path.c_str());
            std::lock_guard<std::mutex> lk(lock_);
            queue_[s].store(kDone);
        }
    }
}
