#pragma once
// The inlet table: watches of single inputs on behalf of the sequencers. The scan walks
// it on ticks where the input image changed and sets the event of every entry whose bit
// has reached the awaited state, removing the entry. Entry 0 is never used.
#include <cstdint>
#include <mutex>

namespace platform {
class Event;
}

class CInletTable {
public:
    static constexpr int kEntries = 100;
    static constexpr int kFull = 100;         // SetInlet's answer when no entry is left
    static constexpr uint32_t kEnd = 0xFF;    // end of the used part of the table
    static constexpr uint32_t kFree = 0xFE;   // a free entry before the end

    struct Inlet {
        uint32_t bit = kEnd;
        uint32_t state = 0;  // 0 = off, anything else = on
        platform::Event* event = nullptr;
    };

    // Takes the first free entry before the end, else the end entry while its number is
    // below 98 (the next one becomes the end). Returns the entry number or kFull.
    int Set(int bit, int state, platform::Event* event);
    // Marks the entry free; other numbers are ignored. Returns the entry as it was.
    Inlet Kill(int entry);
    // Frees the entry only while it still watches for owner (an entry the scan has
    // already fired may have been taken by another sequencer since).
    bool KillOwned(int entry, const platform::Event* owner, Inlet* was = nullptr);

    // One match of a walk, with what the trace reports.
    struct Match {
        int entry;
        Inlet inlet;
    };
    // Walks entries 1 up to the first end entry; every entry whose bit (below 16) has its
    // awaited state in image (bit = 1 on) is freed and reported. The whole walk happens
    // under the table lock, so it never sees a half-written entry; the caller sets the
    // events afterwards. Returns the number of matches written to out (at most max).
    int Walk(const uint8_t image[2], Match* out, int max);

    Inlet Entry(int entry) const;

private:
    mutable std::mutex lock_;  // the inlet lock
    Inlet table_[kEntries];
};
