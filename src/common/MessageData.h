#pragma once
// What each message of the catalogue (Messages.h) carries, packed into its two parameters
// in one place and read back in one place: a sender builds the message with its function
// here, a receiver reads it with the matching Read function, and no call site converts a
// parameter by hand.
//
// A message that carries a pointer to the sender's data (a text, the dialog) is a
// platform::SentMessage: its data lives only while the receiver handles it, so it can be
// sent (the sender waits) and never posted, sent without waiting or queued for later. A
// receiver copies what it keeps.
#include <cstddef>
#include <cstdint>

#include "common/Messages.h"
#include "common/Types.h"
#include "platform/UiQueue.h"

namespace programmer {
class WorkProjectSource;
}

namespace msg {

// WMU_SERIAL_RX: a byte received on the port COMn.
struct SerialRxData {
    uint8_t byte = 0;
    int port = 0;  // n of COMn
};
inline platform::Message SerialRx(uint8_t byte, int port) {
    return {WMU_SERIAL_RX, byte, static_cast<intptr_t>(port)};
}
inline SerialRxData ReadSerialRx(const platform::Message& m) {
    return {static_cast<uint8_t>(m.wParam), static_cast<int>(m.lParam)};
}

// WMU_WORK_PROJECT: the work project dialog, read while the message is handled.
inline platform::SentMessage WorkProject(const programmer::WorkProjectSource& dialog) {
    return {{WMU_WORK_PROJECT, 0, reinterpret_cast<intptr_t>(&dialog)}};
}
inline const programmer::WorkProjectSource* ReadWorkProject(const platform::Message& m) {
    return reinterpret_cast<const programmer::WorkProjectSource*>(m.lParam);
}

// WMU_TUBE_CHANGED: an output tube (1 PASS, 2 FAIL) was put in or taken out.
struct TubeChangedData {
    int tube = 0;
    bool present = false;
};
inline platform::Message TubeChanged(int tube, bool present) {
    return {WMU_TUBE_CHANGED, static_cast<uintptr_t>(tube), present ? 1 : 0};
}
inline TubeChangedData ReadTubeChanged(const platform::Message& m) {
    return {static_cast<int>(m.wParam), m.lParam > 0};
}

// WMU_TOWER_LAMP: the tower lamp's lamp bits and blink bits.
struct TowerLampData {
    uint32_t lamps = 0;
    uint32_t blink = 0;
};
inline platform::Message TowerLamp(uint32_t lamps, uint32_t blink) {
    return {WMU_TOWER_LAMP, lamps, static_cast<intptr_t>(blink)};
}
inline TowerLampData ReadTowerLamp(const platform::Message& m) {
    return {static_cast<uint32_t>(m.wParam), static_cast<uint32_t>(m.lParam)};
}

// WMU_LOG_LINE: a line for the console's log view. text: zero-terminated; null is dropped.
struct LogLineData {
    LogKind kind = LOG_PLAIN;
    const char* text = nullptr;
};
inline platform::SentMessage LogLine(LogKind kind, const char* text) {
    return {{WMU_LOG_LINE, static_cast<uintptr_t>(kind), reinterpret_cast<intptr_t>(text)}};
}
inline LogLineData ReadLogLine(const platform::Message& m) {
    return {static_cast<LogKind>(m.wParam), reinterpret_cast<const char*>(m.lParam)};
}

// WMU_TUBE_COUNT: the devices now in an output tube (1 PASS, 2 FAIL).
struct TubeCountData {
    int tube = 0;
    int32_t count = 0;
};
inline platform::Message TubeCount(int tube, int32_t count) {
    return {WMU_TUBE_COUNT, static_cast<uintptr_t>(tube), static_cast<intptr_t>(count)};
}
inline TubeCountData ReadTubeCount(const platform::Message& m) {
    return {static_cast<int>(m.wParam), static_cast<int32_t>(m.lParam)};
}

// WMU_REMOTE_LINE: one line of the programmer application's text, zero-terminated, without
// its line feed.
struct RemoteLineData {
    std::size_t length = 0;
    const char* text = nullptr;
};
inline platform::SentMessage RemoteLine(std::size_t length, const char* text) {
    return {{WMU_REMOTE_LINE, length, reinterpret_cast<intptr_t>(text)}};
}
inline RemoteLineData ReadRemoteLine(const platform::Message& m) {
    return {m.wParam, reinterpret_cast<const char*>(m.lParam)};
}

// WMU_JOURNAL_WRITTEN: the journal writer's ticket of a record that is committed.
inline platform::Message JournalWritten(uint64_t ticket) { return {WMU_JOURNAL_WRITTEN, ticket, 0}; }
inline uint64_t ReadJournalWritten(const platform::Message& m) { return m.wParam; }

}  // namespace msg
