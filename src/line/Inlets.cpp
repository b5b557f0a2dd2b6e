/*
 * Lets a sequencer wait for one input bit to reach a state: Set files the bit, state and event,
 * Walk takes out the entries a new image satisfies, and Kill or KillOwned withdraw one early. The
 * methods share one table and hold its lock while they touch it.
 */
#include "line/Inlets.h"

int CInletTable::Set(int bit, int state, platform::Event* event) {
    std::lock_guard<std::mutex> lk(lock_);
    int end = 1;
    for (; end < kEntries && table_[end].bit != kEnd; ++end) {
        if (table_[end].bit == kFree) {
            table_[end] = Inlet{static_cast<uint32_t>(bit), static_cast<uint32_t>(state), event};
            return end;
        }
    }
    // The highest entry handed out here is 97, which puts the end mark in 98; after that only
    // freed entries can be taken again.
    if (end < 98) {
        table_[end] = Inlet{static_cast<uint32_t>(bit), static_cast<uint32_t>(state), event};
        table_[end + 1].bit = kEnd;
        return end;
    }
    return kFull;
}

CInletTable::Inlet CInletTable::Kill(int entry) {
    if (entry < 1 || entry >= kEntries) return Inlet{};
    std::lock_guard<std::mutex> lk(lock_);
    Inlet was = table_[entry];
    if (table_[entry].bit != kEnd) table_[entry].bit = kFree;  // never cut the end short
    return was;
}

bool CInletTable::KillOwned(int entry, const platform::Event* owner, Inlet* was) {
    if (entry < 1 || entry >= kEntries) return false;
    std::lock_guard<std::mutex> lk(lock_);
    Inlet& e = table_[entry];
    if (was) *was = e;
    if (e.bit >= 16 || e.event != owner) return false;
    e.bit = kFree;
    return true;
}

int CInletTable::Walk(const uint8_t image[2], Match* out, int max) {
    std::lock_guard<std::mutex> lk(lock_);
    int n = 0;
    for (int i = 1; i < kEntries && table_[i].bit != kEnd && n < max; ++i) {
        Inlet& e = table_[i];
        if (e.bit >= 16) continue;
        const bool on = (image[e.bit / 8] >> (e.bit % 8)) & 1;
        if (on != (e.state != 0)) continue;
        out[n++] = Match{i, e};
        // Comes after the copy to out, since it overwrites the bit the caller still needs.
        e.bit = kFree;
    }
    return n;
}

CInletTable::Inlet CInletTable::Entry(int entry) const {
    if (entry < 0 || entry >= kEntries) return Inlet{};
    std::lock_guard<std::mutex> lk(lock_);
    return table_[entry];
}
