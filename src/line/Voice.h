#pragma once
// Voice prompts: the voice table read from "map.ini" in the voice folder, the queue of
// numbered requests and the voice thread that plays them one after the other, so that
// no worker waits for a sound.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Event.h"
#include "platform/Thread.h"

// Plays one sound file synchronously. A file that is missing or cannot be played gives
// no sound and no report; a machine without an audio device plays nothing.
class CVoicePlayer {
public:
    virtual ~CVoicePlayer() = default;
    virtual void Play(const std::string& path) = 0;
};

// Plays .wav files through SDL2 audio (SDL_AUDIODRIVER chooses the output; "disk" with
// SDL_DISKAUDIOFILE writes the played samples to a file). The audio subsystem is opened
// for each prompt and closed after it, so nothing stays open between alarms. The wait for
// the end of a prompt is a real-time wait: the sound plays in real time whatever clock the
// program runs on.
class CSdlVoicePlayer : public CVoicePlayer {
public:
    void Play(const std::string& path) override;
};

class CVoice {
public:
    static constexpr int kVoices = 24;  // entries 1..23; 0 is never used
    static constexpr int kFirstVoice = 1;
    static constexpr int kLastVoice = 23;
    static constexpr int kSlots = 100;
    static constexpr int32_t kDone = 0xFE;
    static constexpr int32_t kEndMarker = 0xFF;
    static constexpr const char* kMapFile = "map.ini";

    // player null: the SDL player.
    explicit CVoice(std::unique_ptr<CVoicePlayer> player = nullptr);
    ~CVoice();  // stops the thread
    CVoice(const CVoice&) = delete;
    CVoice& operator=(const CVoice&) = delete;

    // Reads programFolder/folder/map.ini. Without the file the table stays as it is.
    void LoadVoiceMapINI(const std::string& programFolder, const std::string& folder);
    const std::string& Entry(int n) const;

    // Queues n (1..23, others ignored) and wakes the voice thread. The caller has checked
    // option "Voice". Returns false when the request was ignored or dropped (queue full).
    bool Speak(int n);
    int32_t Slot(int i) const { return queue_[i].load(); }

    void ResetEvents();
    bool StartThread();  // false when it already runs
    void StopThread();   // shutdown event, wait without time-out
    bool HasThread() const { return thread_.Running(); }
    uintptr_t ThreadHandle() const { return thread_.Handle(); }

private:
    bool Queue(int n);
    void ThreadBody();

    enum { EV_SHUTDOWN = 0, EV_PLAY = 2, kEvents = 6 };

    std::string table_[kVoices];
    std::atomic<int32_t> queue_[kSlots];
    platform::Event events_[kEvents];
    std::mutex lock_;  // the voice lock: slot writes
    std::unique_ptr<CVoicePlayer> player_;
    platform::Thread thread_;
};
